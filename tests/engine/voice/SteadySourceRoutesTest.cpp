#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/SteadySourceRoutes.h"
#include "engine/voice/VoiceStretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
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

// A copy whose job points into the copy's own buffers, as the original's points into its.
JobData copyOf (const JobData& original)
{
    JobData copy = original;
    auto& job = copy.job;
    for (int j = 0; j < job.sourceCount; ++j)
        for (int ch = 0; ch < 2; ++ch)
            job.sources[j].in[ch] = copy.in.data() + (job.sources[j].in[ch] - original.in.data());
    for (int s = 0; s < job.sumCount; ++s)
        for (int ch = 0; ch < 2; ++ch)
            job.sums[s].out[ch] = copy.out.data() + (job.sums[s].out[ch] - original.out.data());
    return copy;
}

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
    if (!steadySourceRoutesAvailable())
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
                    alone[(size_t)k] = copyOf (together[(size_t)k]);

                // An odd one among the alike ones.
                std::vector<SteadyRouteJob*> jobs;
                for (int k = 0; k < total; ++k)
                    jobs.push_back (&together[(size_t)k].job);
                if (mixed)
                    std::swap (jobs[1], jobs[(size_t)c.jobs]);

                VoicePathCounts counts;
                routeSteadySourcesTogether (jobs.data(), (int)jobs.size(), c.length, true, &counts);
                const auto sideBySide = counts.sideBySideRoutes;

                for (auto& d : alone)
                {
                    SteadyRouteJob* one = &d.job;
                    routeSteadySourcesTogether (&one, 1, c.length, false);
                }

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

// A job routed sample by sample as the separate stages route it: each source's pre-filter, pan,
// gain and peak, then each sum gets the sources' shares in their order.
void routePlainly (SteadyRouteJob& job, int length)
{
    for (int n = 0; n < length; ++n)
    {
        float g[maxSteadyRouteSources][2];
        for (int j = 0; j < job.sourceCount; ++j)
        {
            auto& s = job.sources[j];
            for (int c = 0; c < 2; ++c)
            {
                float y = s.in[c][n];
                if (s.filtered)
                {
                    const float l = y;
                    s.state[c] += (l - s.state[c]) * s.coefficient;
                    y = l + (s.state[c] - l) * s.mix;
                }
                g[j][c] = y * s.pan[c] * s.gain[c];
                s.peak = std::max (s.peak, std::abs (g[j][c]));
            }
        }
        for (int k = 0; k < job.sumCount; ++k)
            for (int c = 0; c < 2; ++c)
            {
                const auto& sum = job.sums[k];
                float acc = sum.out[c][n];
                for (int j = 0; j < job.sourceCount; ++j)
                    for (int repeat = 0; repeat < sum.repeats[j]; ++repeat)
                        acc += g[j][c] * sum.scale[j];
                sum.out[c][n] = acc;
            }
    }
}

// How a job's channels are made alike, or almost: its sources' right inputs and states copied
// from the left ones, then one of them changed.
enum class Channels
{
    alike,
    rightIsLeft,        // one row read for both
    apartBeyondStretch, // alike over the stretch
    sameNan,
    sampleOneBit,
    tailSampleOneBit,
    sampleSignOfZero,
    nanPayload,
    stateOneBit,
    stateSignOfZero,
    // With the same pan and mix gains in both channels too:
    twin,
    twinPanOneBit,
    twinGainOneBit,
    twinGainSignOfZero,
    twinStateOneBit,
};

// The copies routed one by one (nothing side by side) and plainly, sample by sample.
void routeOneByOneAndPlainly (std::vector<JobData>& alone, std::vector<JobData>& plain, int length)
{
    for (auto& d : alone)
    {
        SteadyRouteJob* one = &d.job;
        routeSteadySourcesTogether (&one, 1, length, false);
    }
    for (auto& d : plain)
        routePlainly (d.job, length);
}

// Each job routed together has the bits of its copies routed plainly and one by one.
void expectAsPlainAndOneByOne (const std::vector<JobData>& together, const std::vector<JobData>& plain,
                               const std::vector<JobData>& alone, int caseIndex, bool laid)
{
    for (size_t k = 0; k < together.size(); ++k)
    {
        const auto got = results (together[k]);
        EXPECT_TRUE (sameBits (got, results (plain[k])))
            << "case " << caseIndex << (laid ? ", laid" : "") << ": job " << k << " against the plain route";
        EXPECT_TRUE (sameBits (got, results (alone[k])))
            << "case " << caseIndex << (laid ? ", laid" : "") << ": job " << k << " against one by one";
    }
}

