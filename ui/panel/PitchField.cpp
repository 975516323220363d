/*
 * Shows and edits one pitch parameter as an integer offset, converting to and from the parameter's
 * 0..1 value at each read and write. Drags, typed entries and resets all write through setUnits.
 * Parameter callbacks and the frame timer lead back to refreshReadout, which compares the new
 * state with the cached one so that a repaint follows a real change; paint then draws from that
 * cache. Between mouse events, a set grab means a parameter gesture is open, begun in mouseDown
 * and closed in mouseUp, so a press that does something else must clear it.
 */
#include "ui/panel/PitchField.h"

#include "engine/modulation/ModIds.h"
#include "processor/FineTune.h"
#include "processor/VantorelProcessor.h"
#include "ui/panel/SourceDrops.h"
#include "ui/routing/RouteQueries.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/ModulationReadouts.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/ParameterControlPainting.h"
#include "ui/toolkit/RouteMenuHooks.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ValueEntry.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace pitchUnits
{
namespace
{
// Twice the limit, so 0..1 covers the range from -limit to limit and 0.5 lands on 0.
constexpr double span = 2019800.0;

// Rounded to the nearest integer, halves away from zero.
int roundAway (double x) noexcept { return (int) std::lround (x); }
} // namespace

// Rounding comes before the shift, on a number that is never negative: 0.75 gives 1514850, then
// 504950, which is 50.495 semitones.
int fromNormalised (float x) noexcept { return roundAway (std::clamp ((double) x, 0.0, 1.0) * span) - limit; }

// Clamps first, so edit code may pass a sum that overshoots the range. One semitone, 10000, gives
// 1019900 / 2019800, about 0.505.
float toNormalised (int v) noexcept
{
    return (float) std::clamp ((double) (std::clamp (v, -limit, limit) + limit) / span, 0.0, 1.0);
}

// Division truncates toward zero, so both parts take the sign of the offset: -15000 splits into -1
// semitone here and -150 + 100 = -50 cents in centsOf.
int semitonesOf (int v) noexcept { return std::clamp (v / 10000, -100, 100); }

int centsOf (int v) noexcept { return v / 100 - semitonesOf (v) * 100; }

// Offset 0 is 440 Hz and the range spans 20198 cents. For 120000 the exponent is (11299 - 10099) /
// 1200 = 1, which gives 880 Hz.
double frequencyOf (int v) noexcept
{
    const auto c = std::clamp ((double) (v + limit) / span, 0.0, 1.0);
    return 440.0 * std::pow (2.0, (c * 20198.0 - 10099.0) / 1200.0);
}

// Keeps the text short by dropping decimals as the number grows: 440 reads 440.0 and 44 reads
// 44.00. From 1000 Hz, %g keeps six significant digits without trailing zeros; from 10000 Hz the
// number is divided by 1000 and the flag is set, which callers need to read the number back.
juce::String frequencyText (int v, bool& kiloHertz)
{
    const auto f = frequencyOf (v);
    kiloHertz = f >= 10000.0;
    if (kiloHertz)
        return juce::String (f / 1000.0, 2);
    if (f >= 1000.0)
        return juce::String::formatted ("%g", f);
    return juce::String (f, f >= 100.0 ? 1 : f >= 10.0 ? 2 : 3);
}
} // namespace pitchUnits

