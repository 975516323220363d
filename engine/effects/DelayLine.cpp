#include "engine/effects/DelayLine.h"

#include <algorithm>

namespace vantorel
{
void DelayLine::prepare (int numChannels, int newLength)
{
    const int ch = std::clamp (numChannels, 0, 2);
    const int len = std::max (0, newLength);
    channels.setSize (ch, len, false, true, true);
    length = len;
    // A reused allocation may hold old samples while its flag says clear: zero it through the
    // write pointers, then let clear() set the flag.
    for (int c = 0; c < ch; ++c)
        std::fill_n (channels.getWritePointer (c), len, 0.0f);
    channels.clear();
    writeIndex = 0;
    highPassState[0] = highPassState[1] = 0.0f;
}

void DelayLine::clear() noexcept
{
    channels.clear();
    writeIndex = 0;
    highPassState[0] = highPassState[1] = 0.0f;
}

void DelayLine::process (DelayLine& line, juce::AudioBuffer<float>& buffer, int numSamples, int delay,
                         float highPass) noexcept
{
    // A length the owner set beyond the ring it allocated must not read past it.
    const int len = std::min ((int) line.length, line.channels.getNumSamples());
    const int n = std::min (numSamples, buffer.getNumSamples());
    const int numChannels = std::min ({ buffer.getNumChannels(), line.channels.getNumChannels(), 2 });
    if (numChannels <= 0 || len < 2 || n <= 0)
        return;

    if (line.writeIndex < 0 || line.writeIndex >= len)
        line.writeIndex = 0;

    const int d = std::clamp (delay, 0, len - 1);
    const bool filtered = highPass > 0.0f;
    const int start = line.writeIndex;

    // Channels never interact, so each runs its whole block with its own copy of the index.
    for (int c = 0; c < numChannels; ++c)
    {
        float* const ring = line.channels.getWritePointer (c);
        float* const io = buffer.getWritePointer (c);
        float hp = line.highPassState[c];
        int w = start;

        for (int i = 0; i < n; ++i)
        {
            const float x = io[i];
            ring[w] = x;

            float out = x;
            if (d > 0)
            {
                int r = w - d;
                if (r < 0)
                    r += len;
                out = ring[r];
            }

            if (filtered)
            {
                hp += (out - hp) * highPass;
                out -= hp;
            }

            io[i] = out;
            if (++w == len)
                w = 0;
        }

        line.highPassState[c] = hp;
    }

    line.writeIndex = (int) ((start + (long long) n) % len);
}
} // namespace vantorel