bool routesAsMono (Channels c)
{
    return c == Channels::alike || c == Channels::rightIsLeft || c == Channels::apartBeyondStretch
           || c == Channels::sameNan || (c >= Channels::twin && c != Channels::twinStateOneBit);
}

bool routesAsTwin (Channels c)
{
    return c == Channels::twin;
}

float withBits (std::uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

void flipLowBit (float& f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, sizeof (bits));
    f = withBits (bits ^ 1u);
}

void makeChannels (SteadyRouteJob& job, Channels how, int length)
{
    for (int j = 0; j < job.sourceCount; ++j)
    {
        auto& s = job.sources[j];
        std::copy (s.in[0], s.in[0] + maxVoiceStretch, const_cast<float*> (s.in[1]));
        s.state[1] = s.state[0];
        if (how >= Channels::twin)
        {
            s.pan[1] = s.pan[0];
            s.gain[1] = s.gain[0];
        }
    }
    // The last source is changed: the others stay alike.
    auto& s = job.sources[job.sourceCount - 1];
    auto* left = const_cast<float*> (s.in[0]);
    auto* right = const_cast<float*> (s.in[1]);
    const int middle = length / 2;
    switch (how)
    {
        case Channels::alike: break;
        case Channels::rightIsLeft: s.in[1] = s.in[0]; break;
        case Channels::apartBeyondStretch:
            if (length < maxVoiceStretch)
                flipLowBit (right[length]);
            break;
        case Channels::sameNan: left[middle] = right[middle] = withBits (0x7fc00123u); break;
        case Channels::sampleOneBit: flipLowBit (right[middle]); break;
        case Channels::tailSampleOneBit: flipLowBit (right[length - 1]); break;
        case Channels::sampleSignOfZero:
            left[middle] = 0.0f;
            right[middle] = -0.0f;
            break;
        case Channels::nanPayload:
            left[middle] = withBits (0x7fc00123u);
            right[middle] = withBits (0x7fc00456u);
            break;
        case Channels::stateOneBit: flipLowBit (s.state[1]); break;
        case Channels::stateSignOfZero:
            s.state[0] = 0.0f;
            s.state[1] = -0.0f;
            break;
        case Channels::twin: break;
        case Channels::twinPanOneBit: flipLowBit (s.pan[1]); break;
        case Channels::twinGainOneBit: flipLowBit (s.gain[0]); break;
        case Channels::twinGainSignOfZero:
            s.gain[0] = 0.0f;
            s.gain[1] = -0.0f;
            break;
        case Channels::twinStateOneBit: flipLowBit (s.state[0]); break;
    }
}

