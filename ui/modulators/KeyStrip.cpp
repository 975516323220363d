/*
 * Draws a two-octave keyboard picture from parameter values, with a caption above it. One helper
 * turns the normalised parameters into a small layout snapshot, and both the caption and the
 * drawing take their own snapshot when called, so nothing has to be kept in step between paints.
 * The painting order matters: white keys go first, black keys overlap them, and the chord dots
 * land on top of both. Notes are plain semitone numbers from 0 to 23, folded to a pitch class
 * whenever scale or root is tested.
 */
#include "ui/modulators/KeyStrip.h"

#include "engine/core/MusicalKernels.h"
#include "ui/routing/MidiNoteName.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
// Semitone of each white key within the octave, and below it the black key to the right of the
// same white key; -1 marks E and B, which have none.
constexpr int whiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int blackSemitones[7] = {1, 3, -1, 6, 8, 10, -1};
constexpr float cornerRadius = 3.0f;

// Gives the normalised value limited to 0..1, or the fallback when the state has no such
// parameter, so the index arithmetic built on it stays in range.
float valueOf (juce::AudioProcessorValueTreeState& state, const char* id, float fallback)
{
    const auto* parameter = state.getParameter (id);
    return parameter != nullptr ? juce::jlimit (0.0f, 1.0f, parameter->getValue()) : fallback;
}

// Splits 0..1 into n equal steps. The min is for v = 1: with n = 10, 0.55 gives 5 and 1.0 would
// give 10, one past the last entry.
int choice (float v, int n)
{
    return std::min (n - 1, (int) std::floor (v * (float) n));
}

struct KeyStripLayout
{
    int root = 0, scaleType = 0, chordType = 0, inversion = 0;
    bool chordOn = false, marksActive = false, splitOn = false;
    int splitNote = 60;

    bool inScale (int note) const
    {
        // With no scale and no chord in force each key counts as in scale, so the whole strip is
        // drawn lit.
        if (!marksActive)
            return true;
        // The remainder is negative when the note lies below the root, hence the second wrap: note
        // 0 with root 11 gives -11, then 1, a valid table column.
        return scales[scaleType][((note - root) % 12 + 12) % 12] != 0;
    }
};

KeyStripLayout readLayout (juce::AudioProcessorValueTreeState& state)
{
    KeyStripLayout k;
    // A value of 1.0 would give root 12; the limit keeps it at 11.
    k.root = juce::jlimit (0, 11, (int) std::floor (12.0f * valueOf (state, "scale-root", 0.0f)));
    k.scaleType = choice (valueOf (state, "scale-type", 0.5f), 10);
    k.chordType = choice (valueOf (state, "chord-type", 0.5f), 7);
    k.inversion = choice (valueOf (state, "chord-inversion", 0.0f), 5);
    k.chordOn = valueOf (state, "chord-on", 0.0f) > 0.5f;
    // A chord turns the marks on even with scale type 0, in which case row 0 of the scale table
    // decides which keys are lit.
    k.marksActive = k.chordOn || k.scaleType != 0;
    k.splitOn = valueOf (state, "key-split-on", 0.0f) > 0.5f;
    k.splitNote = juce::roundToInt (127.0f * valueOf (state, "key-split-note", 0.5f));
    return k;
}

// An override colour with zero alpha counts as not set, and the palette colour is used.
juce::Colour textInk()
{
    return themeExtras.textOverride.getAlpha() != 0 ? themeExtras.textOverride : palette.text;
}

juce::Colour alphaOf (juce::Colour c, float alpha)
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, (int) std::lround (alpha * 255.0f)));
}
} // namespace

juce::String keyStripCaption (juce::AudioProcessorValueTreeState& state)
{
    const auto k = readLayout (state);
    // Notes 60 to 71 share one octave, so dropping the last character removes a single octave
    // digit and leaves the bare root name.
    auto text = midiNoteName (60 + k.root).dropLastCharacters (1) + " ";
    if (const auto* scale = state.getParameter ("scale-type"))
        text << scale->getCurrentValueAsText().toUpperCase();
    if (k.splitOn)
        text << "   SPLIT " << midiNoteName (k.splitNote);
    return text;
}

