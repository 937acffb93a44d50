// Point drawing: GL_POINTS batches are drawn as screen-aligned textured squares, sized by
// distance as the point-parameter extension asks.
#pragma once

#include "opengl/vertex_batch.h"

struct PointState {
    float size;          // glPointSize, 40 at first
    float minimum_size;  // 0 until the point-parameter procedures set it
    float maximum_size;  // 0 until then: every point has size 0
    float attenuation[3];  // accepted and kept; not used
};
constexpr PointState kInitialPointState = {40.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}};
extern PointState g_points;

void DrawPoints(HwVertex* vertices, int count);
