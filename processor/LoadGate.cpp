/*
 * Hands the stores over between a loader and the audio thread through one state value that goes
 * from open to closing to closed and back. The audio thread brackets a block with beginBlock and
 * endBlock, and on a fading block takes its part of the ramp from nextFade, which closes the gate
 * when the ramp ends. close waits for that, or closes the gate itself when no block is coming, and
 * then waits for a block still in progress.
 */
#include "processor/LoadGate.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vantorel
{
static_assert (std::atomic<std::thread::id>::is_always_lock_free, "the audio thread stores its id without a lock");

std::int64_t LoadGate::nowMs() noexcept
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count() + 1; // 0 means never
}

LoadGate::Block LoadGate::beginBlock() noexcept
{
    lastBlockStartMs.store (nowMs(), std::memory_order_relaxed);
    audioThread.store (std::this_thread::get_id(), std::memory_order_relaxed);

    // Announced before the state is read: a loader that closes the gate after this point sees
    // the block running and waits for its end.
    inBlock.store (true, std::memory_order_seq_cst);
    const int now = state.load (std::memory_order_seq_cst);
    if (now == closedState)
    {
        // Clearing the fade makes the next closing start again from full level.
        fadeLength = fadeLeft = 0;
        inBlock.store (false, std::memory_order_release);
        return Block::silent;
    }
    if (now == closingState)
        return Block::fading;
    fadeLength = fadeLeft = 0;
    return Block::play;
}

LoadGate::Fade LoadGate::nextFade (int numSamples, double sampleRate) noexcept
{
    // The length is fixed on the first fading block. At 48000 Hz it is 240 samples: a 128-sample
    // block ramps from 1 to 112/240, and the next one uses the last 112 samples to reach 0.
    if (fadeLength == 0)
        fadeLength = fadeLeft = std::max (1, (int) std::lround (fadeSeconds * std::max (sampleRate, 1.0)));

    Fade fade;
    fade.length = std::clamp (fadeLeft, 0, std::max (numSamples, 0));
    fade.from = (float) fadeLeft / (float) fadeLength;
    fadeLeft -= fade.length;
    fade.to = (float) fadeLeft / (float) fadeLength;

    if (fadeLeft == 0)
    {
        // Only a closing gate may become closed here; if the loader has opened it meanwhile, the
        // exchange fails and it stays open.
        int expected = closingState;
        state.compare_exchange_strong (expected, closedState, std::memory_order_seq_cst);
    }
    return fade;
}

void LoadGate::Fade::apply (juce::AudioBuffer<float>& buffer, int numSamples, int firstChannel) const noexcept
{
    const int n = std::min (numSamples, buffer.getNumSamples());
    const int ramp = std::min (length, n);
    for (int c = std::max (firstChannel, 0); c < buffer.getNumChannels(); ++c)
    {
        if (ramp > 0)
            buffer.applyGainRamp (c, 0, ramp, from, to);
        // Samples after the ramp are cleared, since the fade has already reached zero there.
        if (n > ramp)
            buffer.clear (c, ramp, n - ramp);
    }
}

void LoadGate::endBlock() noexcept
{
    inBlock.store (false, std::memory_order_seq_cst);
}

void LoadGate::close (double blockSeconds)
{
    state.store (closingState, std::memory_order_seq_cst);

    // A running audio thread begins a block at least once per host block.
    const auto idleMs = (std::int64_t) std::ceil (1000.0 * (2.0 * std::max (blockSeconds, 0.0) + fadeSeconds)) + 20;
    for (;;)
    {
        if (state.load (std::memory_order_seq_cst) == closedState)
            break;

        const auto last = lastBlockStartMs.load (std::memory_order_relaxed);
        // A zero start time means no block has ever begun. On the audio thread itself, waiting
        // would hold up the very block that should do the fade.
        const bool noBlocksComing = last == 0 || nowMs() - last > idleMs
                                    || audioThread.load (std::memory_order_relaxed) == std::this_thread::get_id();
        if (noBlocksComing)
        {
            int expected = closingState;
            state.compare_exchange_strong (expected, closedState, std::memory_order_seq_cst);
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // A block that began before the gate closed ends within one block.
    while (inBlock.load (std::memory_order_seq_cst))
        std::this_thread::yield();
}

void LoadGate::open() noexcept
{
    state.store (openState, std::memory_order_seq_cst);
}
} // namespace vantorel
