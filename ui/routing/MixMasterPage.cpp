/*
 * Builds the master mixer page: filter, engine and output controls, a combined pan and width bar,
 * and an output meter. The constructor turns tables of specs into controls; layout places them,
 * registers toggles and value fields, and stores the rectangles that the captions and meter are
 * painted in. Polling copies level, peak and limiter reduction from the processor into members,
 * and painting reads only those copies. The pan and width bar stands apart: it has its own
 * bindings and timer, and repaints itself.
 */
#include "ui/routing/MixMasterPage.h"

#include "processor/VantorelProcessor.h"
#include "ui/editor/SectionTextHooks.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
namespace
{
// Alternatives, not flags to be combined: makeSpec compares them for equality. Both small kinds
// set mediumSize, and only smallStepper also sets labelled.
enum SpecOptions
{
    plainSpec = 0,
    smallKnob = 1,
    smallStepper = 2
};

ControlSpec makeSpec (const char* id, const char* caption, const char* longCaption, int options,
                      ControlKind kind = ControlKind::Knob)
{
    ControlSpec spec;
    spec.parameterId = id;
    spec.caption = caption;
    spec.longCaption = longCaption;
    spec.kind = kind;
    spec.mediumSize = options != plainSpec;
    spec.labelled = options == smallStepper;
    return spec;
}

std::unique_ptr<ParameterControl> makeControl (juce::AudioProcessorValueTreeState& state, const ControlSpec& spec)
{
    return std::make_unique<ParameterControl> (state, spec);
}

juce::Rectangle<int> rounded (float x, float y, float w, float h)
{
    // Negative sizes, which arise when a row runs out of space, become zero; the position is kept.
    return { (int) std::nearbyint (x), (int) std::nearbyint (y), (int) std::nearbyint (std::max (0.0f, w)),
             (int) std::nearbyint (std::max (0.0f, h)) };
}

float clamped (const RoutingPage::ParamBinding& b) { return b.normalisedValue(); }
} // namespace

//==============================================================================
PanWidthBar::PanWidthBar (VantorelProcessor& processor)
{
    // Both bindings are made before the frame callbacks start, since onFrame reads them.
    RoutingPage::bindParameter (panBinding, *this, processor.getParameterState(), "stereo-pan");
    RoutingPage::bindParameter (widthBinding, *this, processor.getParameterState(), "stereo-width");
    startAtFrameRate();
}

// Stops the callbacks while the bindings that onFrame reads still exist.
PanWidthBar::~PanWidthBar() { stopTimer(); }

void PanWidthBar::paint (juce::Graphics& g)
{
    using namespace routingColours;
    const float W = (float) getWidth(), H = (float) getHeight();
    // The right-hand 84 px are kept for the readout: up to 80 px of text and a 4 px gap. mouseDrag
    // uses the same 84 to scale its movement.
    const juce::Rectangle<float> barArea (0.0f, 0.0f, std::max (W - 84.0f, 0.0f), H);
    fillCard (g, barArea, 2.0f);
    const float iw = std::max (barArea.getWidth() - 3.0f, 0.0f), ih = std::max (H - 3.0f, 0.0f);
    const float p = clamped (panBinding), s = clamped (widthBinding);
    // The fill is centred on the pan position and reaches half the width value to each side. With
    // a 200 px track, pan 0.5 and width 0.5, px is 101.5 and hs is 50, so it spans 51.5 to 151.5.
    // The ends are cut at the track's edges when pan moves off centre.
    const float px = iw * p + 1.5f, hs = s * iw / 2.0f;
    const float left = std::max (px - hs, 1.5f);
    const bool active = isMouseOverOrDragging();
    g.setColour (cyan().withAlpha ((juce::uint8) std::lround ((active ? 0.55f : 0.4f) * 255.0f)));
    g.fillRect (juce::Rectangle<float> (left, 1.5f, std::max (0.0f, std::min (px + hs, iw + 1.5f) - left), ih));
    g.setColour (steel().withAlpha ((juce::uint8) 128));
    // Marks the track's middle, where the pan line stands at a normalised value of 0.5.
    g.drawLine (iw / 2.0f + 1.5f, 1.5f, iw / 2.0f + 1.5f, ih + 1.5f, 1.0f);
    g.setColour (text());
    g.drawLine (px, -1.0f, px, H + 1.0f, 1.5f);

    const auto readout = panBinding.currentText() + "  "
                         + (widthBinding.parameter != nullptr ? widthBinding.parameter->getCurrentValueAsText() : juce::String());
    g.setColour (dimText());
    g.setFont (namedFont (namedFontControl));
    const float rw = std::min (W, 80.0f);
    g.drawText (readout, juce::Rectangle<float> (W - rw, 0.0f, rw, H), juce::Justification::centredRight, false);
}

