#pragma once

// Id tables shared by the catalogue, the voices, the note engine and the editor.

namespace vantorel
{
struct EnvelopeRow
{
    const char* prefix;
    const char* attack;
    const char* decay;
    const char* sustain;
    const char* release;
};

// The 18 envelopes of a voice, in slot order: 0-7 mod envelopes, 8-10 filter envelopes,
// 11-13 noise-layer envelopes, 14-16 oscillator envelopes, 17 the sub-oscillator envelope.
constexpr int numEnvelopeRows = 18;
extern const EnvelopeRow envelopeRows[numEnvelopeRows];

struct LaneParamRow
{
    const char* level;
    const char* bipolar;
    const char* rate;
    const char* length;
    const char* trigger;
    const char* loop;
};

constexpr int numLanes = 4;
extern const LaneParamRow laneParamIds[numLanes];
} // namespace vantorel
