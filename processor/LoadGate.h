#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace vantorel
{
// How a whole new sound reaches the audio thread in one step. The loader prepares everything it
// can first, then closes the gate: the audio thread fades its output to silence over a few
// milliseconds and from then on renders silent blocks without reading any store, so the loader
// may change every store (and reset the audio thread's own state) at once before it opens the
// gate again. Every block is then wholly the old sound, silent, or wholly the new sound.
//
// The audio thread never waits, locks or allocates here. The loader waits for the fade at most;
// when no blocks arrive (no audio device, a host that stopped calling, the loader being the
// audio thread itself between blocks) it closes the gate without waiting.
class LoadGate
{
public:
    static constexpr double fadeSeconds = 0.005;

    enum class Block
    {
        play,   // render as usual
        fading, // render, then fadeOut
        silent  // output silence and touch nothing else
    };

    // A gain ramp from `from` to `to` over the first `length` samples of a block, then silence.
    struct Fade
    {
        float from = 1.0f, to = 1.0f;
        int length = 0;

        // Channels from firstChannel on.
        void apply (juce::AudioBuffer<float>& buffer, int numSamples, int firstChannel = 0) const noexcept;
    };

    // Audio thread, first thing in every block. A block that is not silent must end with
    // endBlock.
    Block beginBlock() noexcept;
    // Audio thread, once on a fading block: the block's share of the fade. Once the fade reaches
    // zero the following blocks are silent.
    Fade nextFade (int numSamples, double sampleRate) noexcept;
    void endBlock() noexcept;

    // Loader. close returns once no block renders and none will until open. blockSeconds is the
    // longest block the host announced, which bounds how long a running audio thread takes to
    // begin its next block.
    void close (double blockSeconds);
    void open() noexcept;

private:
    enum State : int
    {
        openState,
        closingState, // the loader asked; the audio thread fades
        closedState
    };

    static std::int64_t nowMs() noexcept;

    std::atomic<int> state { openState };
    std::atomic<bool> inBlock { false };
    std::atomic<std::int64_t> lastBlockStartMs { 0 };
    std::atomic<std::thread::id> audioThread {};

    // Audio thread only.
    int fadeLength = 0;
    int fadeLeft = 0;
};
} // namespace vantorel
