// Point drawing: GL_POINTS batches are drawn as screen-aligned textured squares.
#pragma once

#include "opengl/vertex_batch.h"

void DrawPoints(HwVertex* vertices, int count);
