#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Where g's coordinates land on the device. Copies of pixels (cached pictures, row fills) stand in
// for the framework's drawing only where this is a plain whole-pixel mapping.

namespace vantorel
{
// The transform of a software-rendered context from g's coordinates to device pixels; none for
// other renderers.
std::optional<juce::AffineTransform> deviceTransform (juce::Graphics& g);

// A whole scale of at least 1 (no rotation, no shear, the same on both axes) and a whole-pixel offset.
bool isWholeScaleAndOffset (const juce::AffineTransform& t) noexcept;
} // namespace vantorel
