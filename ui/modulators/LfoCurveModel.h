#pragma once

#include "ui/modulators/PointCurveModel.h"

namespace vantorel
{
// The parameters of LFO n that its page reads every frame, looked up once (null when missing).
struct LfoParameters
{
    LfoParameters (juce::AudioProcessorValueTreeState& state, int lfo);

    juce::RangedAudioParameter *wave, *trigger, *direction, *phase, *smooth, *amount, *unipolar, *rate, *sync,
        *delay, *rise, *riseSync, *grid, *gridDown;
};

// The shape of LFO 1..6: its custom shape, or the points of its chosen built-in shape while it
// has none. The first edit of a built-in shape stores the edited copy as the custom shape.
class LfoCurveModel final : public PointCurveModel
{
public:
    LfoCurveModel (VantorelProcessor& processor, juce::AudioProcessorValueTreeState& parameters, int lfo);

    // Set by the page when a built-in shape is picked from its mode column; read and cleared
    // by the page's watcher of the "-wave" parameter.
    bool shapePicked = false;

    CurvePoints points() const override;
    void setPoints (const CurvePoints& list) override;
    float phaseOffset() const override;
    bool isCyclic() const override { return true; }
    int gridColumns() const override;
    int gridRows() const override;

    const LfoParameters& lfoParameters() const noexcept { return lfoParams; }

private:
    bool validLfo() const noexcept { return lfo >= 1 && lfo <= 6; }

    int lfo;
    LfoParameters lfoParams;
};

// The sync, rate and polarity that come with a rhythmic built-in shape (32..71); nothing for
// the others. Written without comparing with the current values.
void applyShapePreset (juce::AudioProcessorValueTreeState& parameters, int lfo, int shape);
} // namespace vantorel
