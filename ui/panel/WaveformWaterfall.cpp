/*
 * Caches sampled wavetable rows and paints either the waterfall view or a single curve, with a
 * position strip along the bottom. onFrame reads the parameters and modulation offsets, compares
 * them with the shown values of earlier frames and repaints the regions a difference touches.
 * computeRows refills the cache and resets the path flag, while paintSingleCurve samples its shape
 * afresh from the shown values. The strip, display and curve areas all derive from cardBounds, so
 * a change there moves them together.
 */
#include "ui/panel/WaveformWaterfall.h"

#include "engine/modulation/ModIds.h"
#include "engine/wavetables/WavetableBank.h"
#include "processor/VantorelProcessor.h"
#include "ui/panel/Section.h"
#include "ui/panel/WaveShapes.h"
#include "ui/routing/RouteQueries.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/BandedFills.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/OutlinePaths.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/Theme.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
constexpr int waveCount = 73;
constexpr int morphTypeCount = 19;
constexpr float cardCorner = 4.0f;

// A null or empty id gives null, which readValue later turns into 0, so a display may omit
// parameters.
juce::RangedAudioParameter* parameterOf (juce::AudioProcessorValueTreeState& state, const char* id)
{
    return id != nullptr && *id != 0 ? state.getParameter (juce::String::fromUTF8 (id)) : nullptr;
}

// Returns -1 for an empty id, which modulatedValue treats as having no modulation.
int destinationIndexOf (const juce::String& destinationId)
{
    return destinationId.isEmpty() ? -1 : findModIdIndex (destinationId, modDestinationIds());
}

// Cuts 0..1 into equal slices: with 19 entries 0.5 gives 9, and 1.0 would give 19 but is held at
// 18.
int choiceOf (float v, int count) { return v < 0.0f ? 0 : std::min ((int) (std::min (v, 1.0f) * (float) count), count - 1); }

// round (v × (count - 1)) within 0..count - 1; 0 below two entries.
int nearestIndex (float v, int count)
{
    if (count < 2)
        return 0;
    // Unlike choiceOf this rounds to the nearest entry: 0.2 among 4 entries gives 1 here and 0
    // there.
    return std::clamp ((int) std::lround (v * (float) (count - 1)), 0, count - 1);
}
} // namespace

WaveformWaterfall::WaveformWaterfall (juce::AudioProcessorValueTreeState& state, const WaveformDisplaySpec& spec)
{
    waveParameter = parameterOf (state, spec.waveId);
    positionParameter = parameterOf (state, spec.positionId);
    phaseParameter = parameterOf (state, spec.phaseId);
    // Null when the state belongs to another kind of processor; the display then works from plain
    // parameter values.
    processor = dynamic_cast<VantorelProcessor*> (&state.processor);

    const auto positionId = juce::String::fromUTF8 (spec.positionId != nullptr ? spec.positionId : "");
    if (positionId.isNotEmpty())
        positionDestinationId = destinationIdFor (positionId);
    jitterParameter = parameterOf (state, spec.jitterId);
    positionDestinationIndex = destinationIndexOf (positionDestinationId);

    morphTypeParameter = parameterOf (state, spec.morphTypeId);
    morphAmountParameter = parameterOf (state, spec.morphAmountId);
    if (spec.morphAmountId != nullptr)
        morphAmountDestinationIndex = destinationIndexOf (destinationIdFor (juce::String::fromUTF8 (spec.morphAmountId)));

    // Only the position is recorded as owned, although the wave, phase, jitter and morph
    // parameters are read too.
    if (positionId.isNotEmpty())
        ownedIds.add (positionId);

    showingTest = [this] { return isShownOnScreen (*this); };
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    startAtFrameRate();
}

WaveformWaterfall::~WaveformWaterfall() { stopTimer(); }

juce::Rectangle<float> WaveformWaterfall::cardBounds() const
{
    return { 4.0f, 2.0f, (float) std::max (getWidth() - 8, 0), (float) std::max (getHeight() - 4, 0) };
}

// The strip takes the card's lowest 15 pixels. At height 100 the card runs from 2 to 98 and the
// strip from 83 to 98; a card lower than 15 is all strip, leaving the display no height.
juce::Rectangle<float> WaveformWaterfall::stripBounds() const
{
    const auto card = cardBounds();
    const auto s = std::min (card.getHeight(), 15.0f);
    return { 4.0f, card.getHeight() + 2.0f - s, card.getWidth(), s };
}

juce::Rectangle<float> WaveformWaterfall::displayBounds() const
{
    const auto card = cardBounds();
    return card.withHeight (card.getHeight() - stripBounds().getHeight());
}

