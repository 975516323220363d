#pragma once

#include "ui/toolkit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace vantorel::test
{
// The theme values are process-wide: every toolkit test starts from the "dark" theme and leaves
// it applied.
class ToolkitTest : public ::testing::Test
{
protected:
    void SetUp() override { applyTheme ("dark"); }
    void TearDown() override { applyTheme ("dark"); }

    juce::ScopedJuceInitialiser_GUI juceInit;
};

// Runs the message loop until done() holds, at most limitMs; false when it never did.
inline bool runMessageLoopUntil (const std::function<bool()>& done, int limitMs = 5000)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32)limitMs)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// Paints the component headless into an image at its own size.
inline juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Channels within one step of each other.
inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen()) &&
        near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure()
           << "got " << actual.toDisplayString (true) << ", expected " << expected.toDisplayString (true);
}

// The largest difference of any channel between two images of one size.
inline int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            for (const auto d : {p.getRed() - q.getRed(), p.getGreen() - q.getGreen(),
                                 p.getBlue() - q.getBlue(), p.getAlpha() - q.getAlpha()})
                largest = std::max (largest, std::abs (d));
        }
    return largest;
}

// What a fill of `colour` over an opaque `below` gives.
inline juce::Colour over (juce::Colour below, juce::Colour colour)
{
    return below.overlaidWith (colour);
}
} // namespace vantorel::test

namespace vantorel::test
{
// An opaque page in one colour that children are painted over, and that can run a painter.
struct Backdrop : juce::Component
{
    explicit Backdrop (juce::Colour fill, int width, int height) : colour (fill) { setSize (width, height); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (colour);
        if (painter)
            painter (g);
    }

    juce::Colour pixel (int x, int y) { return snapshotOf (*this).getPixelAt (x, y); }

    juce::Colour colour;
    std::function<void (juce::Graphics&)> painter;
};
} // namespace vantorel::test
