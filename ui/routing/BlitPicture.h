#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

// A picture of one area of a component that is repainted only when its key or the device scale
// changes, and copied onto the screen only where the clip's bounds reach: a frame that moves a
// one-pixel line over a large drawing copies a narrow strip of it, with an edge table of that
// strip's size rather than of the whole picture. Message thread only.

namespace vantorel
{
class BlitPicture
{
public:
    // Draws area (in g's coordinates) from the picture, first painting paintArea into it when the
    // key, the area or the device scale changed. paintArea draws in g's coordinates. At a
    // fractional device scale it paints directly. An opaque picture (paintArea covers every pixel
    // of area with opaque paint) is kept without alpha and copied rather than blended.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
               const std::function<void (juce::Graphics&)>& paintArea, bool opaque);

    void invalidate() noexcept { image = {}; }
    // How many times the picture was painted; tests read this to tell a copy from a repaint.
    int paintCount() const noexcept { return paints; }

private:
    juce::Image image;
    std::uint64_t paintedKey = 0;
    juce::Rectangle<int> paintedArea;
    float paintedScale = 0.0f;
    int paints = 0;
};
} // namespace vantorel