void drawKeyStrip (juce::Graphics& g, juce::Rectangle<float> area, const juce::Component& owner,
                   juce::AudioProcessorValueTreeState& state)
{
    const auto k = readLayout (state);
    const auto accent = panelAccentOf (owner);
    const float captionHeight = std::max (0.0f, std::min (area.getHeight(), 17.0f));

    const auto muted = themeExtras.textMutedOverride.getAlpha() != 0 ? themeExtras.textMutedOverride : palette.textMuted;
    g.setColour (muted.withAlpha ((juce::uint8) 191));
    g.setFont (fontFor (12.25f, false, 0.0f, 1));
    g.drawText (keyStripCaption (state), juce::Rectangle<float> (area.getX() + 3.0f, area.getY(), std::max (0.0f, area.getWidth() - 6.0f), captionHeight),
                juce::Justification::centredLeft, false);

    const float x0 = area.getX() + 1.0f;
    const float y0 = area.getY() + captionHeight + 2.0f;
    // Fourteen white keys share the width less one pixel at either side: an area 282 wide gives
    // keys of 20.
    const float kw = std::max (0.0f, area.getWidth() - 2.0f) / 14.0f;
    // The nested limits stop a strip lower than its caption from giving keys a negative height.
    const float wh = std::max (0.0f, std::max (0.0f, area.getHeight() - captionHeight - 4.0f) - 1.0f);
    const float bh = 0.6f * wh;
    const auto outline = palette.cardEdge;

    for (int i = 0; i < 14; ++i)
    {
        const int n = whiteSemitones[i % 7] + 12 * (i / 7);
        const bool in = k.inScale (n);
        const bool isRoot = n % 12 == k.root;
        const juce::Rectangle<float> key (x0 + i * kw + 0.75f, y0, std::max (0.0f, kw - 1.5f), wh);
        if (in)
            g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 82), key.getX(), key.getY(),
                                                     accent.withAlpha ((juce::uint8) 41), key.getX(), key.getBottom(), false));
        else
            g.setColour (juce::Colour (0xfff7faffu).withAlpha ((juce::uint8) 11));
        g.fillRoundedRectangle (key, cornerRadius);
        g.setColour (alphaOf (outline, in ? 0.55f : 0.3f));
        g.drawRoundedRectangle (key, cornerRadius, 0.6f);

        g.setFont (fontFor (7.5f, isRoot, 0.0f, 1));
        g.setColour (isRoot ? accent : alphaOf (textInk(), in ? 0.4f : 0.2f));
        g.drawText (juce::String::charToString ("CDEFGAB"[i % 7]), juce::Rectangle<float> (key.getX(), y0 + wh - 11.0f, key.getWidth(), 10.0f),
                    juce::Justification::centred, false);
        if (isRoot)
        {
            const auto inset = key.reduced (0.75f);
            g.setColour (accent.withAlpha ((juce::uint8) 230));
            g.drawRoundedRectangle (inset.withSize (std::max (0.0f, inset.getWidth()), std::max (0.0f, inset.getHeight())),
                                    cornerRadius, 1.2f);
        }
    }

    const auto blackFill = applyTint (0, palette.panel.interpolatedWith (palette.panelRaised, 0.22f));
    const auto darkened = juce::Colour ((juce::uint8) (blackFill.getRed() * 0.625f), (juce::uint8) (blackFill.getGreen() * 0.625f),
                                        (juce::uint8) (blackFill.getBlue() * 0.625f), blackFill.getAlpha());
    // The black keys need their own pass; drawn inside the first loop, each would be half covered
    // by the next white key.
    for (int i = 0; i < 14; ++i)
    {
        // No octave is added here, since the scale and root tests work on the pitch class alone.
        const int a = blackSemitones[i % 7];
        if (a < 0)
            continue;
        // Starts at 0.66 and is 0.68 wide, so the key is centred on the border between two white
        // keys.
        const juce::Rectangle<float> key (x0 + (i + 0.66f) * kw, y0, 0.68f * kw, bh);
        g.setColour (k.inScale (a) ? accent.withAlpha ((juce::uint8) 199) : darkened);
        g.fillRoundedRectangle (key, cornerRadius);
        g.setColour (outline.withAlpha ((juce::uint8) 178));
        g.drawRoundedRectangle (key, cornerRadius, 0.6f);
        if (a == k.root)
        {
            const auto inset = key.reduced (1.4f);
            g.setColour (palette.background.withAlpha ((juce::uint8) 204));
            g.drawRoundedRectangle (inset.withSize (std::max (0.0f, inset.getWidth()), std::max (0.0f, inset.getHeight())),
                                    0.75f * cornerRadius, 1.2f);
        }
    }

    if (!k.chordOn)
        return;
    // The offsets are relative to the root, which is why it is added back below.
    int offsets[4] {};
    const int count = buildChord (k.root, k.root, k.scaleType, k.chordType, k.inversion, offsets);
    // Left edge of each semitone's key in white-key widths; the entries ending in .66 must match
    // the black key offset used above.
    static constexpr float positions[12] = {0.0f, 0.66f, 1.0f, 1.66f, 2.0f, 3.0f, 3.66f, 4.0f, 4.66f, 5.0f, 5.66f, 6.0f};
    for (int j = 0; j < count; ++j)
    {
        int n = k.root + offsets[j];
        // Notes above the second octave fold down to stay on the picture: root 11 with offset 14
        // is 25, then 13, drawn at 7 + 0.66 key widths. Two chord notes may end on one key.
        while (n > 23)
            n -= 12;
        if (n < 0)
            continue;
        const int semitone = n % 12;
        const bool black = semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
        const float x = x0 + kw * (7.0f * (float) (n / 12) + positions[semitone]);
        const float w = black ? 0.68f * kw : kw;
        // The radius follows the key width so that dots still fit narrow keys, up to 3 pixels.
        const float d = std::min (3.0f, 0.26f * w);
        const juce::Point<float> centre (x + 0.5f * w, black ? y0 + bh - 7.0f : y0 + 7.0f);
        g.setColour (alphaOf (palette.background, black ? 0.92f : 0.78f));
        g.fillEllipse (juce::Rectangle<float> (2.0f * d, 2.0f * d).withCentre (centre));
        // A ring sets the first note of the returned chord apart from the rest.
        if (j == 0)
        {
            g.setColour (palette.background.withAlpha ((juce::uint8) 178));
            g.drawEllipse (juce::Rectangle<float> (2.0f * (d + 2.0f), 2.0f * (d + 2.0f)).withCentre (centre), 1.0f);
        }
    }
}
} // namespace vantorel