// Jobs whose channels are the same bits run one pre-filter per source, and with the same pan
// and mix gains one gained row; jobs whose channels differ in one bit anywhere in the stretch,
// in a state or a gain (-0 against +0, NaN payloads) must not. Either way the sums, peaks and states are those of the plain per-sample route and of
// the jobs routed one by one, to the bit. A -0 where +0 was leaves no trace in the outputs, so
// the count of jobs that ran as mono is checked too.
TEST (SteadySourceRoutes, MonoJobsRouteAsBothChannelsWould)
{
    if (!steadySourceRoutesAvailable())
        GTEST_SKIP() << "this processor routes stage by stage only";

    using C = Channels;
    struct MonoCase
    {
        int sources, length;
        bool fullMix;
        std::vector<Channels> jobs;
    };
    const MonoCase cases[] = {
        {3, 256, true, {C::alike, C::alike, C::alike, C::alike}},
        {3, 256, true, {C::alike, C::sampleOneBit, C::alike, C::stateOneBit}},
        {3, 203, false, {C::tailSampleOneBit, C::alike, C::apartBeyondStretch, C::sampleSignOfZero}},
        {2, 64, true, {C::stateSignOfZero, C::alike, C::nanPayload, C::sameNan}},
        {1, 129, false, {C::rightIsLeft, C::alike, C::alike, C::sampleOneBit}},
        {3, 7, true, {C::alike, C::alike, C::tailSampleOneBit}},
        {2, 255, false, {C::alike, C::alike, C::alike, C::alike, C::alike, C::alike}},
        {3, 100, true, {C::rightIsLeft, C::alike, C::sameNan}},
        {1, 256, true, {C::alike, C::alike, C::stateOneBit, C::stateSignOfZero, C::sampleSignOfZero}},
        {3, 256, true, {C::twin, C::twin, C::twin, C::twin}},
        {3, 256, true, {C::twin, C::twinPanOneBit, C::twin, C::twinGainOneBit}},
        {3, 131, false, {C::twinGainSignOfZero, C::twin, C::twinStateOneBit, C::twin, C::alike}},
        {2, 64, true, {C::twin, C::twin, C::twin, C::twin, C::twin, C::twin}},
        {1, 97, false, {C::twin, C::sampleOneBit, C::twin, C::twinPanOneBit}},
    };
    int caseIndex = 0;
    for (const auto& c : cases)
        for (const bool laid : {false, true})
        {
            std::mt19937 random ((unsigned)(77 + 31 * caseIndex + (laid ? 1 : 0)));
            const int total = (int)c.jobs.size();
            std::vector<JobData> together ((size_t)total), alone, plain;
            for (int k = 0; k < total; ++k)
            {
                fillJob (together[(size_t)k], c.sources, c.fullMix, 0, laid, random);
                makeChannels (together[(size_t)k].job, c.jobs[(size_t)k], c.length);
            }
            for (const auto& original : together)
            {
                alone.push_back (copyOf (original));
                plain.push_back (copyOf (original));
            }

            std::vector<SteadyRouteJob*> jobs;
            int monoJobs = 0, twinJobs = 0;
            for (int k = 0; k < total; ++k)
            {
                jobs.push_back (&together[(size_t)k].job);
                monoJobs += routesAsMono (c.jobs[(size_t)k]) && !routesAsTwin (c.jobs[(size_t)k]) ? 1 : 0;
                twinJobs += routesAsTwin (c.jobs[(size_t)k]) ? 1 : 0;
            }
            VoicePathCounts counts, aloneCounts;
            routeSteadySourcesTogether (jobs.data(), total, c.length, true, &counts);
            const auto mono = counts.monoRoutes, twin = counts.twinRoutes;

            for (auto& d : alone)
            {
                SteadyRouteJob* one = &d.job;
                routeSteadySourcesTogether (&one, 1, c.length, false, &aloneCounts);
            }
            const auto aloneMono = aloneCounts.monoRoutes;
            const auto aloneTwin = aloneCounts.twinRoutes;
            for (auto& d : plain)
                routePlainly (d.job, c.length);

            expectAsPlainAndOneByOne (together, plain, alone, caseIndex, laid);
            // Side by side or alone, every alike job runs one chain per source.
            for (const auto& [got, expected] : {std::pair{mono, monoJobs + twinJobs}, std::pair{twin, twinJobs},
                                                std::pair{aloneMono, monoJobs + twinJobs},
                                                std::pair{aloneTwin, twinJobs}})
                EXPECT_EQ (got, (std::uint64_t)expected) << "case " << caseIndex << (laid ? ", laid" : "");
            caseIndex += laid ? 1 : 0;
        }
}

// Sums other than one fed once by each source: how a job's sums are laid out.
enum class Sums
{
    two,           // two sums, each source once into each
    repeated,      // one sum, the first source twice (a filter it is routed to twice)
    partial,       // three sums, the second source in none but the first
    none,          // no sum: only peaks and states
};

void setSums (SteadyRouteJob& job, Sums sums)
{
    if (sums == Sums::none)
    {
        job.sumCount = 0;
        return;
    }
    job.sumCount = sums == Sums::two ? 2 : (sums == Sums::repeated ? 1 : 3);
    for (int k = 1; k < job.sumCount; ++k)
    {
        auto& sum = job.sums[k];
        sum = job.sums[0];
        // Rows of their own past the first sum's (the job's buffer holds maxSteadyRouteSums).
        sum.out[0] = job.sums[0].out[0] + 2 * k * maxVoiceStretch;
        sum.out[1] = job.sums[0].out[1] + 2 * k * maxVoiceStretch;
        sum.zero = false;
        for (int j = 0; j < job.sourceCount; ++j)
            sum.scale[j] = 0.25f + 0.125f * (float)(j + k);
    }
    if (sums == Sums::repeated)
        job.sums[0].repeats[0] = 2;
    if (sums == Sums::partial && job.sourceCount > 1)
        for (int k = 1; k < job.sumCount; ++k)
            job.sums[k].repeats[1] = 0;
}

