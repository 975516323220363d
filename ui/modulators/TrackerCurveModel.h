#pragma once

#include "ui/modulators/PointCurveModel.h"

namespace vantorel
{
// The transfer curve of key tracker 1..4: its custom shape, or the rising default line.
class TrackerCurveModel final : public PointCurveModel
{
public:
    TrackerCurveModel (VantorelProcessor& processor, juce::AudioProcessorValueTreeState& parameters, int tracker);

    CurvePoints points() const override;
    void setPoints (const CurvePoints& list) override;
    float phaseOffset() const override { return 0.0f; }
    bool isCyclic() const override { return false; }
    int gridColumns() const override { return isNoteSource() ? 10 : 8; }
    int gridRows() const override { return 8; }

    // Whether the tracker follows the note (its source choice 0, or the parameter missing).
    bool isNoteSource() const;

private:
    bool validTracker() const noexcept { return tracker >= 1 && tracker <= 4; }

    int tracker;
};
} // namespace vantorel