namespace
{
using namespace pitchUnits;

// Turns vertical travel into units: each stretch of `pixels` is worth one `step`, or `shiftStep`
// per `shiftPixels` while Shift is held.
struct DragRule
{
    float pixels;
    int step;
    float shiftPixels; // 0: no finer step with Shift
    int shiftStep;
    float limit;
};

// The limits match the travel each readout needs: 1200 / 6 is 200 semitone steps from -100 to 100,
// 237.6 / 1.2 is 198 cent steps from -99 to 99, and the fine limit covers the whole range in steps
// of 10 units.
DragRule dragRuleFor (PitchField::Grab g)
{
    switch (g)
    {
        case PitchField::semitones: return { 6.0f, 10000, 0.0f, 0, 1200.0f };
        case PitchField::cents: return { 1.2f, 100, 0.0f, 0, 237.6f };
        case PitchField::fine: return { 1.2f, 10, 1.2f, 1, 242376.02f };
        case PitchField::frequency: return { 6.0f, 10000, 1.2f, 100, 1200.0f };
        case PitchField::none: break;
    }
    return { 1.0f, 0, 0.0f, 0, 0.0f };
}

const char* sampleTextOf (PitchField::Grab g)
{
    switch (g)
    {
        case PitchField::semitones: return "-100 ST";
        case PitchField::cents: return "-99 CT";
        case PitchField::fine: return "-100.000";
        case PitchField::frequency: return "8888.888 HZ";
        case PitchField::none: break;
    }
    return "";
}

// Digits and signs share one cell width; the point, spaces and letters keep their own.
bool isDigitCell (juce::juce_wchar c) { return (c >= '0' && c <= '9') || c == '+' || c == '-'; }

float digitCellOf (const juce::Font& font)
{
    auto widest = 0.0f;
    for (const auto* c : { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "+", "-" })
        widest = std::max (widest, font.getStringWidthFloat (c));
    return widest;
}

// Must use the same cell rule as the glyph loop in paint, or the text would drift from the box
// measured here.
float tabularWidth (const juce::String& text, const juce::Font& font, float digitCell)
{
    auto w = 0.0f;
    for (auto c : text)
        w += isDigitCell (c) ? digitCell : font.getStringWidthFloat (juce::String::charToString (c));
    return w;
}

// The leading integer of the kept text (an optional sign, then digits), saturated far beyond
// every limit the commit applies, so a long run of digits cannot overflow the conversion.
int leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    auto negative = false;
    // The sign is compared before the pointer moves on. Parsing stops at the first other
    // character, so "-12.7" gives -12 and ".5" gives 0.
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (100000000LL, value * 10 + (*p - '0'));
    return (int) (negative ? -value : value);
}

// Within +-limit before the integer conversion; nothing typed (or nothing finite) is 0.
int unitsFromSemitones (double d)
{
    // NaN fails both comparisons and becomes 0, while an infinity goes to the limit on its side.
    if (!std::isfinite (d))
        return d > 0.0 ? limit : d < 0.0 ? -limit : 0;
    return (int) std::lround (std::clamp (d * 10000.0, (double) -limit, (double) limit));
}
} // namespace

PitchField::PitchField (juce::AudioProcessorValueTreeState& state, const juce::String& pitchId, const juce::String& fixedId)
{
    pitchParameter = pitchId.isNotEmpty() ? state.getParameter (pitchId) : nullptr;
    // Without a pitch parameter there is no attachment and no frame timer, and the edit methods
    // return early on the null pointer.
    if (pitchParameter == nullptr)
        return;

    if (fixedId.isNotEmpty())
        fixedParameter = state.getParameter (fixedId);
    if (fixedParameter != nullptr)
    {
        // The callback ignores the value it is given, because refreshReadout reads both parameters
        // itself.
        fixedAttachment = std::make_unique<juce::ParameterAttachment> (*fixedParameter, [this] (float) {
            if (refreshReadout())
                repaint();
        });
        fixedAttachment->sendInitialUpdate();
    }

    ownedId = pitchId;
    // Null when the state belongs to another kind of processor; the readouts then show the plain
    // parameter value without modulation.
    processor = dynamic_cast<VantorelProcessor*> (&state.processor);
    destinationId = destinationIdFor (pitchId);
    destinationIndex = modDestinationIndex (destinationId); // looked up once, read every frame
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    pitchAttachment = std::make_unique<juce::ParameterAttachment> (*pitchParameter, [this] (float) {
        if (refreshReadout())
            repaint();
    });
    pitchAttachment->sendInitialUpdate();
    refreshReadout();

    // Set before the timer starts, since onFrame calls it without checking that it holds a
    // function.
    showingTest = [this] { return isShownOnScreen (*this); };
    startAtFrameRate();
}

