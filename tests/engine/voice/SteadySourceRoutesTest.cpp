#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/SteadySourceRoutes.h"
#include "engine/voice/VoiceStretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// Jobs routed side by side against the same jobs routed one by one: the same sums, peaks and
// pre-filter states to the bit, over every shape that runs side by side (one to three sources,
// full mix or not), two to five jobs (a group of four and one more), stretch lengths off the
// eights and across the side-by-side tile, and jobs of other shapes among them; inputs laid out
// as in a voice or not.

namespace
{
using namespace vantorel;

struct JobCase
{
    int jobs, sources, length;
    bool fullMix;
};

// Buffers of one job: sources' channels and its sums' channels, each a stretch long.
struct JobData
{
    std::vector<float> in, out;
    SteadyRouteJob job;
};

// Laid: the inputs as a voice's work area holds its oscillators (every left row, then every
// right row), which the side-by-side pass reads from one pointer; otherwise interleaved.
void fillJob (JobData& d, int sources, bool fullMix, int shape, bool laid, std::mt19937& random)
{
    std::uniform_real_distribution<float> x (-1.0f, 1.0f);
    d.in.assign ((size_t)(2 * (laid ? maxSteadyRouteSources : sources) * maxVoiceStretch), 0.0f);
    d.out.assign ((size_t)(2 * maxSteadyRouteSums * maxVoiceStretch), 0.0f);
    for (auto& v : d.in)
        v = x (random);
    for (auto& v : d.out)
        v = x (random);
    auto& job = d.job;
    job = SteadyRouteJob{};
    job.pending = true;
    job.sourceCount = sources;
    for (int j = 0; j < sources; ++j)
    {
        auto& s = job.sources[j];
        s.in[0] = d.in.data() + (laid ? j : 2 * j) * maxVoiceStretch;
        s.in[1] = d.in.data() + (laid ? maxSteadyRouteSources + j : 2 * j + 1) * maxVoiceStretch;
        // shape 1: one source without the pre-filter, which does not run side by side.
        s.filtered = !(shape == 1 && j == sources - 1);
        s.coefficient = 0.2f + 0.25f * (float)j + 0.01f * x (random);
        s.mix = fullMix ? 1.0f : 0.3f + 0.2f * (float)j;
        s.state[0] = 0.3f * x (random);
        s.state[1] = 0.3f * x (random);
        s.pan[0] = 0.9f + 0.1f * x (random);
        s.pan[1] = 0.8f + 0.1f * x (random);
        s.gain[0] = (j == 1 ? -0.7f : 0.93f) + 0.01f * x (random);
        s.gain[1] = 0.85f + 0.01f * x (random);
        s.peak = 0.1f * (float)j;
    }
    // One sum fed once by each source, known zero or not; shape 2: two sums.
    job.sumCount = shape == 2 ? 2 : 1;
    for (int k = 0; k < job.sumCount; ++k)
    {
        auto& sum = job.sums[k];
        sum = SteadyRouteSum{};
        sum.out[0] = d.out.data() + (2 * k) * maxVoiceStretch;
        sum.out[1] = d.out.data() + (2 * k + 1) * maxVoiceStretch;
        sum.zero = (random() & 1) != 0;
        if (sum.zero)
        {
            std::fill (sum.out[0], sum.out[0] + maxVoiceStretch, 0.0f);
            std::fill (sum.out[1], sum.out[1] + maxVoiceStretch, 0.0f);
        }
        for (int j = 0; j < sources; ++j)
        {
            sum.scale[j] = 0.5f + 0.2f * (float)j + 0.1f * (float)k;
            sum.repeats[j] = 1;
        }
    }
}

// The job's results: its sums, then each source's peak and states.
std::vector<float> results (const JobData& d)
{
    std::vector<float> r = d.out;
    for (int j = 0; j < d.job.sourceCount; ++j)
    {
        const auto& s = d.job.sources[j];
        r.insert (r.end(), {s.peak, s.state[0], s.state[1]});
    }
    return r;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

TEST (SteadySourceRoutes, JobsSideBySideRouteAsOneByOne)
{
    if (!steadySourceRoutesOn())
        GTEST_SKIP() << "this processor routes stage by stage only";

    const JobCase cases[] = {
        {2, 3, 256, true}, {4, 3, 256, true}, {3, 3, 200, false}, {5, 3, 65, true},   {4, 2, 256, false},
        {2, 2, 13, true},  {4, 1, 256, true}, {3, 1, 71, false},  {4, 3, 7, true},    {2, 1, 1, false},
        {4, 2, 129, true}, {4, 3, 64, false}, {6, 2, 192, true},  {4, 3, 255, false},
    };
    for (const auto& c : cases)
        for (const bool laid : {false, true})
            for (const bool mixed : {false, true}) // with jobs of other shapes among them
            {
                std::mt19937 random ((unsigned)(c.jobs * 1000 + c.sources * 100 + c.length + (mixed ? 7 : 0) +
                                                (laid ? 13 : 0)));
                const int total = c.jobs + (mixed ? 2 : 0);
                std::vector<JobData> together ((size_t)total), alone ((size_t)total);
                for (int k = 0; k < total; ++k)
                    fillJob (together[(size_t)k], c.sources, c.fullMix,
                             mixed && k >= c.jobs ? 1 + k - c.jobs : 0, laid, random);
                for (int k = 0; k < total; ++k)
                {
                    // A copy over buffers of its own.
                    alone[(size_t)k] = together[(size_t)k];
                    auto& job = alone[(size_t)k].job;
                    const auto& original = together[(size_t)k];
                    auto& copy = alone[(size_t)k];
                    for (int j = 0; j < job.sourceCount; ++j)
                        for (int ch = 0; ch < 2; ++ch)
                            job.sources[j].in[ch] =
                                copy.in.data() + (job.sources[j].in[ch] - original.in.data());
                    for (int s = 0; s < job.sumCount; ++s)
                        for (int ch = 0; ch < 2; ++ch)
                            job.sums[s].out[ch] =
                                copy.out.data() + (job.sums[s].out[ch] - original.out.data());
                }

                // An odd one among the alike ones.
                std::vector<SteadyRouteJob*> jobs;
                for (int k = 0; k < total; ++k)
                    jobs.push_back (&together[(size_t)k].job);
                if (mixed)
                    std::swap (jobs[1], jobs[(size_t)c.jobs]);

                const auto before = steadyRoutesSideBySideRun();
                routeSteadySourcesTogether (jobs.data(), (int)jobs.size(), c.length);
                const auto sideBySide = steadyRoutesSideBySideRun() - before;

                setSteadyRoutesSideBySide (false);
                for (auto& d : alone)
                {
                    SteadyRouteJob* one = &d.job;
                    routeSteadySourcesTogether (&one, 1, c.length);
                }
                setSteadyRoutesSideBySide (true);

                for (int k = 0; k < total; ++k)
                {
                    EXPECT_FALSE (together[(size_t)k].job.pending);
                    EXPECT_TRUE (sameBits (results (together[(size_t)k]), results (alone[(size_t)k])))
                        << c.jobs << " jobs of " << c.sources << " sources, length " << c.length
                        << (mixed ? ", mixed" : "") << (laid ? ", laid" : "") << ": job " << k;
                }
                EXPECT_EQ (sideBySide, (std::uint64_t) (c.jobs % 4 == 1 ? c.jobs - 1 : c.jobs))
                    << c.jobs << " jobs of " << c.sources << " sources";
            }
}
} // namespace
