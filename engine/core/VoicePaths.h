#pragma once

#include <cstdint>

// Which of the voice engine's equivalent render paths one processor takes, and how often the
// faster ones ran. Every path gives the same samples; the plain ones are the references the
// equivalence tests and benchmarks render against. Both records belong to one processor (or one
// test rig): nothing here is shared between instances, and a test that turns a path off cannot
// leave it off for anyone else.

namespace vantorel
{
struct VoicePaths
{
    bool groups = true;           // voices render in groups sharing vector lanes (where AVX2 exists)
    bool wideReads = true;        // the AVX2 slot reads and stretch loops (where AVX2 exists)
    bool steadyRoutes = true;     // steady sources routed in one pass (needs the wide reads)
    bool routesSideBySide = true; // several voices' steady routes in one pass
    bool pitchedReads = true;     // per-sample pitch through the slot-read path
    bool blockReuse = true;       // the block set-up reuses what repeats between voices and blocks
    bool heldReads = true;        // held modulation destinations read once per call
};

// Plain counts on the audio thread of the processor that owns them; read them between renders.
struct VoicePathCounts
{
    std::uint64_t laneSamples = 0;       // voice-samples the filter lanes ran
    std::uint64_t monoLaneSamples = 0;   // of those, members that ran both channels in one lane
    std::uint64_t laneOutputSamples = 0; // samples the lanes wrote straight into the outputs
    std::uint64_t routedSources = 0;     // source-stretches routed in one pass
    std::uint64_t sideBySideRoutes = 0;  // steady routing jobs that ran beside others
    std::uint64_t monoRoutes = 0;        // jobs that ran one pre-filter per source
    std::uint64_t twinRoutes = 0;        // of those, jobs with one gained row per source
};
} // namespace vantorel
