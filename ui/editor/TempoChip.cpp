/*
 * Shows the processor's tempo and lets the user type a new one into a text field laid over the
 * chip. mouseDown fills and opens the field; Return, a loss of focus or Escape ends in close,
 * which writes the parameters unless the edit was cancelled or left empty. A timer, or an outside
 * tick in its place, compares the tempo with the last one seen and repaints on a change.
 */
#include "ui/editor/TempoChip.h"

#include "processor/VantorelProcessor.h"
#include "ui/editor/HeaderChipPainting.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/ParameterGestures.h"
#include "ui/toolkit/PointerState.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ThemedColours.h"

#include <cmath>

namespace vantorel
{
namespace
{
double roundedTempo (double tempo)
{
    return std::round (10.0 * tempo) / 10.0;
}

// A parameter missing from the state is skipped silently.
void setAsGesture (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    if (auto* parameter = state.getParameter (id))
        setParameterAsGesture (*parameter, value);
}
} // namespace

TempoChip::TempoChip (VantorelProcessor& p) : processor (p)
{
    applyFont (entry, 11.0f, true, 0.0f, 0);
    entry.setJustification (juce::Justification::centred);
    entry.setMultiLine (false);
    entry.setIndents (0, 0);
    // Five characters are just enough for the longest valid entry, such as "300.0".
    entry.setInputRestrictions (5, "0123456789.");
    bindThemedColour (entry, juce::TextEditor::backgroundColourId,
                      []
                      {
                          // Darkens the cell colour to about 85 %, cutting off fractions: a
                          // channel of 100 becomes 84. Alpha is kept.
                          const auto c = palette.cellFill;
                          constexpr float k = 0.8474576f;
                          return applyTint (13, juce::Colour ((juce::uint8) (c.getRed() * k),
                                                              (juce::uint8) (c.getGreen() * k),
                                                              (juce::uint8) (c.getBlue() * k), c.getAlpha()));
                      });
    for (int id : {(int) juce::TextEditor::textColourId, (int) juce::CaretComponent::caretColourId,
                   (int) juce::TextEditor::highlightedTextColourId})
        bindThemedColour (entry, id, [] { return palette.accent; });
    bindThemedColour (entry, juce::TextEditor::highlightColourId, [] { return palette.accent.withAlpha ((juce::uint8) 64); });
    entry.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    entry.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    entry.onReturnKey = [this] { close (true); };
    entry.onFocusLost = [this] { close (true); };
    entry.onEscapeKey = [this] { close (false); };
    addChildComponent (entry);

    // At most 16 checks a second: with a frame rate of 60 the interval is 1000 / 16 = 62 ms.
    startTimer (1000 / juce::jmin (FrameTimer::framesPerSecond(), 16));
}

TempoChip::~TempoChip()
{
    stopTimer();
}

// Whole tempos drop the decimal: 120.04 rounds to 120.0 and reads "120", while 98.46 reads "98.5".
juce::String TempoChip::tempoText (double tempo)
{
    const double v = roundedTempo (tempo);
    if (v == std::floor (v))
        return juce::String ((int) v);
    return juce::String (v, 1);
}

void TempoChip::close (bool commit)
{
    // Hiding the field can itself cause a focus loss and so a second close (true). Without this
    // test, that call would commit a text just cancelled with Escape.
    if (!entry.isVisible())
        return;
    entry.setVisible (false);
    state = pointer::isOver (*this, true) ? 1 : 0;
    repaint();

    const auto text = entry.getText().trim();
    if (!commit || text.isEmpty())
        return;
    const double value = text.getDoubleValue();
    // Held to 20..300, then mapped linearly to 0..1: "120" gives 100 / 280 = 0.357, "5" gives 0
    // and "999" gives 1. The field opens with the current tempo, so leaving it untouched commits
    // the tempo as shown.
    const double t = value < 20.0 ? 20.0 : juce::jmin (value, 300.0);
    auto& parameters = processor.getParameterState();
    setAsGesture (parameters, "synth-tempo-on", 1.0f);
    setAsGesture (parameters, "synth-tempo", (float) ((t - 20.0) / 280.0));
}

void TempoChip::mouseEnter (const juce::MouseEvent&)
{
    if (entry.isVisible())
        return;
    state = 1;
    repaint();
}

void TempoChip::mouseExit (const juce::MouseEvent&)
{
    state = 0;
    repaint();
}

void TempoChip::mouseDown (const juce::MouseEvent&)
{
    if (entry.isVisible())
        return;
    entry.setText (tempoText (processor.getTempo()), false);
    // The field has to be visible before it can take the keyboard focus. Selecting everything lets
    // the first key replace the old tempo.
    entry.setVisible (true);
    entry.grabKeyboardFocus();
    entry.selectAll();
    state = 2;
    repaint();
}

void TempoChip::resized()
{
    entry.setBounds (2, 2, juce::jmax (0, getWidth() - 4), juce::jmax (0, getHeight() - 4));
}

// The first outside tick stops the chip's own timer, and nothing here restarts it, so the caller
// must go on ticking.
void TempoChip::tickFromOutside()
{
    if (isTimerRunning())
        stopTimer();
    timerCallback();
}

void TempoChip::timerCallback()
{
    // Compared after rounding, so a drift from 120.02 to 120.04 causes no repaint.
    const double v = roundedTempo (processor.getTempo());
    if (v != shownTempo)
    {
        shownTempo = v;
        repaint();
    }
}

void TempoChip::paint (juce::Graphics& g)
{
    paintHeaderChip (g, headerChipFace (getWidth(), getHeight()), 0, state);
    // The open field covers the chip and shows the number itself, so only the face is drawn
    // beneath it.
    if (entry.isVisible())
        return;
    g.setFont (chipFont());
    drawTextPicture (g, ("BPM " + tempoText (processor.getTempo())).toUpperCase(), getLocalBounds(),
                     juce::Justification::centred, true,
                     state == 2 ? palette.accent : (state == 1 ? palette.text : palette.textMuted));
}
} // namespace vantorel
