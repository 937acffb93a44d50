// The per-triangle draw-packet emitter a context keeps as its FVF triangle emitter.
#pragma once

#include "driver/d3d/d3d_context.h"

// Writes one triangle of any vertex format as its own draw packet.
void EmitFvfTriangle(D3DContext* context, const void* p0, const void* p1, const void* p2, const VertexLayout* layout);
