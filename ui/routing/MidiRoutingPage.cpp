/*
 * Arranges MIDI settings in four columns, draws them and follows the live controller values. The
 * constructor creates the macro controls once; layout then positions them, registers the toggle
 * and value items with their bindings, and stores the rectangles and captions that painting reads,
 * so layout has to come before a useful paint. Polling copies controller values into
 * shownCcValues, from which the meters are drawn. The velocity curve instead reads its three
 * settings from the bindings at each paint.
 */
#include "ui/routing/MidiRoutingPage.h"

#include "processor/VantorelProcessor.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/Theme.h"

#include <cmath>

namespace vantorel
{
namespace
{
// Paired by index with macroLabels, and the same index addresses macroControls, so a change of
// order has to be made in both tables.
const char* const macroIds[] = { "macro1", "macro2", "macro3", "macro4", "macro5", "macro6", "macro7", "macro8" };
const char* const macroLabels[] = { "Macro 1", "Macro 2", "Macro 3", "Macro 4",
                                    "Macro 5", "Macro 6", "Macro 7", "Macro 8" };

// Only an ARGB value of zero (transparent black) is replaced by the fallback; opaque black is
// kept.
juce::uint32 orFallback (juce::Colour c, juce::Colour fallback)
{
    return (c.getARGB() != 0 ? c : fallback).getARGB();
}

juce::Font controlFont() { return fontFor (*namedFonts[namedFontControl].height, false, 0.0f, 1); }

// Takes up to `amount` from the left of a running span (x, remaining width).
float takeWidth (float& remaining, float amount)
{
    // With 30 left and 46 asked, 30 is taken and later calls get 0, so the remaining width never
    // drops below zero for the positive amounts used here.
    const float taken = std::min (remaining, amount);
    remaining -= taken;
    return taken;
}
// The embedded faces have no arrow glyph, so the arrow of a caption is drawn as a path
// between the words, in the current colour.
void drawArrowCaption (juce::Graphics& g, const juce::String& caption, juce::Rectangle<float> area)
{
    const auto arrow = juce::String::charToString (0x2192);
    const int at = caption.indexOf (arrow);
    const auto font = controlFont();
    g.setFont (font);
    // Captions without an arrow, such as "BEND RANGE", are drawn whole.
    if (at < 0)
    {
        g.drawText (caption, area, juce::Justification::centredLeft, false);
        return;
    }
    // The blanks around the arrow are trimmed off because the spacing is added back as one
    // measured blank on each side. The arrow itself is one character, hence at + 1.
    const auto before = caption.substring (0, at).trimEnd(), after = caption.substring (at + 1).trimStart();
    const float gap = font.getStringWidthFloat (" ");
    const float arrowWidth = font.getHeight() * 0.6f;
    const float x0 = area.getX() + font.getStringWidthFloat (before) + gap;
    g.drawText (before, area, juce::Justification::centredLeft, false);
    const float cy = area.getCentreY();
    juce::Path shape;
    shape.addArrow ({ x0, cy, x0 + arrowWidth, cy }, 1.0f, font.getHeight() * 0.4f, arrowWidth * 0.45f);
    g.fillPath (shape);
    g.drawText (after, area.withLeft (x0 + arrowWidth + gap), juce::Justification::centredLeft, false);
}
} // namespace

MidiRoutingPage::MidiRoutingPage (VantorelProcessor& p) : RoutingPage (p)
{
    for (int i = 0; i < 8; ++i)
    {
        ControlSpec spec;
        spec.parameterId = macroIds[i];
        spec.caption = macroLabels[i];
        spec.kind = ControlKind::Knob;
        spec.macro = true;
        macroControls[(size_t) i] = std::make_unique<ParameterControl> (state, spec);
        // The array keeps ownership; the component tree only refers to the control.
        addAndMakeVisible (*macroControls[(size_t) i]);
    }
}

// Defined here, where ParameterControl is a complete type, because the header only
// forward-declares it and unique_ptr needs the full type to delete it.
MidiRoutingPage::~MidiRoutingPage() = default;

// The curve setting becomes an exponent: 0 gives 1/3, 0.5 gives 1 (a straight line) and 1 gives 3.
// The result is then squeezed into the range from floor to 1. For v = 0.5, curve = 1 and floor =
// 0.2 the level is 0.125 and the result 0.3. With fixed set the result is 1 whatever the velocity
// or floor.
float MidiRoutingPage::velocityResponse (float v, float curve, float floor, bool fixed)
{
    const float e = std::pow (9.0f, curve) / 3.0f;
    const float level = fixed ? 1.0f : std::pow (v, e);
    return (1.0f - floor) * level + floor;
}

void MidiRoutingPage::layoutItems (juce::Rectangle<float> area)
{
    using namespace routingColours;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    // Columns are cut from the left with 1 px gaps, and the velocity column takes what remains. A
    // width of 900 gives 240, 224, 225 and 208, plus three gaps. The min calls keep each width
    // from going negative when space runs out.
    const float c1 = std::min (w, std::min (240.0f, 0.34f * w));
    const float g1 = std::min (w - c1, 1.0f);
    const float r1 = w - c1 - g1;
    const float c2 = std::min (r1, std::floor (0.34f * r1));
    const float g2 = std::min (r1 - c2, 1.0f);
    const float r2 = r1 - c2 - g2;
    const float c3 = std::min (r2, std::floor (0.52f * r2));
    const float g3 = std::min (r2 - c3, 1.0f);
    const float r3 = r2 - c3 - g3;
    macrosArea = { x, y, c1, h };
    controllersArea = { x + c1 + g1, y, c2, h };
    noteArea = { controllersArea.getRight() + g2, y, c3, h };
    velocityArea = { noteArea.getRight() + g3, y, r3, h };

    // Leaves 8 px at the sides, 6 px above and below, and up to 14 px for the title. A column 100
    // px high thus has 74 px of content, starting 20 px down.
    auto panelContent = [] (juce::Rectangle<float> column) {
        const float ch = std::max (0.0f, column.getHeight() - 12.0f);
        const float t = std::min (ch, 14.0f);
        return juce::Rectangle<float> (column.getX() + 8.0f, column.getY() + 6.0f + t,
                                       std::max (0.0f, column.getWidth() - 16.0f), ch - t);
    };

    // Macro knobs: two rows of four.
    {
        auto content = panelContent (macrosArea);
        const float kw = std::floor (0.25f * content.getWidth());
        const float rh = std::min (48.0f, std::floor (0.5f * content.getHeight()));
        for (int row = 0; row < 2; ++row)
        {
            auto band = content.removeFromTop (std::min (content.getHeight(), rh));
            for (int k = 0; k < 4; ++k)
            {
                const auto cell = band.removeFromLeft (std::min (band.getWidth(), kw));
                // Row 1, column 2 is index 6, the control captioned "Macro 7".
                macroControls[(size_t) (row * 4 + k)]->setBounds (
                    (int) std::nearbyint (cell.getX()), (int) std::nearbyint (cell.getY()),
                    (int) std::nearbyint (cell.getWidth()), (int) std::nearbyint (cell.getHeight()));
            }
        }
    }

    // Controller slots.
    {
        const auto content = panelContent (controllersArea);
        const float X = content.getX(), Y = content.getY(), W = content.getWidth(), p = content.getHeight() / 4.0f;
        for (int a = 0; a < 4; ++a)
        {
            // Centres a 17 px row in its quarter of the height: a pitch of 25 puts it 4 px down.
            const float ry = Y + (float) a * p + (std::max (p, 0.0f) - 17.0f) / 2.0f;
            // The label is taken from the left, then the learn switch, the meter and their 4 px
            // gaps from the right; the number field gets the rest. The fixed parts need 142 px, so
            // a content width of 208 leaves the field 66 px. When space is short the field
            // vanishes first.
            float rest = W;
            const float label = takeWidth (rest, 34.0f);
            ccLabelAreas[(size_t) a] = { X, ry, label, 17.0f };
            const float left = X + label;
            float right = X + W;
            const float learn = takeWidth (rest, 46.0f);
            addToggleItem ({ right - learn, ry, learn, 17.0f }, "LEARN",
                           &bindingFor ("cc" + juce::String (a + 1) + "-learn"), orFallback (defaultAccent, cyan()));
            right -= learn + takeWidth (rest, 4.0f);
            const float meter = takeWidth (rest, 54.0f);
            ccMeterAreas[(size_t) a] = { right - meter, ry, meter, 17.0f };
            right -= meter + takeWidth (rest, 4.0f);
            addValueItem ({ left, ry, std::max (0.0f, right - left), 17.0f },
                          &bindingFor ("cc" + juce::String (a + 1) + "-number"), orFallback (cyan(), accent()), 610 + a,
                          parameterText);
        }
    }

    // Note settings.
    {
        // The four tables share one index, which also selects the label slots, so rows must be
        // reordered in all of them together.
        static const char* const ids[] = { "pitch-bend-range", "osc1-vel", "vel-filter", "velocity-curve" };
        static const char* const captions[] = { "BEND RANGE", "VEL > OSC 1", "VEL > FILTER", "VEL CURVE" };
        const int styles[] = { parameterText, percent, percent, bipolarPercent };
        const juce::Colour colours[] = { cyan(), accent(), accent(), defaultAccent };
        const auto content = panelContent (noteArea);
        const float X = content.getX(), Y = content.getY(), W = content.getWidth(), p = content.getHeight() / 4.0f;
        const float label = std::min (W, 86.0f);
        for (int i = 0; i < 4; ++i)
        {
            noteLabelAreas[(size_t) i] = { X, Y + (float) i * p, label, std::max (p, 0.0f) };
            addValueItem ({ X + label, Y + (float) i * p + (std::max (p, 0.0f) - 17.0f) / 2.0f, W - label, 17.0f },
                          &bindingFor (ids[i]), orFallback (colours[i], accent()), 600 + i, styles[i]);
            // Puts in the arrow character that drawArrowCaption searches for.
            noteLabels[(size_t) i] = juce::String (captions[i]).replace (">", juce::String::charToString (0x2192));
        }
    }

    // Velocity: the floor row under the curve.
    {
        const float vx = velocityArea.getX(), vy = velocityArea.getY(), vw = velocityArea.getWidth(),
                    vh = velocityArea.getHeight();
        const float m = std::max (0.0f, vw - 20.0f);
        float t = std::max (0.0f, vh - 16.0f);
        t -= std::min (t, 13.0f);
        const float s = std::min (t, 17.0f);
        // The row is centred in a strip of up to 17 px at the bottom of the usable height. At a
        // column height of 120, t is 91 and the row starts 83.5 px down, clear of the curve box,
        // which ends at 68 px.
        const float ry = vy + 8.0f + t - s + (s - 14.0f) / 2.0f;
        float rest = m;
        // The switch takes its width from the right first, then come the gap and label; the floor
        // value gets whatever is left.
        const float fixedWidth = takeWidth (rest, 54.0f);
        addToggleItem ({ vx + 10.0f + m - fixedWidth, ry, fixedWidth, 14.0f }, "FIXED", &bindingFor ("vel-fixed"),
                       orFallback (defaultAccent, cyan()));
        takeWidth (rest, 8.0f);
        const float label = takeWidth (rest, 40.0f);
        floorLabelArea = { vx + 10.0f, ry, label, 14.0f };
        addValueItem ({ vx + 10.0f + label, ry, rest, 14.0f }, &bindingFor ("vel-floor"),
                      orFallback (defaultAccent, accent()), 660, percent);
    }
}

// Reserves 14 px above the curve for the title and 44 px below it for the floor row. The column
// must be at least 50 px wide and 98 px high; below that the empty result makes paintItems skip
// the curve.
juce::Rectangle<float> MidiRoutingPage::velocityCurveBox() const
{
    const float m = std::max (0.0f, velocityArea.getWidth() - 20.0f);
    if (m < 30.0f)
        return {};
    float b = std::max (0.0f, std::max (0.0f, velocityArea.getHeight() - 16.0f) - 14.0f);
    b -= std::min (b, 44.0f);
    if (b < 24.0f)
        return {};
    return { velocityArea.getX() + 10.0f, velocityArea.getY() + 8.0f + 14.0f, m, b };
}

void MidiRoutingPage::paintItems (juce::Graphics& g)
{
    using namespace routingColours;
    paintTitledPanel (g, macrosArea, "MACROS");
    paintTitledPanel (g, controllersArea, "CONTROLLERS");
    drawDividerLeftOf (g, controllersArea);
    paintTitledPanel (g, noteArea, "NOTE");
    paintTitledPanel (g, velocityArea, "VELOCITY");
    drawDividerLeftOf (g, noteArea);
    drawDividerLeftOf (g, velocityArea);

    g.setFont (controlFont());
    for (int a = 0; a < 4; ++a)
    {
        g.setColour (cyan());
        g.drawText ("CC " + juce::String (a + 1), ccLabelAreas[(size_t) a], juce::Justification::centredLeft, false);
        const auto meter = ccMeterAreas[(size_t) a];
        fillCard (g, meter, 2.0f);
        const float v = shownCcValues[(size_t) a];
        if (v > 0.002f)
        {
            // The bar sits 1.5 px inside the meter and is at least 1 px wide, so a small value
            // still shows. A 54 px meter at 0.5 gets a bar of 25.5 px. Values above 1 fill it
            // without overrunning.
            const juce::Rectangle<float> bar (meter.getX() + 1.5f, meter.getY() + 1.5f,
                                              std::max (1.0f, std::min (v, 1.0f) * (meter.getWidth() - 3.0f)),
                                              meter.getHeight() - 3.0f);
            g.setColour (cyan().withAlpha ((juce::uint8) 217));
            g.fillRoundedRectangle (bar, std::min (bar.getHeight() * 0.5f, barCornerRadius()));
        }
    }

    g.setColour (dimText());
    for (int i = 0; i < 4; ++i)
        drawArrowCaption (g, noteLabels[(size_t) i].toUpperCase(), noteLabelAreas[(size_t) i]);

    if (const auto box = velocityCurveBox(); ! box.isEmpty())
    {
        fillCard (g, box, 3.0f);
        g.setColour (outline().withAlpha ((juce::uint8) 89));
        // This diagonal is the response at curve 0.5 with no floor, a reference for judging the
        // drawn curve.
        g.drawLine (box.getX(), box.getBottom(), box.getRight(), box.getY(), 1.0f);

        // Uses find so that a lookup while painting adds no entry; a missing or null binding reads
        // as 0.
        auto read = [this] (const char* id) {
            const auto it = bindings.find (id);
            return it != bindings.end() && it->second != nullptr ? it->second->normalisedValue() : 0.0f;
        };
        const float curve = read ("velocity-curve"), floor = read ("vel-floor");
        const bool fixed = read ("vel-fixed") > 0.5f;
        juce::Path response;
        // 65 points make 64 segments, including both ends of the velocity range. Screen y grows
        // downwards, so the response is subtracted from the box's bottom.
        for (int j = 0; j <= 64; ++j)
        {
            const float v = (float) j / 64.0f;
            const juce::Point<float> point (box.getX() + v * box.getWidth(),
                                            box.getBottom() - velocityResponse (v, curve, floor, fixed) * box.getHeight());
            if (j == 0)
                response.startNewSubPath (point);
            else
                response.lineTo (point);
        }
        g.setColour (defaultAccent);
        g.strokePath (response, juce::PathStrokeType (1.8f));
    }
    g.setColour (dimText());
    g.drawText ("FLOOR", floorLabelArea, juce::Justification::centredLeft, false);
}

bool MidiRoutingPage::refreshFromModel()
{
    bool changed = false;
    for (int a = 0; a < 4; ++a)
    {
        const float v = processor.getNotePipeline().getControllerValue (a);
        // Compares with the value last shown, not the one last read, so a slow drift still adds up
        // until it passes the threshold. Smaller changes are ignored and do not set the returned
        // flag.
        if (std::abs (v - shownCcValues[(size_t) a]) > 0.001f)
        {
            shownCcValues[(size_t) a] = v;
            changed = true;
        }
    }
    return changed;
}
} // namespace vantorel
