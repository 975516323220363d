#include "engine/voice/SteadySourceRoutes.h"
#include "engine/voice/VoiceStretch.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// The one-pass routing of steady sources alone: a group of voices' jobs routed side by side over
// a full stretch, every source pre-filtered, each job's sources into one sum that starts from
// zeros (as the matched patch feeds filter 1). Inputs are laid out as a voice's work area holds
// its oscillators. Stereo jobs have different channels; twin ones the same bits in both
// channels and the same pan and mix gains (mono oscillators panned to the middle).

namespace
{
using namespace vantorel;

struct RouteGroup
{
    std::vector<float> in, out;
    std::vector<SteadyRouteJob> jobs;
    std::vector<SteadyRouteJob*> pointers;

    RouteGroup (int count, int sources, bool stereo)
        : in ((size_t)(count * 2 * maxSteadyRouteSources * maxVoiceStretch)),
          out ((size_t)(count * 2 * maxVoiceStretch)), jobs ((size_t)count)
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> x (-1.0f, 1.0f);
        for (auto& v : in)
            v = x (random);
        for (int k = 0; k < count; ++k)
        {
            float* area = in.data() + (size_t)k * 2 * maxSteadyRouteSources * maxVoiceStretch;
            auto& job = jobs[(size_t)k];
            job.sourceCount = sources;
            job.sumCount = 1;
            for (int j = 0; j < sources; ++j)
            {
                auto& s = job.sources[j];
                s.in[0] = area + j * maxVoiceStretch;
                s.in[1] = stereo ? area + (maxSteadyRouteSources + j) * maxVoiceStretch : s.in[0];
                s.alike = !stereo;
                s.filtered = true;
                s.coefficient = 0.2f + 0.1f * (float)j;
                s.mix = 1.0f;
                s.pan[0] = 1.0f;
                s.pan[1] = stereo ? 0.8f : 1.0f;
                s.gain[0] = s.gain[1] = 0.7f;
            }
            auto& sum = job.sums[0];
            sum = SteadyRouteSum{};
            sum.out[0] = out.data() + (size_t)k * 2 * maxVoiceStretch;
            sum.out[1] = sum.out[0] + maxVoiceStretch;
            sum.zero = true;
            for (int j = 0; j < sources; ++j)
            {
                sum.scale[j] = 0.5f;
                sum.repeats[j] = 1;
            }
            pointers.push_back (&job);
        }
    }
};

// Arguments: jobs, sources, stereo (1) or twin (0).
void routeSourcesSideBySide (benchmark::State& state)
{
    if (!steadySourceRoutesAvailable())
    {
        state.SkipWithError ("this processor routes stage by stage only");
        return;
    }
    const int count = (int)state.range (0);
    RouteGroup group (count, (int)state.range (1), state.range (2) != 0);
    for (auto _ : state)
    {
        for (auto& job : group.jobs)
            job.pending = true;
        routeSteadySourcesTogether (group.pointers.data(), count, maxVoiceStretch);
        benchmark::DoNotOptimize (group.out.data());
    }
    state.counters["voice_stretches"] =
        benchmark::Counter ((double)state.iterations() * count, benchmark::Counter::kIsRate);
}
BENCHMARK (routeSourcesSideBySide)
    ->ArgsProduct ({{4, 8, 64}, {2, 3}, {0, 1}})
    ->ArgNames ({"jobs", "sources", "stereo"});
} // namespace