// Frames must stop before the members that onFrame reads are destroyed.
PitchField::~PitchField() { stopTimer(); }

juce::StringArray PitchField::ownedParameterIds() const
{
    return ownedId.isNotEmpty() ? juce::StringArray (ownedId) : juce::StringArray();
}

// ---- readouts ----

bool PitchField::refreshReadout()
{
    if (pitchParameter == nullptr)
        return false;

    const auto x = pitchParameter->getValue();
    const auto base = fromNormalised (x);
    auto shown = base;
    auto isModulated = false;
    if (processor != nullptr && destinationId.isNotEmpty())
    {
        // Half the display value is added to the normalised pitch: with the parameter at 0.5, a
        // display value of 0.5 shows 0.75. Amounts up to 0.00001 count as no modulation.
        const auto m = processor->getModulationMatrix().getDisplayValue (destinationIndex);
        if (std::abs (m) > 1e-5f)
        {
            shown = fromNormalised (std::clamp (m * 0.5f + x, 0.0f, 1.0f));
            isModulated = true;
        }
    }
    const auto isFixed = fixedParameter != nullptr && fixedParameter->getValue() > 0.5f;

    // The route query runs when the matrix revision has moved; on other calls the previous answer
    // carries over, which keeps the per-frame cost low.
    auto hasRoutes = routed;
    if (processor != nullptr && destinationId.isNotEmpty()
        && (std::int64_t) processor->getMatrixRevision() != lastMatrixRevision)
    {
        lastMatrixRevision = (std::int64_t) processor->getMatrixRevision();
        hasRoutes = !routesForParameter (processor, destinationId).empty();
    }

    if (base == baseValue && shown == shownValue && isModulated == modulated && isFixed == fixed && hasRoutes == routed)
        return false;
    baseValue = base;
    shownValue = shown;
    modulated = isModulated;
    fixed = isFixed;
    routed = hasRoutes;
    return true;
}

// An offset of 15000 reads "+1 ST", "+50 CT" and "+1.500" in the three readouts. Zero gets no plus
// sign.
juce::String PitchField::readoutText (Grab g, int v)
{
    const auto s = semitonesOf (v);
    const auto c = centsOf (v);
    switch (g)
    {
        case semitones: return (s >= 1 ? "+" : "") + juce::String (s) + " ST";
        case cents: return (c >= 1 ? "+" : "") + juce::String (c) + " CT";
        case fine: return (v > 0 ? "+" : "") + juce::String ((double) v / 10000.0, 3);
        case frequency:
        {
            bool kiloHertz = false;
            const auto number = frequencyText (v, kiloHertz);
            return number + (kiloHertz ? " KHZ" : " HZ");
        }
        case none: break;
    }
    return {};
}

// The frequency zone covers the whole field and overlaps the three thirds, so callers must pick by
// the fixed state, as grabAt does.
juce::Rectangle<float> PitchField::zoneBounds (Grab g) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    switch (g)
    {
        case semitones: return { 0.0f, 0.0f, w / 3.0f, h };
        case cents: return { w / 3.0f, 0.0f, 2.0f * w / 3.0f - w / 3.0f, h };
        case fine: return { 2.0f * w / 3.0f, 0.0f, w - 2.0f * w / 3.0f, h };
        case frequency: return { 0.0f, 0.0f, w, h };
        case none: break;
    }
    return {};
}

PitchField::Grab PitchField::grabAt (juce::Point<float> p) const
{
    if (fixed)
        return zoneBounds (frequency).contains (p) ? frequency : none;
    for (const auto g : { semitones, cents, fine })
        if (zoneBounds (g).contains (p))
            return g;
    return none;
}

// Starts at 70% of the height and scales down for each sample text that is too wide: a 50 pixel
// text in 40 pixels of room takes size 20 to 16. A reduction stops at 6. All four texts are
// measured, so toggling the fixed switch leaves the size alone.
float PitchField::readoutFontHeight() const
{
    auto m = 0.7f * (float) getHeight();
    for (const auto g : { semitones, cents, fine, frequency })
    {
        const auto room = zoneBounds (g).getWidth() - 4.0f;
        const auto font = fontFor (m, false, 0.0f, 1);
        const auto W = tabularWidth (sampleTextOf (g), font, digitCellOf (font));
        if (W > room && W > 0.0f)
            m = std::max (6.0f, room * m / W);
    }
    return m;
}

