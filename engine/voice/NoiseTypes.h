#pragma once

// Names of the noise generator's types. The index is the value of a noise layer's type
// choice, so the order is part of the stored patch format.

namespace vantorel
{
constexpr int numNoiseTypes = 35;

extern const char* const noiseTypeNames[numNoiseTypes];
} // namespace vantorel