void PanWidthBar::mouseDown (const juce::MouseEvent& e)
{
    // The popup-menu modifier chooses width, a plain press pan. The choice and the starting value
    // hold for the whole drag, so mouseDrag works from the total distance and does not accumulate
    // rounding.
    draggingWidth = e.mods.isPopupMenu();
    dragStart = clamped (draggingWidth ? widthBinding : panBinding);
    repaint();
}

void PanWidthBar::mouseDrag (const juce::MouseEvent& e)
{
    const float dx = (float) std::lround (e.position.x - e.mouseDownPosition.x);
    // On a 200 px bar, 20 px changes pan by 0.1 but width by 0.2. Width is doubled because the
    // fill grows on both sides, so its edge roughly keeps up with the mouse. The lower limit of 1
    // avoids dividing by zero on a very narrow bar.
    const float step = dx / std::max ((float) getWidth() - 84.0f, 1.0f) * (draggingWidth ? 2.0f : 1.0f);
    (draggingWidth ? widthBinding : panBinding).setNormalisedValue (dragStart + step);
    repaint();
}

void PanWidthBar::mouseDoubleClick (const juce::MouseEvent&)
{
    // Resets both values, whichever of them was being dragged.
    panBinding.setNormalisedValue (panBinding.defaultValue());
    widthBinding.setNormalisedValue (widthBinding.defaultValue());
    repaint();
}

void PanWidthBar::onFrame()
{
    const float p = clamped (panBinding), s = clamped (widthBinding);
    // Repaints only when a value differs from the last one noted here, which also catches changes
    // made outside this bar.
    if (p == drawnPan && s == drawnWidth)
        return;
    drawnPan = p;
    drawnWidth = s;
    repaint();
}

//==============================================================================
MixMasterPage::MixMasterPage (VantorelProcessor& p) : MixPageBase (p)
{
    auto cutoff = makeSpec ("filter4-cutoff", "Freq", "Frequency", smallKnob);
    // The cutoff's value text and the amount's caption each name "filter4-type" as the parameter
    // they go with.
    cutoff.valueTextHook = masterFilterCutoffText;
    cutoff.valueTextParameterId = "filter4-type";
    auto amount = makeSpec ("filter4-amount", "Amount", nullptr, smallKnob);
    amount.bipolar = true;
    amount.captionHook = masterFilterAmountCaption;
    amount.captionParameterId = "filter4-type";
    auto type = makeSpec ("filter4-type", "Type", nullptr, smallStepper, ControlKind::ListStepper);
    type.choiceFilter = filterTypeIsCharacter;

    // The order in these three tables is both the left-to-right order on screen and the index
    // order in control(). Each table needs as many entries as its control array, because the loops
    // below run over the array's size.
    const ControlSpec filterSpecs[] = {
        cutoff,
        makeSpec ("filter4-res", "Reso", nullptr, smallKnob),
        amount,
        type,
        makeSpec ("filter4-slope", "Slope", nullptr, smallStepper, ControlKind::ListStepper),
        makeSpec ("filter4-mix", "Mix", nullptr, smallKnob),
        makeSpec ("voice-stereo-decorrelation", "Decorr", "Decorrelation", smallKnob),
    };
    const ControlSpec engineSpecs[] = {
        makeSpec ("voice-count", "Voices", nullptr, smallStepper, ControlKind::ListStepper),
        makeSpec ("morph-quality", "Morph", "Morph Quality", smallStepper, ControlKind::ListStepper),
        makeSpec ("oversampling", "OS", "Oversampling", smallStepper, ControlKind::ListStepper),
    };
    auto trim = makeSpec ("output-trim", "Trim", nullptr, plainSpec);
    trim.bipolar = true;
    const ControlSpec outputSpecs[] = {
        makeSpec ("level", "Level", nullptr, plainSpec),
        trim,
        makeSpec ("voice-gain", "Voice", "Voice Gain", plainSpec),
        makeSpec ("limiter-ceiling", "Ceil", "Ceiling", plainSpec),
        makeSpec ("limiter-release", "Release", nullptr, plainSpec),
        makeSpec ("noise-gate", "Gate", nullptr, plainSpec),
    };
    for (size_t i = 0; i < filterControls.size(); ++i)
        addAndMakeVisible (*(filterControls[i] = makeControl (state, filterSpecs[i])));
    for (size_t i = 0; i < engineControls.size(); ++i)
        addAndMakeVisible (*(engineControls[i] = makeControl (state, engineSpecs[i])));
    for (size_t i = 0; i < outputControls.size(); ++i)
        addAndMakeVisible (*(outputControls[i] = makeControl (state, outputSpecs[i])));
    bar = std::make_unique<PanWidthBar> (p);
    addAndMakeVisible (*bar);
}

