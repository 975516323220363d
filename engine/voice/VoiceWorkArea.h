#pragma once

#include "engine/core/EngineState.h"
#include "engine/core/VoiceEngineInputs.h"
#include "engine/modulation/RoutePlan.h"
#include "engine/voice/NoiseLanes.h"
#include "engine/voice/VoiceBlockValues.h"
#include "engine/voice/VoiceModulation.h"
#include "engine/voice/VoiceStretch.h"
#include "engine/voice/WavetableOscillator.h"

#include <cstdint>

// The per-stretch work arrays a voice renders in, and its signal routing for a render call.

namespace vantorel
{
// The lanes a voice writes beside its serial output, in the order of their buffers.
enum VoiceLane
{
    voiceLaneBusA = 0, voiceLaneBusB, voiceLaneMaster, voiceLaneDirect,
    numVoiceLanes
};

// A voice's signal routing along the active route plan for the stretches of one render call,
// set up at its first stretch (VoiceRouting.cpp). It lives in the work area: nothing of it
// outlasts the call, so the voices that take turns in an area share it.
struct VoiceRouting
{
    struct StretchValue
    {
        const float* values = nullptr;
        int step = 0; // 0: one value for the whole stretch

        float at (int n) const noexcept { return values[n * step]; }
    };

    struct SourceRouting
    {
        int filterRoutes[3]{}; // routes from the source's module to each filter
        bool toSerial = false, toMaster = false, toDirect = false;
        StretchValue send[3], dry, busA, busB;
        float constants[6]{};
    };

    struct FilterRouting
    {
        bool on = false;
        StretchValue feedback, mix, busA, busB;
        float constants[4]{};
        std::int32_t targets[maxGraphRoutes]{}; // modules fed by the filter, in route order
        int targetCount = 0;
    };

    struct FeedbackRoute
    {
        int from = 0, to = 0; // back edge: filters; return: the return buffer
        float amount = 0.0f;
    };

    // What the plan alone decides, kept with the plan (address and revision) it was taken from:
    // the routes out of each source, and below, the filters' targets, feedback and order.
    struct SourceRoutes
    {
        int filterRoutes[3]{};
        bool toSerial = false, toMaster = false, toDirect = false;
    };
    const RoutePlan* plan = nullptr;
    std::uint32_t planRevision = 0;
    SourceRoutes planSourceRoutes[numSignalSources];

    SourceRouting sourceRouting[numSignalSources];
    bool sourceReady[numSignalSources]{}; // prepared (else neutral: the source renders nothing)
    FilterRouting filterRouting[3];
    FeedbackRoute backEdges[maxGraphRoutes];
    int backEdgeCount = 0;
    FeedbackRoute returnRoutes[maxGraphRoutes];
    int returnRouteCount = 0;
    int filterOrder[3]{};
    int filterOrderCount = 0;

    // The voices without routes of their own read alike in a render call, so a steady routing
    // prepared here serves the next such voice for the same stretch: the block share's fill it
    // was prepared in (0: none), the stretch, and the node values it took.
    std::uint64_t preparedFill = 0;
    int preparedStart = 0, preparedLength = 0;
    float nodeConstants[3][5]{};
};

// The per-stretch work arrays of a voice. A synthesiser renders its voices one after another,
// so they can all share one, which keeps it in cache. The rows of chunkSize floats come first,
// each on whole cache lines (the vector loops then never load across two), then the envelope
// rows and the small fields.
struct alignas (64) VoiceWorkArea
{
    static constexpr int chunkSize = maxVoiceStretch;

    float lfo[numVoiceLfos][chunkSize]{};
    float age[chunkSize]{};
    float glide[chunkSize]{};
    float pitchDeviation[chunkSize]{}; // octaves of per-sample "pitch" modulation
    float spareZeros[chunkSize]{};     // the pre-filters' spare chain: always zero
    float pitchFactor[3][chunkSize]{};
    float level[3][chunkSize]{};
    float position[3][chunkSize]{};
    float morphAmount[3][chunkSize]{};
    float morphRate[3][chunkSize]{};
    float morphWidth[3][chunkSize]{};
    float xmodDepth[3][chunkSize]{};
    float left[3][chunkSize]{};
    float right[3][chunkSize]{};
    float laneLeft[chunkSize]{}, laneRight[chunkSize]{}; // the serial lane
    // The first filter's stretch in the order, in place: its input, then its output.
    float filterOut[2][chunkSize]{};
    // The signal graph's per-sample sums: filter inputs and the lanes beside the serial one.
    float filterIn[3][2][chunkSize]{};
    float serialDirect[2][chunkSize]{}, serialFromFilters[2][chunkSize]{};
    float lanes[numVoiceLanes][2][chunkSize]{};
    // Send values of the stretch where they move (filter sends 1-3, dry share, bus A, bus B).
    float sourceSends[numSignalSources][6][chunkSize]{};
    float filterValues[3][4][chunkSize]{}; // feedback factor, mix, bus A send, bus B send
    float nodeValues[3][5][chunkSize]{};   // amount, cutoff, env amount, velocity amount, resonance
    float values[chunkSize]{};
    float offsets[chunkSize]{};
    float scratch[4][chunkSize]{};

    float envelope[numVoiceEnvelopeSources]
                  [chunkSize + 1]{}; // [0]: before the stretch; [n + 1]: after sample n
    SyncRecord sync[chunkSize]{};

    int start = 0; // host-buffer position of sample 0
    int length = 0;
    bool pitchDeviates = false;
    // How many leading entries of glide hold 1 and of pitchDeviation hold 0, as the last
    // writer left them (the voices share this area).
    int glideOnes = 0, deviationZeros = 0;
    // How many entries of each envelope row from [1] on hold envelopeRowLevel (bit for bit), as
    // the last writer left them: a parked envelope often finds its row filled already.
    int envelopeRowHeld[numVoiceEnvelopeSources]{};
    float envelopeRowLevel[numVoiceEnvelopeSources]{};
    // Likewise for the oscillators' level rows, from [0] on.
    int levelRowHeld[3]{};
    float levelRowValue[3]{};
    bool laneTouched[numVoiceLanes]{};
    bool filterInTouched[3]{};
    bool serialDirectTouched = false, serialFromFiltersTouched = false;
    // Sums an earlier stretch wrote and clearStretchSums left: the steady routing may overwrite
    // them whole instead, settleStretchSums clears the rest before any other stage adds to them.
    bool laneOwed[numVoiceLanes]{};
    bool filterInOwed[3]{};
    bool serialDirectOwed = false;
    bool sumsOwed = false;

    VoiceRouting routing;
    NoiseStretches noise;
    // The block set-up's values of a voice with routes of its own (beginRender only).
    VoiceBlockValues blockValues;
};

// The row of pitch factors that a stretch's oscillators without pitch of their own share (one of
// the work area's pitchFactor rows, made by the first one that needs it).
struct SharedPitch
{
    const float* factors = nullptr;
    bool ones = false; // every factor is 1
};
} // namespace vantorel
