/*
 * Reads and writes one tracker's curve in the processor's shape store, which counts from 0 while
 * trackers count from 1. With an invalid number, reading gives the default line and writing does
 * nothing.
 */
#include "ui/modulators/TrackerCurveModel.h"

#include "processor/VantorelProcessor.h"

#include <cmath>

namespace vantorel
{
TrackerCurveModel::TrackerCurveModel (VantorelProcessor& p, juce::AudioProcessorValueTreeState& state, int number)
    : PointCurveModel (p, state), tracker (number)
{
}

CurvePoints TrackerCurveModel::points() const
{
    if (validTracker())
    {
        auto custom = processor.getCurveShapes().getTrackerShape (tracker - 1);
        if (! custom.empty())
            return custom;
    }
    return { CurvePoint { 0.0f, 0.0f, 0.0f, -1 }, CurvePoint { 1.0f, 1.0f, 0.0f, -1 } };
}

void TrackerCurveModel::setPoints (const CurvePoints& list)
{
    if (validTracker())
        processor.getCurveShapes().setTrackerShape (tracker - 1, clampedForStore (list));
}

bool TrackerCurveModel::isNoteSource() const
{
    const auto v = readParameter (parameters, "track" + juce::String (tracker) + "-source", -1.0f);
    // Choice 0 covers values below a fifth: 0.1 gives floor(0.5) = 0, but 0.3 gives 1.
    return v < 0.0f || (int) std::floor (5.0f * v) == 0;
}
} // namespace vantorel
