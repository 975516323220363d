/*
 * Looks after a slot's state between notes: it sizes and lends the delay lines, returns a state to
 * its starting values and measures how strongly it still sounds. Lending goes through the reset,
 * so a newly lent line starts silent.
 */
#include "engine/voice/NoteFx.h"

#include <cstring>

namespace vantorel
{
void NoteFxSlot::reset (NoteFxState& state) noexcept
{
    // Saved first because the assignment below overwrites the whole state, line pointer included.
    const auto rng = state.rng;
    auto* const line = state.line;
    const int lineLength = state.lineLength;

    state = NoteFxState{};
    state.rng = rng;
    state.line = line;
    state.lineLength = lineLength;

    if (line != nullptr && lineLength > 0)
        std::memset (line, 0, sizeof (float) * 2 * (size_t)lineLength);
}

int noteFxLineLength (double sampleRate) noexcept
{
    const double sr = sampleRate > 1.0 ? sampleRate : 1.0;
    return (int)std::ceil (sr * 0.025) + 8;
}

void attachNoteFxLines (NoteFxState* states, int numStates, float* span, int lineLength) noexcept
{
    for (int s = 0; s < numStates; ++s)
    {
        const bool lined = span != nullptr && lineLength > 0 && s < 2;
        // Each lined slot takes two channels, so with lineLength 1208 slot 1 starts at float 2416.
        states[s].line = lined ? span + 2 * s * lineLength : nullptr;
        states[s].lineLength = lined ? lineLength : 0;
        NoteFxSlot::reset (states[s]);
    }
}

float noteFxRinging (const NoteFxState& state) noexcept
{
    float peak = std::max ({state.stringPeak, std::abs (state.fb[0]), std::abs (state.fb[1])});
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 3; ++j)
            peak = std::max ({peak, std::abs (state.bandLow[c][j]), std::abs (state.bandBand[c][j])});
    return peak;
}
} // namespace vantorel