// Destroys the bar first, which ends its timer before the other members go.
MixMasterPage::~MixMasterPage() { bar.reset(); }

// One index runs over the three groups: 0 to 6 filter, 7 to 9 engine, 10 to 15 output. Index 12 is
// outputControls[2], the "voice-gain" knob. Anything else yields null.
ParameterControl* MixMasterPage::control (int index) const
{
    if (index >= 0 && index < 7)
        return filterControls[(size_t) index].get();
    if (index >= 7 && index < 10)
        return engineControls[(size_t) (index - 7)].get();
    if (index >= 10 && index < 16)
        return outputControls[(size_t) (index - 10)].get();
    return nullptr;
}

void MixMasterPage::layoutItems (juce::Rectangle<float> area)
{
    using namespace routingColours;
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The lower section gets 90 px plus a 1 px gap once there is room: a height of 300 splits into
    // 209, 1 and 90. At 150 the upper part keeps its minimum of 91 and the lower shrinks to 58.
    // Below 91 the upper part takes everything.
    const float t = std::min (h, std::floor (std::max (h - 91.0f, 91.0f)));
    upperArea = { x, y, w, t };
    const float gap = std::min (h - t, 1.0f);
    lowerArea = { x, y + t + gap, w, std::max (0.0f, h - t - gap) };

    // Upper section: ON, the master filter, the engine, DC and DITHER, then the voice stereo line.
    {
        const float a = std::max (t - 12.0f, 0.0f), hh = std::min (a, 14.0f), r = y + 6.0f + hh;
        const float A = std::min (a - hh, 48.0f), cx = x + 8.0f, B = std::max (w - 16.0f, 0.0f);
        // Slots are at most 56 px wide. The row holds thirteen of them and one 12 px gap, so 740
        // px fits all at full width.
        const float C = std::floor (std::min (B / 8.0f, 56.0f));
        controlRow = { cx, r, B, std::max (0.0f, A) };
        float pen = cx, remaining = B;
        // Each call hands out the next piece of the row and moves the pen, so the order of the
        // calls is the order on screen. When the row runs out, later slots shrink to zero width.
        auto slot = [&] {
            const float s = std::min (remaining, C);
            const float at = pen;
            pen += s;
            remaining -= s;
            return juce::Rectangle<float> (at, r, s, std::max (0.0f, A));
        };
        auto toggleIn = [&] (juce::Rectangle<float> s, float width, const juce::String& label, const char* id,
                             juce::Colour colour) {
            const float tw = std::min (s.getWidth(), width);
            addToggleItem ({ s.getCentreX() - tw / 2.0f, r + (A - 14.0f) / 2.0f, tw, 14.0f }, label, &bindingFor (id),
                           colour.getARGB());
        };
        toggleIn (slot(), 34.0f, "ON", "filter4-on", cyan());
        for (auto& control : filterControls)
        {
            const auto s = slot();
            control->setBounds (rounded (s.getX(), s.getY(), s.getWidth(), s.getHeight()));
        }
        const float g12 = std::min (remaining, 12.0f);
        pen += g12;
        remaining -= g12;
        // Sits in the title strip above the row and starts where the engine controls begin.
        outputCaption = { pen, r - 14.0f, remaining, 14.0f };
        for (auto& control : engineControls)
        {
            const auto s = slot();
            control->setBounds (rounded (s.getX(), s.getY(), s.getWidth(), s.getHeight()));
        }
        toggleIn (slot(), 34.0f, "DC", "dc-block", steel());
        toggleIn (slot(), 44.0f, "DITHER", "dither", steel());

        const float left = std::max (0.0f, a - hh - A);
        // Centres the 14 px line in the height left below the knob row. For an upper height of 209
        // that is 135 px, so the line starts 60.5 px below the knobs.
        const float lineY = r + A + (left - 14.0f) / 2.0f;
        float lineCursor = cx, lineRemaining = B;
        const char* const ids[] = { "voice-stereo-width", "voice-stereo-balance" };
        for (int k = 0; k < 2; ++k)
        {
            // Two equal pieces with 12 px between them: a width of 600 gives 294 each, of which
            // the label takes 60.
            const float piece = std::max (0.0f, std::min (lineRemaining, std::floor ((B - 12.0f) / 2.0f)));
            const float label = std::min (piece, 60.0f);
            (k == 0 ? voiceWidthLabel : voiceBalanceLabel) = { lineCursor, lineY, label, 14.0f };
            addValueItem ({ lineCursor + label, lineY, piece - label, 14.0f }, &bindingFor (ids[k]), steel().getARGB(),
                          570 + k, k == 0 ? percent : pan);
            lineCursor += piece;
            lineRemaining -= piece;
            const float g = std::min (lineRemaining, 12.0f);
            lineCursor += g;
            lineRemaining -= g;
        }
    }

    // Lower section: the output knobs, then MONO, pan / width, mid/side and the meter.
    {
        const auto& s = lowerArea;
        const float a = std::max (s.getHeight() - 12.0f, 0.0f), th = std::min (a, 14.0f);
        // A section height of 90 leaves exactly the 64 px maximum after margins and title.
        const float r = s.getY() + 6.0f + th, g = std::max (0.0f, std::min (a - th, 64.0f));
        float pen = s.getX() + 8.0f, e = std::max (s.getWidth() - 16.0f, 0.0f);
        for (auto& control : outputControls)
        {
            const float cw = std::min (e, 56.0f);
            control->setBounds (rounded (pen, r, cw, g));
            pen += cw;
            e -= cw;
        }
        const float g16 = std::min (e, 16.0f);
        pen += g16;
        e -= g16;
        const float X = pen;
        const float line = std::floor (g / 3.0f);
        float heightLeft = g;
        // Splits the knob height into three lines and centres a 14 px item in each. With g = 64 a
        // line is 21 px, so the items start 3.5, 24.5 and 45.5 px below r.
        auto lineY = [&] (int k) {
            const float top = r + (float) k * line;
            const float lh = std::max (0.0f, std::min (line, heightLeft - (float) k * line));
            return top + (lh - 14.0f) / 2.0f;
        };

        float rest = e;
        const float mono = std::min (rest, 44.0f);
        addToggleItem ({ X, lineY (0), mono, 14.0f }, "MONO", &bindingFor ("output-mono"), steel().getARGB());
        rest -= mono;
        const float g8 = std::min (rest, 8.0f);
        rest -= g8;
        const float label = std::min (rest, 70.0f);
        panWidthLabel = { X + mono + g8, lineY (0), label, 14.0f };
        rest -= label;
        bar->setBounds (rounded (X + mono + g8 + label, lineY (0), rest, 14.0f));

        // 52 is the MONO switch plus its 8 px gap, so this label lines up under the pan and width
        // label. The meter's 122 adds the 70 px label and so lines up under the bar.
        const float msX = X + std::min (e, 52.0f);
        const float msRest = std::max (0.0f, e - std::min (e, 52.0f));
        msLabel = { msX, lineY (1), std::min (msRest, 70.0f), 14.0f };
        addValueItem ({ msX + msLabel.getWidth(), lineY (1), msRest - msLabel.getWidth(), 14.0f }, &bindingFor ("ms-balance"),
                      steel().getARGB(), 561, pan);

        meterArea = { X + std::min (e, 122.0f), lineY (2), e - std::min (e, 122.0f), 14.0f };
    }
}