float WaveformWaterfall::readValue (const juce::RangedAudioParameter* parameter) const
{
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

float WaveformWaterfall::modulatedValue (const juce::RangedAudioParameter* parameter, int destinationIndex) const
{
    auto offset = 0.0f;
    if (processor != nullptr && destinationIndex >= 0)
        offset = processor->getModulationMatrix().getDisplayValue (destinationIndex);
    // The offset is added to the normalised value, so the sum can leave 0..1 and has to be
    // clamped.
    return std::clamp (readValue (parameter) + offset, 0.0f, 1.0f);
}

void WaveformWaterfall::computeRows (int wave, float phase, int morphType, float morphAmount)
{
    const auto frames = WavetableBank::frameCount (wave);
    // Rows are capped at maxRows but slices are not, so positions can be told apart more finely
    // than the rows show.
    rowCount = std::clamp (frames, 1, maxRows);
    sliceCount = std::max (frames, 1);

    for (int i = 0; i < rowCount; ++i)
    {
        // Rows are spread evenly from the first to the last table position, even when there are
        // fewer rows than frames; a lone row is taken from the middle.
        const auto q = rowCount == 1 ? 0.5f : (float) i / (float) (rowCount - 1);
        for (int k = 0; k < rowPoints; ++k)
            rows[(size_t) i][(size_t) k] = waveShapeAt (wave, std::fmod (phase + (float) k / rowPoints, 1.0f), q,
                                                        morphType, morphAmount);
    }

    // Recording what the rows were made from lets onFrame detect the next change; paths built from
    // the old rows are marked stale.
    rowsValid = true;
    shownWave = wave;
    shownPhase = phase;
    shownMorphType = morphType;
    shownMorphAmount = morphAmount;
    pathsValid = false;
    ++rowComputations;
}

void WaveformWaterfall::onFrame()
{
    // The shown values stay untouched while hidden, so changes made meanwhile are found on the
    // first visible frame.
    if (!showingTest())
        return;

    bool whole = false, display = false, strip = false;

    const auto wave = choiceOf (readValue (waveParameter), waveCount);
    const auto position = modulatedValue (positionParameter, positionDestinationIndex);
    const auto phase = readValue (phaseParameter);
    const auto morphType = choiceOf (readValue (morphTypeParameter), morphTypeCount);
    // Steps of 1/128 keep slight modulation from recomputing the rows: 0.5 and 0.503 both become
    // 0.5.
    const auto morphAmount = std::round (modulatedValue (morphAmountParameter, morphAmountDestinationIndex) * 128.0f) / 128.0f;

    auto recompute = false;
    if (morphType != shownMorphType || morphAmount != shownMorphAmount)
    {
        if (singleCurve)
        {
            shownMorphType = morphType;
            shownMorphAmount = morphAmount;
            rowsValid = false;
            display = true;
        }
        else if (rowsValid)
        {
            // A moving morph recomputes on every second differing frame to halve the work. A
            // skipped frame leaves the shown values alone, so the difference is still there next
            // time and the final value is not lost.
            recompute = (++morphFrameCounter % 2) == 0;
        }
        else
        {
            recompute = true;
        }
    }

    if (!rowsValid || wave != shownWave || phase != shownPhase || recompute)
    {
        computeRows (wave, phase, morphType, morphAmount);
        whole = true;
    }

    // Must follow computeRows, which may have changed rowCount. The same holds for the jitter
    // radius, where 0.5 over 9 rows gives 4.
    const auto row = nearestIndex (position, rowCount);
    if (row != highlightRow)
    {
        highlightRow = row;
        whole = true;
    }

    const auto radius = jitterParameter != nullptr ? nearestIndex (readValue (jitterParameter), rowCount) : 0;
    if (radius != highlightRadius)
    {
        highlightRadius = radius;
        whole = true;
    }

    // The position's smallest visible step: a strip 213 wide leaves 200 pixels of travel, so
    // 0.005. The shown value moves only when this is exceeded, so slow drift adds up until it is
    // drawn.
    const auto onePixel = 1.0f / std::max (1.0f, stripBounds().getWidth() - 13.0f);
    if (std::abs (position - shownModulatedPosition) > onePixel)
    {
        shownModulatedPosition = position;
        strip = true;
    }
    modulatedPosition = position;

    // Uses the parameter without modulation. The slice is stored on any change, but redraws the
    // strip only during scrubbing or a label flash.
    const auto slice = nearestIndex (std::clamp (readValue (positionParameter), 0.0f, 1.0f), sliceCount);
    if (slice != shownSlice)
    {
        shownSlice = slice;
        strip = strip || scrubbing || labelFlashFrames > 0;
    }

    if (singleCurve)
    {
        // The single curve is drawn at the modulated position, so it is redrawn when that reaches
        // another slice.
        const auto modulatedSlice = nearestIndex (position, sliceCount);
        if (modulatedSlice != shownModulatedSlice)
        {
            shownModulatedSlice = modulatedSlice;
            display = true;
        }
    }

    // Redraws the strip once as the countdown reaches 0; the first test keeps it from going below.
    if (labelFlashFrames >= 1 && --labelFlashFrames == 0)
        strip = true;

    const auto sourceId = activeSourceId (processor);
    // Depth is that of the active source's route to the position, or 0 if the processor,
    // destination or source is absent.
    const auto depth = processor != nullptr && positionDestinationId.isNotEmpty() && sourceId.isNotEmpty()
                           ? processor->getRouteAmount (sourceId, positionDestinationId)
                           : 0.0f;
    if (sourceId != shownSourceId || std::abs (depth - shownDepth) > 1e-6f)
    {
        shownSourceId = sourceId;
        shownDepth = depth;
        strip = true;
    }

    // A full repaint already covers the partial areas below.
    if (whole)
    {
        repaint();
        return;
    }
    // The cast drops the fraction, and the 2 extra pixels make up for it.
    if (display)
        repaint (juce::Rectangle<int> (0, 0, getWidth(), (int) (displayBounds().getBottom() + 2.0f))
                     .getIntersection (getLocalBounds()));
    if (strip || (modulationPreview.isModulated (processor, positionDestinationId) && modulationPreview.frameDue()))
        repaint (stripBounds().getSmallestIntegerContainer().getIntersection (getLocalBounds()));
}

WaveformWaterfall::CurveGeometry WaveformWaterfall::curveGeometry() const
{
    const auto card = cardBounds();
    // For a component of 200 by 100, d is 85 and t is 57, giving a curve 172 wide from x 14,
    // centred at 42.5 with an amplitude of 22.8. The lower limits keep tiny sizes from going
    // negative.
    const auto d = std::max ((int) (card.getHeight() - stripBounds().getHeight() + 4.0f), 0);
    const auto m = std::max (card.getWidth() - 20.0f, 0.0f);
    const auto t = (float) std::max (std::max (d - 4, 0) - 24, 0);
    return { 14.0f, m, 14.0f + 0.5f * t, 0.4f * t };
}

void WaveformWaterfall::paint (juce::Graphics& g)
{
    const auto card = cardBounds();
    fillRoundedGradient (g,
                         gradientBetween (dimIfModuleOff (this, palette.displayShade), {4.0f, 2.0f},
                                          dimIfModuleOff (this, palette.displayDeep),
                                          {4.0f, (float)getHeight() - 2.0f}),
                         card, cardCorner);
    paintInsetShade (g, card);
    g.setColour (palette.outline);
    // The half-pixel inset puts the one-pixel line on whole pixels, so it stays sharp.
    drawRoundedOutline (
        g, {4.5f, 2.5f, std::max (card.getWidth() - 1.0f, 0.0f), std::max (card.getHeight() - 1.0f, 0.0f)},
        cardCorner, 1.0f);

    if (singleCurve)
        paintSingleCurve (g);
    else
        paintWaterfallView (g);
    paintStrip (g);

    // Painted last so that the highlight lies over the curve and strip.
    if (dropHover)
    {
        // The drop-target highlight: a faint accent fill and a 1-pixel accent outline.
        const auto accent = accentFor (this);
        const auto area = getLocalBounds().toFloat();
        g.setColour (accent.withAlpha ((juce::uint8) 0x2e));
        g.fillRoundedRectangle (area, 5.0f);
        g.setColour (accent);
        g.drawRoundedRectangle (area.reduced (1.0f), 5.0f, 1.0f);
    }
}

void WaveformWaterfall::paintSingleCurve (juce::Graphics& g)
{
    if (shownWave < 0)
        return;

    const auto geometry = curveGeometry();
    // Four points per pixel, within 256 to 2048: a width of 172 gives 688.
    const auto n = std::clamp (4 * (int) std::ceil (std::max (geometry.width, 1.0f)), 256, 2048);
    juce::Path curve;
    for (int i = 0; i <= n; ++i)
    {
        // The remainder gives the last point the first one's phase, so the curve ends at the
        // height where it began.
        const auto phase = std::fmod ((float) (i % n) / (float) n + shownPhase, 1.0f);
        const auto v = waveShapeAt (shownWave, phase, modulatedPosition, shownMorphType, std::max (shownMorphAmount, 0.0f));
        const juce::Point<float> point (geometry.left + (float) i * geometry.width / (float) n,
                                        geometry.centre - v * geometry.amplitude);
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    const auto accent = accentFor (this);
    // The fill uses a copy closed along the centre line; the original stays open so that the
    // stroke does not draw that line.
    auto area = curve;
    area.lineTo (geometry.left + geometry.width, geometry.centre);
    area.lineTo (geometry.left, geometry.centre);
    area.closeSubPath();
    g.setColour (accent.withAlpha (0.1f));
    g.fillPath (area);

    g.setColour (accent);
    g.strokePath (curve, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace vantorel
