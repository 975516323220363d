#pragma once

#include "engine/core/Envelope.h"
#include "ui/modulators/CurveModel.h"

class VantorelProcessor;

namespace vantorel
{
// The curve of one of the 18 envelopes: six stage anchors (start, ends of delay, attack, hold,
// decay at the sustain level, release) and the free nodes inside the stages, shown in a time
// window that starts at the end of the delay and eases toward its target once a frame.
class EnvelopeCurveModel final : public CurveModel
{
public:
    EnvelopeCurveModel (VantorelProcessor& processor, juce::AudioProcessorValueTreeState& parameters, int row);

    CurvePoints points() const override;
    void setPoints (const CurvePoints& list) override;
    float phaseOffset() const override { return 0.0f; }
    bool isCyclic() const override { return false; }
    int gridColumns() const override;
    int gridRows() const override;
    bool canMoveX (int node) const override;
    bool canInsertAt (const CurvePoints& list, float x) const override;
    bool canDelete (int node) const override { return anchorRole (node) < 0 && node >= 0; }
    bool canMoveY (int node) const override;
    float maxCurve (int node) const override { return anchorRole (node) < 0 ? 3.0f : 1.0f; }
    bool hasCurveHandle (int node) const override;
    void moveNode (CurvePoints& list, int node, CurvePoint target, bool snap, int columns, int rows) override;
    juce::String formatX (float x) const override;
    bool parseX (const juce::String& text, float& x) override;
    float stepX (float x, int steps) const override;
    void reset() override;
    bool canZoom() const override { return true; }
    bool isDefaultView() const override;
    void resetView() override;
    bool followLength() override;
    bool animateView (double elapsedMs, bool immediate) override;
    bool zoomAt (float factor, float anchorX) override;
    void scrollBy (float dx) override;
    std::uint64_t viewKey() const override;

    // Role 0..5 of a stage anchor, -1 for a free node (or an index outside the curve).
    int anchorRole (int node) const;
    float xToSeconds (float x) const;
    float secondsToX (float seconds) const;
    float shownSpan() const;
    float shownStart() const;
    float scrollLength() const;
    bool scrollTo (float start);
    EnvelopeStages readStages() const;
    // The stages with the published modulation of the attack, decay and release times, and the
    // curve they give, in the view of the unmodulated curve.
    EnvelopeStages readModulatedStages() const;
    CurvePoints modulatedPoints() const;
    bool isModulated() const;
    bool isSynced() const;
    float gridStepSeconds() const;
    // The envelope's mode parameter (0..1), -1 when it has none.
    float modeValue() const;

private:
    struct View
    {
        float start, span;
    };

    bool validRow() const noexcept { return envelope >= 0 && envelope < 18; }
    juce::String id (const char* suffix) const;
    EnvelopeCurve buildCurve (const EnvelopeStages& stages) const;
    CurvePoints engineNodes() const;
    CurvePoints viewPoints (const EnvelopeStages& stages) const;
    float timeOffset (int stage) const; // 0 attack, 1 decay, 2 release
    View viewInUse (const EnvelopeStages& stages) const;
    static float total (const EnvelopeStages& s) { return s.attack + s.hold + s.decay + s.release; }
    static float fullSpan (const EnvelopeStages& s) { return std::max (0.001f, 1.1f * total (s)); }
    double bpm() const;

    VantorelProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    int envelope;

    // Looked up once: the view reads the stages several times a frame.
    struct Parameters
    {
        juce::RangedAudioParameter *delay = nullptr, *attack = nullptr, *hold = nullptr, *decay = nullptr,
                                   *release = nullptr, *sustain = nullptr, *curveAttack = nullptr,
                                   *curveDecay = nullptr, *curveRelease = nullptr, *sync = nullptr, *mode = nullptr,
                                   *grid = nullptr, *gridDown = nullptr;
        int timeDestinations[3] = { -1, -1, -1 }; // attack, decay, release
    } params;

    float targetStart = 0.0f;
    float targetSpan = 0.0f;
    float lastTotal = -1.0f;
    bool userZoomed = false;
    float shownStartValue = 0.0f;
    float shownSpanValue = -1.0f;
};
} // namespace vantorel