juce::String MixMasterPage::peakText (float p)
{
    // Values up to 0.0001 skip the logarithm and read "-inf". 1 gives "0.0 dB" and 0.5 gives "-6.0
    // dB".
    const float db = p > 0.0001f ? std::max (-100.0f, 20.0f * std::log10 (p)) : -100.0f;
    return db <= -99.0f ? juce::String ("-inf") : juce::String (db, 1) + " dB";
}

void MixMasterPage::paintItems (juce::Graphics& g)
{
    using namespace routingColours;
    // Passes no title because this section has two captions of its own, drawn below.
    paintTitledPanel (g, upperArea, {});
    paintTitledPanel (g, lowerArea, "MASTER");
    drawDividerAbove (g, lowerArea);
    const auto caption = accent().withAlpha ((juce::uint8) 178);
    drawCaption (g, { upperArea.getX() + 8.0f, upperArea.getY() + 6.0f, 200.0f, 14.0f }, "MASTER FILTER",
                 juce::Justification::centredLeft, caption);
    drawCaption (g, outputCaption, "OUTPUT", juce::Justification::centredLeft, caption);
    drawCaption (g, voiceWidthLabel, "VOICE W", juce::Justification::centredLeft, dimText());
    drawCaption (g, voiceBalanceLabel, "VOICE BAL", juce::Justification::centredLeft, dimText());
    drawCaption (g, panWidthLabel, "PAN / WIDTH", juce::Justification::centredLeft, dimText());
    drawCaption (g, msLabel, "M/S BAL", juce::Justification::centredLeft, dimText());
    paintMeter (g);
}

