#pragma once

#include "engine/voice/NoiseLayer.h"
#include "engine/voice/VoiceStretch.h"

// The noise layers of a group's voices side by side: each channel of each layer is one lane of
// a vector register, so the sample-after-sample recurrences of eight channels cost about one.
// A lane draws from its own generator in its own order and takes the span kernel's operations in
// the same order, so every channel gets the bits its span kernel gives it alone.

namespace vantorel
{
// One noise layer's stretch of a voice between its reads and its routing: the white values, the
// kernel's output for the audible samples (which waits in the queue until the group's layers
// have run) and the gains, then the samples routed.
struct NoiseStretch
{
    static constexpr int size = maxVoiceStretch;

    float white[2][size];
    float x[2][size];
    float left[size], right[size], gate[size];
    int audible[size];
    std::uint8_t hits[size];
    int slot = 0, count = 0;
    bool kernel = false; // x still waits for its gains
    bool wide = false;
    float width = 0.0f, widthGain = 0.0f;
};

// A voice's heard layers of the stretch, in layer order.
struct NoiseStretches
{
    NoiseStretch layers[3];
    int count = 0;
};

// One channel's span: `white` in, `out` and the generator as noiseSpanKernel leaves them.
struct NoiseLaneJob
{
    const float* white = nullptr;
    float* out = nullptr;
    NoiseGenerator* generator = nullptr;
    // A percussive type's hits (null for none): before each sample the generator's hit levels
    // restart (hits[i] != 0) or decay, as noiseHitKernel runs them.
    const std::uint8_t* hits = nullptr;
};

// Whether the type runs in lanes on this processor.
bool noiseTypeHasLanes (int type) noexcept;

// Every job of a type with lanes over `count` samples, eight lanes at a time. The jobs of a
// percussive type all have hits, those of the others none.
void runNoiseLanes (int type, const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept;

// The noise spans of a group's voices over one stretch, queued as the voices render their layers
// and run together: spans of one type and length in lanes, the rest by their layer's kernels.
class NoiseLaneQueue
{
public:
    static constexpr int maxSpans = 8 * 3;

    // The span of both channels of a layer (outRight null for the left alone), as
    // NoiseLayer::renderBoth or render (0, ...) would run it.
    void add (NoiseLayer& layer, const float* whiteLeft, const float* whiteRight, float* outLeft, float* outRight,
              int count, float sampleRate) noexcept;

    // The same with the hits of a percussive type's clock, as NoiseLayer::renderHits would run it.
    void addHits (NoiseLayer& layer, const float* whiteLeft, const float* whiteRight, const std::uint8_t* hits,
                  float* outLeft, float* outRight, int count, float sampleRate) noexcept;

    // Runs and forgets every queued span.
    void run() noexcept;

private:
    struct Span
    {
        NoiseLayer* layer;
        const float* white[2];
        float* out[2];
        const std::uint8_t* hits;
        int count;
        float sampleRate;
    };

    Span spans[maxSpans];
    int spanCount = 0;
};
} // namespace vantorel
