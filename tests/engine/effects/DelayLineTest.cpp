/*
 * Checks a ring-buffer delay whose output can pass through a one-pole high-pass. A test sizes the
 * line with prepare(), then calls DelayLine::process with the line, a buffer changed in place, a
 * sample count, a delay in samples and the filter coefficient. The position, ring contents and
 * filter state live in the line, so consecutive calls continue one signal, and tests read these
 * fields directly as well as the output. Ramp inputs give each sample a known value, which makes a
 * wrong offset or a swapped channel visible.
 */
#include "engine/effects/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vantorel
{
namespace
{
// The ramp starts at 1 so that its first sample differs from silence, and each channel adds 1000:
// sample 4 of channel 1 is 1005. Such whole numbers are exact in a float, which allows EXPECT_EQ.
juce::AudioBuffer<float> rampBuffer (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (float) (1 + i) + 1000.0f * (float) c);
    return buffer;
}

// The input delayed by d samples, zeros before the line has filled.
float delayedRamp (int c, int i, int d)
{
    // With d = 5, sample 7 of channel 0 reads 3, the input of sample 2; samples 0 to 4 read 0.
    return i - d < 0 ? 0.0f : (float) (1 + i - d) + 1000.0f * (float) c;
}

TEST (DelayLine, ZeroDelayWithoutHighPassLeavesTheBufferUnchanged)
{
    DelayLine line;
    line.prepare (2, 16);
    auto buffer = rampBuffer (2, 40);
    const auto original = buffer;

    // A coefficient of 0 turns the high-pass off, so with no delay the output must equal the input
    // exactly.
    DelayLine::process (line, buffer, 40, 0, 0.0f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ (buffer.getSample (c, i), original.getSample (c, i));
    // The ring is filled even when the delay is 0: 40 samples in a ring of 16 wrap twice and stop
    // at 8.
    EXPECT_EQ (line.writeIndex, 40 % 16);
    EXPECT_TRUE (line.holdsSound());
}

TEST (DelayLine, DelaysEachChannelAcrossBlocks)
{
    struct Case
    {
        // delay is what the caller asks for, effectiveDelay what the line can give after clamping
        // to 0 and length - 1.
        int length, delay, effectiveDelay, blockSize;
    };

    // In the first case one call takes all 48 samples, so a ring of 16 wraps within a single
    // block; the small block sizes make the delay carry over between calls.
    const Case cases[] = {
        { 16, 5, 5, 64 }, { 16, 5, 5, 3 }, { 16, 5, 5, 1 },
        { 8, 7, 7, 5 },   // the longest delay the ring holds
        { 8, 100, 7, 5 }, // clamped to length - 1
        { 8, -4, 0, 5 },  // clamped to 0: the input itself
        { 2, 1, 1, 3 },   // the shortest line that works
    };

    for (const auto& c : cases)
    {
        DelayLine line;
        line.prepare (2, c.length);
        constexpr int total = 48;
        auto buffer = rampBuffer (2, total);

        // Run the same signal in blocks through views of the buffer.
        for (int start = 0; start < total; start += c.blockSize)
        {
            const int n = std::min (c.blockSize, total - start);
            // The view refers to buffer's own samples, so processing it writes the result back
            // there. The last one may be short: blocks of 5 leave 3 samples of the 48.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, n);
            DelayLine::process (line, view, n, c.delay, 0.0f);
        }

        // ASSERT stops at the first wrong sample, as a wrong delay would fail at nearly every
        // later one too.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), delayedRamp (ch, i, c.effectiveDelay))
                    << "length " << c.length << " delay " << c.delay << " block " << c.blockSize
                    << " ch " << ch << " i " << i;
        EXPECT_EQ (line.writeIndex, total % c.length);
    }
}

TEST (DelayLine, HighPassRemovesDc)
{
    DelayLine line;
    line.prepare (2, 32);
    constexpr float coefficient = 0.05f;
    constexpr int n = 2000;
    juce::AudioBuffer<float> buffer (2, n);
    for (int i = 0; i < n; ++i)
    {
        buffer.setSample (0, i, 1.0f);
        buffer.setSample (1, i, -0.5f);
    }

    DelayLine::process (line, buffer, n, 0, coefficient);

    // Constant input x: the low-pass state is x (1 - (1 - a)^(i + 1)), the output x (1 - a)^(i + 1).
    for (int i : { 0, 1, 10, 100 })
    {
        // The state moves before it is subtracted, so sample 0 already reads 0.95 and not 1;
        // sample 10 is 0.95^11, about 0.569.
        EXPECT_NEAR (buffer.getSample (0, i), std::pow (1.0 - coefficient, i + 1), 1.0e-5) << i;
        EXPECT_NEAR (buffer.getSample (1, i), -0.5 * std::pow (1.0 - coefficient, i + 1), 1.0e-5) << i;
    }
    EXPECT_NEAR (buffer.getSample (0, n - 1), 0.0f, 1.0e-6);
    // Once settled, the state equals the constant input, and subtracting it brings the output to
    // zero. Each channel settles on its own level.
    EXPECT_NEAR (line.highPassState[0], 1.0f, 1.0e-5);
    EXPECT_NEAR (line.highPassState[1], -0.5f, 1.0e-5);
}

TEST (DelayLine, HighPassActsOnTheDelayedSignal)
{
    DelayLine line;
    line.prepare (1, 16);
    juce::AudioBuffer<float> buffer (1, 8);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);

    DelayLine::process (line, buffer, 8, 3, 0.25f);

    // The impulse leaves the ring at sample 3: out = 1 - 0.25, then the state's decay is removed.
    const float expected[] = { 0.0f, 0.0f, 0.0f, 0.75f, -0.1875f, -0.140625f, -0.10546875f, -0.0791015625f };
    // After the impulse the state falls by a factor of 0.75 per sample and the output is its
    // negative: 0.25 becomes 0.1875, then 0.140625.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (buffer.getSample (0, i), expected[i], 1.0e-7) << i;
}

TEST (DelayLine, OnlyTheFirstTwoChannelsAreDelayed)
{
    DelayLine line;
    line.prepare (2, 16);
    auto buffer = rampBuffer (3, 20);

    DelayLine::process (line, buffer, 20, 4, 0.0f);

    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), delayedRamp (0, i, 4));
        EXPECT_EQ (buffer.getSample (1, i), delayedRamp (1, i, 4));
        // The third channel keeps its undelayed ramp, offset by 2000.
        EXPECT_EQ (buffer.getSample (2, i), (float) (1 + i) + 2000.0f);
    }

    // A mono buffer runs the first side only and leaves the second side's ring silent.
    DelayLine mono;
    mono.prepare (2, 16);
    auto one = rampBuffer (1, 20);
    // The coefficient is not 0 here, so a second side run by mistake could change its filter state
    // as well as its ring.
    DelayLine::process (mono, one, 20, 4, 0.5f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (mono.channels.getSample (1, i), 0.0f);
    EXPECT_EQ (mono.highPassState[1], 0.0f);
}

