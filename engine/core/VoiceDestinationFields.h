#pragma once

// The modulation destination number of every parameter a voice reads with modulation (-1 would
// read it without modulation). The parameter rows name these fields, so they sit below the voice.

namespace vantorel
{
struct VoiceOscillatorDestinations
{
    int level, vel, pitch, position, morph, morphRate, morphWidth, xmodDepth;
    int filterMix, filterCutoff, pan, phase, unison, unisonRandom, spread, width, curve, jitter;
};

struct VoiceNoiseDestinations
{
    int level, vel, rate, width, freq;
};

struct VoiceFilterDestinations
{
    int cutoff, resonance, env, drive, character, amount;
    int feedback, mix, sendA, sendB;
};

struct VoiceEnvelopeDestinations
{
    int attack, decay, sustain, release, curveAttack, curveDecay, curveRelease;
};

struct VoiceDestinations
{
    int pitch, semitones, velocityCurve, bendRange;
    int unisonDetune, unisonWidth;
    VoiceOscillatorDestinations oscillators[3];
    int subLevel, subTune, subSpread, subDrift, subUnison, subPhase, subWidth, subVel;
    VoiceNoiseDestinations noise[3];
    int portaAmount, ringLevel;
    int stereoWidth, stereoBalance, stereoDecorrelation;
    int trackerLevel[4];
    int nodeLevel[16], nodeCurve[16];
    int filterSends[7][3];                   // "route-<source>-f1".."-f3", sources in source-mix order
    int busSendA[7], busSendB[7];            // "<source>-fx-send-a" / "-b", sources in source-mix order
    VoiceFilterDestinations filters[3];
    int velFilter;
    VoiceEnvelopeDestinations envelopes[18]; // voice envelope slot order
};
} // namespace vantorel
