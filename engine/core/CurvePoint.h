#pragma once

namespace vantorel
{
// One point of a drawn or built-in curve. curve bends the segment that ends at this point
// (0 straight, -3..3); slot is the node slot 0..15 that modulates the point, -1 for none.
struct CurvePoint
{
    float x = 0.0f;
    float y = 0.5f;
    float curve = 0.0f;
    int slot = -1;
};
} // namespace vantorel