// Jobs with other sums side by side: the same sums, peaks and states as the plain per-sample
// route and as the jobs one by one, to the bit, with stereo and alike channels, lengths off the
// eights and across the tile.
TEST (SteadySourceRoutes, JobsWithOtherSumsSideBySideRouteAsOneByOne)
{
    if (!steadySourceRoutesAvailable())
        GTEST_SKIP() << "this processor routes stage by stage only";

    using C = Channels;
    struct SumsCase
    {
        int sources, length;
        bool fullMix;
        Sums sums;
        std::vector<Channels> jobs; // alike or not (stateOneBit: differing channels)
    };
    const SumsCase cases[] = {
        {3, 256, true, Sums::two, {C::stateOneBit, C::stateOneBit, C::stateOneBit, C::stateOneBit}},
        {3, 203, false, Sums::repeated, {C::alike, C::alike, C::twin, C::alike}},
        {2, 129, true, Sums::partial, {C::stateOneBit, C::stateOneBit, C::stateOneBit}},
        {1, 64, false, Sums::two, {C::twin, C::twin}},
        {3, 7, true, Sums::partial, {C::alike, C::alike, C::alike, C::alike, C::alike}},
        {2, 256, false, Sums::none, {C::stateOneBit, C::stateOneBit}},
        {3, 100, true, Sums::two, {C::alike, C::stateOneBit, C::alike, C::stateOneBit, C::alike, C::sampleOneBit}},
    };
    int caseIndex = 0;
    for (const auto& c : cases)
        for (const bool laid : {false, true})
        {
            std::mt19937 random ((unsigned)(501 + 17 * caseIndex + (laid ? 1 : 0)));
            const int total = (int)c.jobs.size();
            std::vector<JobData> together ((size_t)total), alone, plain;
            for (int k = 0; k < total; ++k)
            {
                fillJob (together[(size_t)k], c.sources, c.fullMix, 0, laid, random);
                makeChannels (together[(size_t)k].job, c.jobs[(size_t)k], c.length);
                setSums (together[(size_t)k].job, c.sums);
            }
            for (const auto& original : together)
            {
                alone.push_back (copyOf (original));
                plain.push_back (copyOf (original));
            }

            std::vector<SteadyRouteJob*> jobs;
            int alikeJobs = 0;
            for (int k = 0; k < total; ++k)
            {
                jobs.push_back (&together[(size_t)k].job);
                alikeJobs += routesAsMono (c.jobs[(size_t)k]) ? 1 : 0;
            }
            VoicePathCounts counts;
            routeSteadySourcesTogether (jobs.data(), total, c.length, true, &counts);
            const auto sideBySide = counts.sideBySideRoutes;

            routeOneByOneAndPlainly (alone, plain, c.length);
            expectAsPlainAndOneByOne (together, plain, alone, caseIndex, laid);
            // Alike and differing channels run apart; a lone one of its kind alone.
            const auto inGroups = [] (int n) { return (std::uint64_t) (n % 4 == 1 ? n - 1 : n); };
            EXPECT_EQ (sideBySide, inGroups (alikeJobs) + inGroups (total - alikeJobs))
                << "case " << caseIndex << (laid ? ", laid" : "");
            caseIndex += laid ? 1 : 0;
        }
}
} // namespace