// ---- edits ----

void PitchField::setUnits (int v, bool asGesture)
{
    if (pitchParameter == nullptr || pitchAttachment == nullptr)
        return;
    // The attachment expects values in the parameter's own range, hence the conversion. Passing
    // false is valid just between beginGesture and endGesture.
    const auto x = pitchParameter->convertFrom0to1 (toNormalised (v));
    if (asGesture)
        pitchAttachment->setValueAsCompleteGesture (x);
    else
        pitchAttachment->setValueAsPartOfGesture (x);
}

void PitchField::resetPart (Grab g)
{
    if (pitchParameter == nullptr)
        return;
    const auto u = fromNormalised (pitchParameter->getValue());
    const auto s = semitonesOf (u);
    // From 15432, resetting semitones leaves 5432, resetting cents leaves 10000 (the part below a
    // cent goes too), and the fine or frequency readout goes to 0.
    setUnits (g == semitones ? u - s * 10000 : g == cents ? s * 10000 : 0, true);
}

void PitchField::openTypedValue (Grab g)
{
    if (pitchParameter == nullptr || g == none)
        return;

    const auto v = fromNormalised (pitchParameter->getValue());
    const auto s = semitonesOf (v);
    // The semitone, remainder and unit are captured as the entry opens, so the typed text is
    // applied to the value the user saw then.
    const auto remainder = v - s * 10000;
    bool kiloHertz = false;
    const auto frequencyNumber = frequencyText (v, kiloHertz);

    juce::String text;
    switch (g)
    {
        case semitones: text = juce::String (s); break;
        case cents: text = juce::String (centsOf (v)); break;
        case frequency: text = frequencyNumber; break;
        case fine:
        case none: text = juce::String ((double) v / 10000.0, 4); break;
    }

    const auto area = (g == frequency ? getLocalBounds().toFloat() : zoneBounds (g)).toNearestInt();
    juce::Component::SafePointer<PitchField> self (this);
    openValueEntry (valueEntry, *this, area, text, [self, g, s, remainder, kiloHertz] (const juce::String& typed) {
        // The entry's callback may run after the field is gone, so the safe pointer is tested
        // before anything else.
        if (self == nullptr || self->pitchParameter == nullptr)
            return;
        // Strips unit letters and spaces, so "5 ST" is accepted as 5.
        const auto kept = typed.retainCharacters ("0123456789-+.");
        const auto n = leadingInteger (kept);
        const auto d = kept.getDoubleValue();
        int units = 0;
        switch (g)
        {
            // Typing 3 over 15432 gives 35432, as the part below a semitone is kept. Typed cents
            // instead replace all of it: -20 with one semitone gives 8000.
            case semitones: units = std::clamp (n, -100, 100) * 10000 + remainder; break;
            case cents: units = (s * 100 + std::clamp (n, -99, 99)) * 100; break;
            case frequency:
            {
                // The number is read in the unit shown at opening, so 12 means 12000 Hz if the
                // field was in kHz. Raising it to at least 0.001 keeps zero and negatives out of
                // the logarithm; they end at the bottom of the range. 880 gives 11299 / 20198 and
                // then 120000 units.
                const auto f = kiloHertz ? d * 1000.0 : d;
                const auto c = std::isnan (f) ? 0.0
                                              : std::clamp ((std::log2 (std::max (f, 0.001) / 440.0) * 1200.0 + 10099.0) / 20198.0,
                                                            0.0, 1.0);
                units = (int) std::lround (c * 2019800.0) - limit;
                break;
            }
            case fine:
            case none: units = unitsFromSemitones (d); break;
        }
        self->setUnits (units, true);
    });
}

// ---- mouse ----