TEST (DelayLine, DoesNothingWithoutChannelsOrRing)
{
    auto buffer = rampBuffer (2, 10);
    const auto original = buffer;

    // Captures buffer by reference, so each call checks what the latest process() left in it.
    const auto expectUnchanged = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ (buffer.getSample (c, i), original.getSample (c, i));
    };

    DelayLine unprepared;
    DelayLine::process (unprepared, buffer, 10, 3, 0.1f);
    expectUnchanged();

    DelayLine tiny;
    // A ring of one sample is below the shortest usable length of 2. The call must return before
    // it writes or moves the index.
    tiny.prepare (2, 1);
    DelayLine::process (tiny, buffer, 10, 3, 0.1f);
    expectUnchanged();
    EXPECT_EQ (tiny.writeIndex, 0);
    EXPECT_FALSE (tiny.holdsSound());

    DelayLine line;
    line.prepare (2, 8);
    juce::AudioBuffer<float> empty;
    // A buffer with no channels must not advance the line, even though the count asks for 10
    // samples.
    DelayLine::process (line, empty, 10, 3, 0.1f);
    EXPECT_EQ (line.writeIndex, 0);

    // A sample count beyond the buffer stops at its end.
    juce::AudioBuffer<float> shortBuffer (2, 4);
    shortBuffer.clear();
    // The index shows how much was consumed: 4 samples, not 1000, which would have wrapped to 0 in
    // a ring of 8.
    DelayLine::process (line, shortBuffer, 1000, 3, 0.0f);
    EXPECT_EQ (line.writeIndex, 4);
}

TEST (DelayLine, ClearSilencesTheRing)
{
    DelayLine line;
    line.prepare (2, 8);
    EXPECT_FALSE (line.holdsSound());

    auto buffer = rampBuffer (2, 5);
    // Five samples and an active high-pass leave the ring, the index and the filter state all away
    // from zero, so the checks after clear() have something to detect.
    DelayLine::process (line, buffer, 5, 2, 0.3f);
    EXPECT_TRUE (line.holdsSound());

    line.clear();
    EXPECT_FALSE (line.holdsSound());
    EXPECT_EQ (line.writeIndex, 0);
    EXPECT_EQ (line.highPassState[0], 0.0f);

    juce::AudioBuffer<float> silence (2, 8);
    silence.clear();
    // With the longest delay, outputs 0 to 6 come from cells filled before this call, so sound
    // left over by clear() would be heard.
    DelayLine::process (line, silence, 8, 7, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (silence.getSample (c, i), 0.0f);

    // Preparing again with a used allocation starts from silence too.
    auto more = rampBuffer (2, 8);
    DelayLine::process (line, more, 8, 1, 0.0f);
    // Going from 8 to 6 asks for less room than the line already has, the case where old samples
    // could remain in reused storage.
    line.prepare (2, 6);
    EXPECT_EQ (line.length, 6);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (line.channels.getSample (c, i), 0.0f);
}
} // namespace
} // namespace vantorel
