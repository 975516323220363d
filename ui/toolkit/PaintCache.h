#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

// A picture of one area of a component, painted again only when what it shows changes (its key)
// or the device scale it was painted for does, and copied only where the clip's bounds reach.
// Repaints of small strips over a costly drawing (a moving phase line over a curve) then copy a
// strip of pixels instead of stroking paths or copying the whole picture. Message thread only.

namespace vantorel
{
// A 64-bit fingerprint of everything a cached picture depends on.
class PaintKey
{
public:
    PaintKey& add (const void* data, size_t bytes) noexcept;
    PaintKey& add (float v) noexcept { return add (&v, sizeof v); }
    PaintKey& add (double v) noexcept { return add (&v, sizeof v); }
    PaintKey& add (int v) noexcept { return add (&v, sizeof v); }
    PaintKey& add (bool v) noexcept { return add (v ? 1 : 0); }
    PaintKey& add (juce::Colour c) noexcept { return add ((int) c.getARGB()); }
    PaintKey& add (juce::Rectangle<int> r) noexcept { return add (r.getX()).add (r.getY()).add (r.getWidth()).add (r.getHeight()); }
    // Every process-wide theme value, so a theme change paints the picture again.
    PaintKey& addTheme() noexcept;

    std::uint64_t value() const noexcept { return hash; }

private:
    std::uint64_t hash = 14695981039346656037ull;
};

class PaintCache
{
public:
    // Draws area (in g's coordinates) from the picture, first painting paintArea into it when the
    // key, the area or the device scale changed. paintArea draws in the same coordinates as g.
    // At a fractional device scale (a zoomed editor) it paints directly instead. An opaque picture
    // (paintArea covers every pixel of area with opaque paint) is kept without alpha, which the
    // renderer copies instead of blending.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
               const std::function<void (juce::Graphics&)>& paintArea, bool opaque = false);

    void invalidate() noexcept { image = {}; }
    bool holdsPicture() const noexcept { return image.isValid(); }
    // How many times the picture was painted; a test reads this to tell a copy from a repaint.
    int paintCount() const noexcept { return paints; }

private:
    juce::Image image;
    std::uint64_t paintedKey = 0;
    juce::Rectangle<int> paintedArea;
    float paintedScale = 0.0f;
    int paints = 0;
};
} // namespace vantorel