void PitchField::mouseMove (const juce::MouseEvent& e)
{
    const auto g = grabAt (e.position);
    if (g == hover)
        return;
    hover = g;
    repaint();
}

void PitchField::mouseExit (const juce::MouseEvent&)
{
    if (hover == none)
        return;
    hover = none;
    repaint();
}

void PitchField::mouseDown (const juce::MouseEvent& e)
{
    if (pitchParameter == nullptr)
        return;
    const auto g = grabAt (e.position);
    grab = g;
    if (g == none)
        return;

    // Order decides between combined modifiers: Ctrl wins over the right button, and Alt with the
    // right button opens typed entry. These branches clear the grab so that the coming drag and
    // release events do nothing.
    if (e.mods.isCtrlDown())
    {
        grab = none;
        resetPart (g);
    }
    else if (e.mods.isRightButtonDown() && !e.mods.isAltDown())
    {
        grab = none;
        openParameterRouteMenu (*this, processor, destinationId);
    }
    else if (e.mods.isAltDown())
    {
        grab = none;
        openTypedValue (g);
    }
    else
    {
        dragStartValue = pitchParameter->getValue();
        dragStartY = e.getPosition().y;
        dragPointer.begin (e, true);
        pitchAttachment->beginGesture();
        repaint();
    }
}

void PitchField::mouseDrag (const juce::MouseEvent& e)
{
    if (grab == none || pitchParameter == nullptr)
        return;

    const auto rule = dragRuleFor (grab);
    const auto p = dragPointer.follow (e, rule.limit);
    const auto dy = (float) dragStartY - p.position.y;
    // Each event is computed from the value at the press, so rounding does not build up over a
    // long drag.
    const auto u = fromNormalised (dragStartValue);
    const auto k = percentFromNormalised (dragStartValue);
    const auto finer = e.mods.isShiftDown() && rule.shiftPixels > 0.0f;
    const auto n = (int) std::lround (dy / (finer ? rule.shiftPixels : rule.pixels));

    int v = u;
    switch (grab)
    {
        // Moves by whole semitones and keeps the fraction. From 98, five steps up are cut to two,
        // ending at 100.
        case semitones: v = u + (std::clamp (k + n, -100, 100) - k) * 10000; break;
        case cents:
        {
            // Keeps the drag inside the current semitone: 2 allows 20000 to 29900, -3 allows
            // -39900 to -30000, and 0 allows both signs. The range is then widened to include the
            // start value, so a start at 29950 does not jump.
            auto lo = k <= 0 ? k * 10000 - 9900 : k * 10000;
            auto hi = k >= 0 ? k * 10000 + 9900 : k * 10000;
            lo = std::min (lo, u);
            hi = std::max (hi, u);
            v = std::clamp (u + 100 * n, lo, hi);
            break;
        }
        case fine:
        case frequency: v = u + (finer ? rule.shiftStep : rule.step) * n; break;
        case none: break;
    }
    setUnits (v, false);
}

void PitchField::mouseUp (const juce::MouseEvent& e)
{
    if (grab == none)
        return;
    // The grab is copied, then cleared, and the gesture is closed before typed entry opens,
    // because a typed commit is a complete gesture of its own.
    const auto released = grab;
    grab = none;
    pitchAttachment->endGesture();
    repaint();
    if (!e.mouseWasDraggedSinceMouseDown() && !e.mods.isRightButtonDown())
        openTypedValue (released);
}

void PitchField::mouseDoubleClick (const juce::MouseEvent& e) { resetPart (grabAt (e.position)); }

// ---- modulation-source drops ----

bool PitchField::isInterestedInDragSource (const SourceDetails& details)
{
    return takesSourceDrag (processor, destinationId, details);
}

void PitchField::setDropHighlight (bool on)
{
    if (on == dropHighlight)
        return;
    dropHighlight = on;
    repaint();
}

void PitchField::itemDragEnter (const SourceDetails& details)
{
    setDropHighlight (getLocalBounds().contains (details.localPosition));
}

void PitchField::itemDragMove (const SourceDetails& details) { itemDragEnter (details); }

void PitchField::itemDragExit (const SourceDetails&) { setDropHighlight (false); }