void MixMasterPage::paintMeter (juce::Graphics& g)
{
    using namespace routingColours;
    const float mx = meterArea.getX(), my = meterArea.getY(), mw = meterArea.getWidth(), mh = meterArea.getHeight();
    if (mw <= 0.0f || mh <= 0.0f)
        return;
    const float rw = std::min (mw, 46.0f), bw = mw - rw;
    const juce::Rectangle<float> barArea (mx, my, bw, mh);
    fillCard (g, barArea, 2.0f);
    // The lower 28 percent of the meter, at least 3 px where it fits, is set aside for gain
    // reduction. A 14 px meter splits into about 10.1 px of level and 3.9 px of reduction.
    const float sh = std::min (mh, std::max (0.28f * mh, 3.0f)), lh = mh - sh;
    const float corner = std::min ({ lh / 2.0f, barCornerRadius(), 2.0f });
    g.setColour (wellFillColour().interpolatedWith (coral(), 0.25f));
    g.fillRoundedRectangle ({ mx + 0.88f * bw, my, 0.12f * bw, lh }, corner);

    if (level > 0.001f)
    {
        // Limits the rounded clip to the level fill; the peak line below reaches 1 px beyond the
        // bar and would otherwise be cut.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (juce::Rectangle<float> (mx, my, bw, lh), corner);
        g.reduceClipRegion (clip);
        const juce::Rectangle<float> fill (mx + 1.5f, my + 1.5f, std::max ((bw - 3.0f) * juce::jlimit (0.0f, 1.0f, level), 0.0f),
                                           std::max (lh - 3.0f, 0.0f));
        g.setColour (cyan());
        g.fillRect (fill);
        g.setColour (defaultAccent);
        // The accent is laid over the fill from 76 percent of the bar, and coral from 88. With bw
        // = 200 and level 0.8 the fill ends at 159.1, so the accent covers 152 to 159.1. Coral
        // would begin at 176, and the max calls turn it into a rectangle of zero width.
        g.fillRect (fill.withLeft (std::max (fill.getX(), mx + 0.76f * bw)).withRight (std::max (fill.getRight(), mx + 0.76f * bw)));
        g.setColour (coral());
        g.fillRect (fill.withLeft (std::max (fill.getX(), mx + 0.88f * bw)).withRight (std::max (fill.getRight(), mx + 0.88f * bw)));
    }
    if (peak > 0.0001f)
    {
        const float px = mx + juce::jlimit (0.0f, 1.0f, peak) * bw;
        g.setColour (text());
        g.drawLine (px, my - 1.0f, px, my + lh + 1.0f, 1.2f);
    }
    if (gainReduction > 0.002f)
    {
        const float W = std::max (bw - 3.0f, 0.0f);
        // Grows from the right edge leftwards at three times scale: a reduction of 0.1 covers 30
        // percent, and one third fills the strip. At least 1 px is drawn.
        const float len = std::max (std::min (3.0f * gainReduction, 1.0f) * W, 1.0f);
        g.setColour (coral().withAlpha ((juce::uint8) 230));
        g.fillRect (juce::Rectangle<float> (mx + 1.5f + W - len, my + lh + 0.5f, len, std::max (sh - 1.0f, 0.0f)));
    }
    g.setColour (cyan());
    g.setFont (namedFont (namedFontChip));
    // The text uses the unclamped peak, so a peak of 2 reads 6.0 dB while its line stays at the
    // bar's right end.
    g.drawText (peakText (peak).toUpperCase(), juce::Rectangle<float> (mx + bw, my, rw, mh), juce::Justification::centredRight,
                false);
}

bool MixMasterPage::refreshFromModel()
{
    bool changed = false;
    const float reduction = processor.getLimiterGainReduction();
    if (std::abs (reduction - gainReduction) > 0.001f)
    {
        gainReduction = reduction;
        changed = true;
    }
    float next = processor.getOutputLevel();
    // A rise is taken at once, while a fall covers a quarter of the distance per call. From 0.8
    // towards 0.4 the level goes to 0.7, then 0.625. The speed of the fall therefore depends on
    // how often this method is called.
    if (next <= level)
        next = level + (next - level) * 0.25f;
    const float nextPeak = processor.getOutputPeakLevel();
    // Level and peak are stored together, so a change in either one updates both.
    if (std::abs (next - level) > 0.001f || std::abs (nextPeak - peak) > 0.001f)
    {
        level = next;
        peak = nextPeak;
        changed = true;
    }
    return changed;
}
} // namespace vantorel
