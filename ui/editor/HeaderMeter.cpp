/*
 * Shows the output peaks of two channels as bars with clip lights. Each step takes a peak per
 * channel from the processor, lets the old level decay towards it and counts the clip hold down;
 * paint just reads the stored values. Steps come from the meter's own timer or, while that is
 * stopped, from wakeOnPeak.
 */
#include "ui/editor/HeaderMeter.h"

#include "processor/VantorelProcessor.h"
#include "ui/editor/HeaderChipPainting.h"
#include "ui/toolkit/Theme.h"

#include <cmath>

namespace vantorel
{
namespace
{
const float floorLevel = std::pow (10.0f, -2.4f); // -48 dB
const juce::Colour meterGreen (0xff3ddc84), meterLime (0xffb8e04a), meterAmber (0xffffb343),
    meterRed (0xffff4d50);
} // namespace

HeaderMeter::HeaderMeter (VantorelProcessor& p) : processor (p)
{
    setInterceptsMouseClicks (false, false);
    // About 30 steps a second; the decay and hold below are counted in these steps.
    startTimer (33);
}

HeaderMeter::~HeaderMeter()
{
    stopTimer();
}

// Maps a linear level to 0..1 over 48 dB: 0.1 is -20 dB, so 28 / 48 = 0.58. Zero and below return
// early because they have no logarithm.
float HeaderMeter::position (float x) noexcept
{
    if (x <= 0.0f)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, (juce::jmax (20.0f * std::log10 (x), -48.0f) + 48.0f) / 48.0f);
}

void HeaderMeter::timerCallback()
{
    step();
    if (restsAtSilence && atRest())
        stopTimer();
}

void HeaderMeter::wakeOnPeak()
{
    restsAtSilence = true;
    // While the timer runs it does the stepping; a second step here would make the bars fall too
    // fast.
    if (isTimerRunning())
        return;
    step();
    if (!atRest())
        startTimer (33);
}

bool HeaderMeter::atRest() const noexcept
{
    // Exact comparison works because step sets levels under the floor to exactly zero.
    return level[0] == 0.0f && level[1] == 0.0f && clipHold[0] == 0 && clipHold[1] == 0;
}

void HeaderMeter::step()
{
    bool due = false;
    for (int i = 0; i < 2; ++i)
    {
        const float peak = processor.takeOutputPeak (i);
        // A peak at or near full scale restarts the hold, and 45 steps last about 1.5 seconds.
        const int newHold = peak >= 0.989f ? 45 : juce::jmax (clipHold[i] - 1, 0);
        // Rises at once and falls by about 1.3 dB a step.
        float newLevel = juce::jmax (0.86f * level[i], peak);
        if (newLevel < floorLevel)
            newLevel = 0.0f;
        if (std::abs (position (newLevel) - position (level[i])) > 0.01f || (clipHold[i] > 0) != (newHold > 0))
            due = true;
        level[i] = newLevel;
        clipHold[i] = newHold;
    }
    if (due)
        repaint();
}

juce::Rectangle<int> HeaderMeter::barTrack (int channel) const
{
    const int room = juce::jmax (0, getWidth() - 16);
    const int s = juce::jmin (room, 11);
    // The two bars span 11 px. At width 40 they start at x = 21 and 28 and end 8 px from the right
    // edge.
    const int x0 = room + 8 - s + (s - 11) / 2;
    const int top = (juce::jmax (0, getHeight()) - 14) / 2;
    return {x0 + 7 * channel, top + 3, 4, 11};
}

juce::Rectangle<int> HeaderMeter::clipLight (int channel) const
{
    const auto track = barTrack (channel);
    return {track.getX(), track.getY() - 3, 4, 2};
}

void HeaderMeter::paint (juce::Graphics& g)
{
    g.setColour (palette.controlFill);
    g.fillRoundedRectangle (headerChipFace (getWidth(), getHeight()), headerChipCorner());

    const auto trackFill = palette.text.withAlpha ((juce::uint8) 41);
    for (int i = 0; i < 2; ++i)
    {
        const auto track = barTrack (i).toFloat();
        g.setColour (trackFill);
        g.fillRect (track);
        const float p = position (level[i]);
        if (p > 0.0f)
        {
            // The gradient spans the whole track rather than the lit part, so a given height keeps
            // its colour at every level.
            juce::ColourGradient gradient (meterGreen, 0.0f, track.getBottom(), meterRed, 0.0f, track.getY(), false);
            gradient.addColour (0.7, meterLime);
            gradient.addColour (0.86, meterAmber);
            g.setGradientFill (gradient);
            g.fillRect (track.getX(), track.getBottom() - 11.0f * p, 4.0f, 11.0f * p);
        }
        g.setColour (clipHold[i] > 0 ? meterRed : trackFill);
        g.fillRect (clipLight (i));
    }
}
} // namespace vantorel