void PitchField::itemDropped (const SourceDetails& details)
{
    // Cleared before the position test, so a drop outside the bounds also ends the highlight.
    setDropHighlight (false);
    if (getLocalBounds().contains (details.localPosition))
        routeDroppedSource (processor, details.description.toString(), destinationId);
}

// ---- frames and painting ----

void PitchField::onFrame()
{
    if (!showingTest())
        return;
    // Polled each frame because modulation moves the shown value without a parameter callback.
    // Kept in its own statement so that the pulse test cannot skip the refresh.
    const auto changed = refreshReadout();
    const auto pulse = previewCache.isModulated (processor, destinationId) && previewCache.frameDue();
    if (changed || pulse)
        repaint();
}

void PitchField::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> R (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f));
    const auto rc = themeMetrics.fieldCorner;

    g.setColour (palette.toolbarFill);
    g.fillRoundedRectangle (R, rc);

    const auto font = fontFor (readoutFontHeight(), false, 0.0f, 1);
    const auto digitCell = digitCellOf (font);
    g.setFont (font);
    juce::Path clip;
    clip.addRoundedRectangle (R, rc);
    // While dragging, the text follows the value being edited, without modulation on top.
    const auto v = grab != none ? baseValue : shownValue;

    const auto drawReadout = [&] (Grab part, juce::Colour zoneColour) {
        const auto zone = zoneBounds (part);
        const auto active = grab == part;
        const auto hovered = grab == none && hover == part;
        if (active || hovered)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (clip);
            g.setColour (zoneColour.withAlpha (active ? 0.22f : 0.08f));
            g.fillRect (zone);
        }
        const auto ink = active ? zoneColour : palette.text;
        g.setColour (ink);

        const auto text = readoutText (part, v).toUpperCase();
        const auto box = tabularWidth (sampleTextOf (part), font, digitCell);
        // Glyphs are laid from right to left, starting at the right edge of a box as wide as the
        // sample text and centred in the zone. The last characters therefore stay put when a sign
        // or digit appears on the left.
        auto right = zone.getCentreX() + box / 2.0f;
        for (auto i = text.length(); --i >= 0;)
        {
            const auto c = text[i];
            const auto glyph = juce::String::charToString (c);
            const auto cell = isDigitCell (c) ? digitCell : font.getStringWidthFloat (glyph);
            right -= cell;
            drawTextPicture (g, glyph, juce::Rectangle<float> (right - 2.0f, 0.0f, cell + 4.0f, h),
                             juce::Justification::centred, false, ink);
        }
    };

    if (fixed)
    {
        drawReadout (frequency, palette.modAccent);
    }
    else
    {
        drawReadout (semitones, palette.accent);
        drawReadout (cents, palette.itemText);
        drawReadout (fine, palette.modAccent);
        g.setColour (palette.outline);
        for (const auto x : { w / 3.0f, 2.0f * w / 3.0f })
            g.fillRect (x, 4.5f, 1.0f, std::max (0.0f, R.getBottom() - 4.0f - 4.5f));
    }

    // The drop highlight outranks the grabbed part, which outranks the colour for existing routes.
    const auto thick = grab != none || dropHighlight ? 1.6f : 1.0f;
    juce::Colour outline;
    if (dropHighlight)
        outline = sitsOnPanelSurface (*this, true) ? palette.standingAccent : palette.accent;
    else if (grab == fine || grab == frequency)
        outline = palette.modAccent;
    else if (grab == cents)
        outline = palette.itemText;
    else if (grab == semitones)
        outline = palette.accent;
    else
        outline = routed ? palette.accent : palette.outline;
    g.setColour (outline);
    // Insetting by half the thickness keeps the whole stroke inside R at either width.
    g.drawRoundedRectangle (R.reduced (thick / 2.0f), rc, thick);

    if (previewCache.isModulated (processor, destinationId))
    {
        paintPulseHighlight (g, R, sourceColour (sourceShownFor (destinationId, processor), false), rc, this);
    }
}
} // namespace vantorel
