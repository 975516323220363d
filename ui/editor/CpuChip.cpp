/*
 * Samples the processor's audio load once a second into a ten-slot ring and draws it as a filled
 * line behind the caption. The timer callback alone writes the ring and then asks for a repaint;
 * paint only reads it. With showHistory off, sampling goes on and just the graph is left out.
 */
#include "ui/editor/CpuChip.h"

#include "processor/VantorelProcessor.h"
#include "ui/editor/HeaderChipPainting.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"

namespace vantorel
{
CpuChip::CpuChip (VantorelProcessor& p) : processor (p)
{
    setInterceptsMouseClicks (false, false);
    startTimer (1000);
}

CpuChip::~CpuChip()
{
    stopTimer();
}

void CpuChip::timerCallback()
{
    newest = (newest + 1) % 10;
    history[newest] = (float) juce::jlimit (0.0, 1.0, processor.getAudioLoad());
    count = juce::jmin (count + 1, 10);
    repaint();
}

void CpuChip::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (palette.controlFill);
    g.fillRoundedRectangle (headerChipFace (w, h), headerChipCorner());

    if (showHistory && count > 1)
    {
        const float H = (float) juce::jmax (0, h - 5), W = (float) juce::jmax (0, w - 5);
        const float bottom = H + 2.5f, right = W + 2.5f, step = W / 9.0f;
        juce::Path line, area;
        // The newest sample sits on the right edge, so a short history grows from the right. Slots
        // are read oldest first: with count 3 and newest 3 the index gives 1, 2, 3. Adding 11
        // keeps it positive even at newest 0 and count 10, where i = 0 reads slot 1.
        for (int i = 0; i < count; ++i)
        {
            const float x = right - (float) (count - 1 - i) * step;
            const float y = bottom - H * history[(i + newest - count + 11) % 10];
            if (i == 0)
            {
                line.startNewSubPath (x, y);
                area.startNewSubPath (x, bottom);
            }
            else
                line.lineTo (x, y);
            area.lineTo (x, y);
        }
        area.lineTo (right, bottom);
        area.closeSubPath();

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (2, 2, juce::roundToInt (W), juce::roundToInt (H));
        g.setColour (palette.modAccent.withAlpha ((juce::uint8) 46));
        g.fillPath (area);
        g.setColour (palette.modAccent.withAlpha ((juce::uint8) 140));
        g.strokePath (line, juce::PathStrokeType (1.0f));
    }

    g.setFont (chipFont());
    drawTextPicture (g, "CPU", getLocalBounds(), juce::Justification::centred, true, palette.textMuted);
}
} // namespace vantorel
