/*
 * Checks the output shaper's blocker against its formula, and the two-channel path against two
 * single-channel runs. Samples are changed in place and the blocker remembers its last input and
 * output per channel between calls. The comparison therefore gives both shapers the same history
 * first, then the same input, and last a further run that exposes any difference in the state left
 * behind.
 */
#include "engine/effects/OutputShaper.h"

#include "tests/engine/effects/ChannelPairCases.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace vantorel;

TEST (OutputShaper, BlockerIsAFirstOrderHighPass)
{
    // y[n] = x[n] - x[n-1] + pole * y[n-1]: a step decays by the pole each sample.
    OutputShaper shaper;
    // Trim 1, gate 0, pole 0.99, blocker on. The second sample is 1 - 1 + 0.99 x 1 = 0.99.
    const OutputShaper::Settings s { 1.0f, 0.0f, 0.99f, true };
    float x[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    shaper.process (0, x, 4, s);
    EXPECT_FLOAT_EQ (x[0], 1.0f);
    EXPECT_FLOAT_EQ (x[1], 0.99f);
    EXPECT_FLOAT_EQ (x[3], 0.99f * 0.99f * 0.99f);
}

TEST (OutputShaper, PairGivesTheSamplesOfOneChannelAtATime)
{
    const OutputShaper::Settings settings[] = {
        { 1.0f, 0.0f, 0.9993457f, true }, // the defaults at 48 kHz
        { 0.5f, 0.05f, 0.99f, true },     // trim, gate and blocker
        { 2.0f, 0.1f, 0.99f, false },     // trim and gate only
        { 0.5f, 0.0f, 0.99f, false },     // trim only: a zero keeps its sign
    };
    for (const auto& s : settings)
        for (const auto& c : test::channelPairCases (0.5f))
        {
            // New shapers for each case, so no state leaks from one case into the next.
            OutputShaper pair, single;
            for (auto* k : { &pair, &single })
                for (int ch = 0; ch < 2; ++ch)
                {
                    // A copy, because process overwrites it and the other shaper needs the same
                    // history.
                    auto h = c.history[ch];
                    k->process (ch, h.data(), (int) h.size(), s);
                }

            auto l = c.left, r = c.right, sl = c.left, sr = c.right;
            pair.processPair (l.data(), r.data(), (int) l.size(), s);
            single.process (0, sl.data(), (int) sl.size(), s);
            single.process (1, sr.data(), (int) sr.size(), s);
            // Compares bits, since an ordinary comparison takes 0 and -0 as equal.
            EXPECT_TRUE (test::sameBits (l, sl)) << c.name << ", trim " << s.trim;
            EXPECT_TRUE (test::sameBits (r, sr)) << c.name << ", trim " << s.trim;

            // The blockers' states carry on alike.
            for (int ch = 0; ch < 2; ++ch)
            {
                std::vector<float> a (8, 0.3f), b = a;
                pair.process (ch, a.data(), 8, s);
                single.process (ch, b.data(), 8, s);
                EXPECT_TRUE (test::sameBits (a, b)) << c.name << ", state " << ch;
            }
            EXPECT_EQ (pair.outputsBelow (1.0e-8f), single.outputsBelow (1.0e-8f)) << c.name;
        }
}
} // namespace