namespace
{
// What else is special about a job of AlikeJobsSideBySideRouteAsThePlainRoute.
enum class Start
{
    plain,
    peakSignOfZero, // the peaks start at -0: gains of +0 must leave them there
    peakNan,        // a NaN peak stays
    zeroSum,        // the sum is known to hold zeros: its whole eights hold anything else
    zeroSumNan,     // the same, with a NaN among its first samples' inputs
};

struct AlikeJob
{
    Channels channels;
    Start start = Start::plain;
};

// Each source once into a sum of its own: source j into sum (j + turn) % sources.
void setOwnSums (SteadyRouteJob& job, int turn)
{
    const auto first = job.sums[0];
    job.sumCount = job.sourceCount;
    for (int k = 0; k < job.sumCount; ++k)
    {
        auto& sum = job.sums[k];
        sum = first;
        sum.out[0] = first.out[0] + 2 * k * maxVoiceStretch;
        sum.out[1] = first.out[1] + 2 * k * maxVoiceStretch;
        sum.zero = false;
        for (int j = 0; j < job.sourceCount; ++j)
        {
            sum.repeats[j] = (j + turn) % job.sourceCount == k ? 1 : 0;
            sum.scale[j] = 0.375f + 0.125f * (float)(j + k);
        }
    }
}

// Starts a job as start says; the sums of a zeroSum job (of zeroSumNan the first source's alone)
// are left holding zeros in plain's copy and something else over the whole eights in the
// others (a caller owes zeros only where the route reads them: its tail).
void applyStart (JobData& d, Start start, int length)
{
    auto& job = d.job;
    if (start == Start::peakSignOfZero || start == Start::peakNan)
        for (int j = 0; j < job.sourceCount; ++j)
            job.sources[j].peak = start == Start::peakNan ? withBits (0x7fc00077u) : -0.0f;
    const bool zero = start == Start::zeroSum || start == Start::zeroSumNan;
    const int whole = length - length % 8;
    for (int k = 0; k < job.sumCount; ++k)
    {
        auto& sum = job.sums[k];
        sum.zero = zero && (start == Start::zeroSum || sum.repeats[0] != 0);
        if (!sum.zero)
            continue;
        for (int c = 0; c < 2; ++c)
        {
            std::fill (sum.out[c], sum.out[c] + maxVoiceStretch, 0.0f);
            for (int n = 0; n < whole; ++n)
                sum.out[c][n] = (n % 3 == 0) ? withBits (0x7fc00321u) : 0.25f + (float)n;
        }
    }
    if (start == Start::zeroSumNan)
    {
        auto& s = job.sources[0];
        const float nan = withBits (0x7fc00abcu);
        const_cast<float*> (s.in[0])[1] = nan;
        const_cast<float*> (s.in[1])[1] = nan;
    }
}
} // namespace

