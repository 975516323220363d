#pragma once

#include "ui/toolkit/Theme.h"

#include <array>

namespace vantorel
{
// The value each theme function writes into a palette role (every role but the sheen and the
// knob overlay colours).
struct PaletteRoleValues
{
    juce::Colour Palette::*role;
    juce::uint32 base;
    juce::uint32 dark;
};

extern const std::array<PaletteRoleValues, 54> paletteRoleValues;
} // namespace vantorel
