/*
 * Supplies the curve editor with an LFO's points and applies the settings that belong to a
 * rhythmic built-in shape. Reading prefers the stored custom shape and falls back to the shape
 * chosen by the wave parameter; writing goes to the custom store, so after an edit the wave
 * parameter no longer decides what is shown.
 */
#include "ui/modulators/LfoCurveModel.h"

#include "engine/core/EnvelopeTimes.h"
#include "engine/wavetables/LfoShapeLibrary.h"
#include "processor/VantorelProcessor.h"
#include "ui/toolkit/GridDivisions.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
LfoParameters::LfoParameters (juce::AudioProcessorValueTreeState& state, int lfo)
{
    const auto prefix = "lfo" + juce::String (lfo);
    const auto find = [&] (const char* suffix) { return state.getParameter (prefix + suffix); };
    wave = find ("-wave");
    trigger = find ("-trigger");
    direction = find ("-direction");
    phase = find ("-phase");
    smooth = find ("-smooth");
    amount = find ("-amount");
    unipolar = find ("-unipolar");
    rate = find ("-rate");
    sync = find ("-sync");
    delay = find ("-delay");
    rise = find ("-rise");
    riseSync = find ("-rise-sync");
    grid = find ("-grid");
    gridDown = find ("-grid-down");
}

LfoCurveModel::LfoCurveModel (VantorelProcessor& p, juce::AudioProcessorValueTreeState& state, int number)
    : PointCurveModel (p, state), lfo (number), lfoParams (state, number)
{
}

CurvePoints LfoCurveModel::points() const
{
    if (validLfo())
    {
        // The store counts from 0 while LFO numbers start at 1. An empty list means there is no
        // custom shape.
        auto custom = processor.getCurveShapes().getLfoShape (lfo - 1);
        if (! custom.empty())
            return custom;
    }

    const auto v = parameterValue (lfoParams.wave, 0.0f);
    // 72 equal steps: 0.5 gives shape 36, and 1.0 is held at the last shape.
    const auto index = v < 0.0f ? 0 : std::min (lfoshapes::numShapes - 1, (int) std::floor (72.0f * v));
    return lfoshapes::shape (index);
}

void LfoCurveModel::setPoints (const CurvePoints& list)
{
    if (validLfo())
        processor.getCurveShapes().setLfoShape (lfo - 1, clampedForStore (list));
}

float LfoCurveModel::phaseOffset() const
{
    return std::clamp (parameterValue (lfoParams.phase, 0.0f), 0.0f, 1.0f);
}

int LfoCurveModel::gridColumns() const
{
    return gridDivisions (lfoParams.grid);
}

int LfoCurveModel::gridRows() const
{
    return gridDivisions (lfoParams.gridDown);
}

void applyShapePreset (juce::AudioProcessorValueTreeState& parameters, int lfo, int shape)
{
    if (shape < lfoshapes::numFormulaShapes || shape >= lfoshapes::numShapes)
        return;

    // The preset table starts at the first rhythmic shape, so shape 40 reads entry 8 when 32
    // formula shapes precede it.
    const auto& preset = lfoshapes::presetShapes[shape - lfoshapes::numFormulaShapes];
    const auto prefix = "lfo" + juce::String (lfo);
    const auto set = [&] (const char* suffix, float value)
    {
        if (auto* parameter = parameters.getParameter (prefix + suffix))
            parameter->setValueNotifyingHost (value);
    };

    set ("-sync", 1.0f);
    for (int row = 0; row < numSyncDivisions; ++row)
        if (juce::String (syncDivisions[row].name) == preset.syncLength)
        {
            // The middle of the row's step, so rounding cannot tip the value into a neighbour. If
            // no name matches, the rate stays as it was.
            set ("-rate", ((float) row + 0.5f) / (float) numSyncDivisions);
            break;
        }
    set ("-unipolar", preset.unipolar != 0 ? 1.0f : 0.0f);
}
} // namespace vantorel