// Up to eight jobs with alike channels (mono or twin) and one sum fed by each source or each
// source into a sum of its own (in any order) run in the lanes of one register per source, any
// more in further calls; stereo jobs four at a time. Mixed in one call with jobs one bit off
// alike, -0 for +0, NaN payloads, peaks at -0 or NaN, sums known to hold zeros next to sums
// that do not, and lengths off the eights: every job's sums, peaks and states are those of the
// plain per-sample route and of the jobs one by one, to the bit.
TEST (SteadySourceRoutes, AlikeJobsSideBySideRouteAsThePlainRoute)
{
    if (!steadySourceRoutesAvailable())
        GTEST_SKIP() << "this processor routes stage by stage only";

    using C = Channels;
    using S = Start;
    struct LanesCase
    {
        int sources, length;
        bool fullMix;
        std::vector<AlikeJob> jobs;
        bool ownSums = false;
    };
    const auto repeated = [] (int n, AlikeJob job)
    {
        return std::vector<AlikeJob> ((size_t)n, job);
    };
    const auto joined = [] (std::vector<AlikeJob> a, const std::vector<AlikeJob>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    const LanesCase cases[] = {
        {3, 256, true, repeated (8, {C::twin, S::zeroSum})},
        {3, 256, true,
         {{C::twin, S::zeroSum}, {C::twin}, {C::twin, S::zeroSum}, {C::twin, S::peakSignOfZero}, {C::twin},
          {C::twin, S::zeroSumNan}, {C::twin, S::peakNan}, {C::twin, S::zeroSum}}},
        {3, 255, false, repeated (8, {C::alike, S::zeroSum})},
        {3, 203, true,
         {{C::alike}, {C::twin, S::zeroSum}, {C::sampleOneBit}, {C::alike, S::zeroSum}, {C::twin},
          {C::nanPayload}, {C::alike, S::peakNan}, {C::twin, S::zeroSum}, {C::stateSignOfZero},
          {C::alike, S::zeroSumNan}, {C::twinPanOneBit}, {C::sameNan, S::zeroSum}, {C::twinGainSignOfZero}}},
        {2, 131, false, repeated (5, {C::alike})},
        {2, 64, true, joined (repeated (6, {C::twin}), repeated (3, {C::tailSampleOneBit, S::zeroSum}))},
        {1, 100, true, joined (repeated (9, {C::twin, S::zeroSum}), {{C::rightIsLeft, S::peakSignOfZero}})},
        {1, 97, false, {{C::apartBeyondStretch}, {C::twin}, {C::twinGainOneBit}, {C::alike, S::zeroSum},
                        {C::twin, S::peakNan}, {C::alike}, {C::twinStateOneBit}}},
        {3, 7, true, repeated (8, {C::twin, S::zeroSum})},
        {3, 8, false, joined (repeated (7, {C::alike, S::zeroSum}), {{C::alike}})},
        {3, 256, true, joined (repeated (16, {C::twin, S::zeroSum}), {{C::alike}})},
        {2, 129, true, joined (repeated (17, {C::alike}), repeated (5, {C::twin, S::zeroSum}))},
        {3, 256, true, repeated (8, {C::twin, S::zeroSum}), true},
        {3, 256, true,
         {{C::twin, S::zeroSum}, {C::twin}, {C::twin, S::zeroSumNan}, {C::twin, S::peakNan}, {C::twin, S::zeroSum},
          {C::twin, S::peakSignOfZero}, {C::twin, S::zeroSum}, {C::twin}},
         true},
        {3, 203, false,
         {{C::alike, S::zeroSum}, {C::twin, S::zeroSumNan}, {C::sampleOneBit}, {C::alike}, {C::twinPanOneBit},
          {C::nanPayload, S::zeroSum}, {C::alike, S::peakNan}, {C::twin}, {C::stateSignOfZero}, {C::sameNan}},
         true},
        {2, 64, true, joined (repeated (9, {C::alike, S::zeroSum}), repeated (6, {C::twin, S::zeroSumNan})), true},
        {2, 7, false, repeated (8, {C::twin}), true},
        {3, 131, true, joined (repeated (16, {C::twin, S::zeroSum}), {{C::twinGainOneBit}, {C::alike}}), true},
    };
    int caseIndex = 0;
    for (const auto& c : cases)
        for (const bool laid : {false, true})
        {
            std::mt19937 random ((unsigned)(901 + 23 * caseIndex + (laid ? 1 : 0)));
            const int total = (int)c.jobs.size();
            std::vector<JobData> together ((size_t)total), alone, plain;
            for (int k = 0; k < total; ++k)
            {
                fillJob (together[(size_t)k], c.sources, c.fullMix, 0, laid, random);
                makeChannels (together[(size_t)k].job, c.jobs[(size_t)k].channels, c.length);
                if (c.ownSums)
                    setOwnSums (together[(size_t)k].job, k);
            }
            for (int k = 0; k < total; ++k)
            {
                plain.push_back (copyOf (together[(size_t)k]));
                applyStart (together[(size_t)k], c.jobs[(size_t)k].start, c.length);
                applyStart (plain.back(), c.jobs[(size_t)k].start, 0);
                alone.push_back (copyOf (together[(size_t)k]));
            }

            std::vector<SteadyRouteJob*> jobs;
            int monoJobs = 0, twinJobs = 0, stereoJobs = 0;
            for (int k = 0; k < total; ++k)
            {
                jobs.push_back (&together[(size_t)k].job);
                const auto how = c.jobs[(size_t)k].channels;
                monoJobs += routesAsMono (how) && !routesAsTwin (how) ? 1 : 0;
                twinJobs += routesAsTwin (how) ? 1 : 0;
                stereoJobs += routesAsMono (how) ? 0 : 1;
            }
            VoicePathCounts counts;
            routeSteadySourcesTogether (jobs.data(), total, c.length, true, &counts);
            const auto sideBySide = counts.sideBySideRoutes;
            const auto mono = counts.monoRoutes, twin = counts.twinRoutes;

            routeOneByOneAndPlainly (alone, plain, c.length);
            expectAsPlainAndOneByOne (together, plain, alone, caseIndex, laid);
            // Alike jobs run eight to a call, stereo ones four; a lone one of its kind alone.
            const auto inCalls = [] (int n, int most) { return (std::uint64_t) (n % most == 1 ? n - 1 : n); };
            EXPECT_EQ (sideBySide, inCalls (monoJobs, 8) + inCalls (twinJobs, 8) + inCalls (stereoJobs, 4))
                << "case " << caseIndex << (laid ? ", laid" : "");
            // Alone, a job with sums of its own runs its channels apart.
            const auto alike = [&] (int n) { return c.ownSums ? inCalls (n, 8) : (std::uint64_t)n; };
            EXPECT_EQ (mono, alike (monoJobs) + alike (twinJobs)) << "case " << caseIndex << (laid ? ", laid" : "");
            EXPECT_EQ (twin, alike (twinJobs)) << "case " << caseIndex << (laid ? ", laid" : "");
            caseIndex += laid ? 1 : 0;
        }
}
