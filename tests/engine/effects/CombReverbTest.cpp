/*
 * Runs CombReverb beside juce::Reverb and requires equal samples, with no tolerance, over several
 * sample rates and block sizes, in mono and stereo, with wide combs enabled and disabled. Both
 * reverbs get the same input, the same parameter changes and a reset at the same block, so their
 * states have to stay in step for the whole run. Differences are counted and reported once per
 * scenario, not sample by sample.
 */
#include "engine/effects/CombReverb.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vantorel
{
namespace
{
// A run of noise bursts and silences, with the parameters moved between blocks so the
// smoothing, freeze and a reset mid-tail are all crossed.
struct Scenario
{
    double sampleRate;
    int blockSize;
    bool stereo;
};

juce::Reverb::Parameters parametersAt (int block)
{
    juce::Reverb::Parameters p;
    // Each setting lasts for seven consecutive arguments and the five repeat in turn: 23 / 7 = 3
    // gives the frozen one. The values are JUCE's room size, damping, wet level, dry level, width
    // and freeze mode, in that order.
    switch ((block / 7) % 5)
    {
        case 0: p = { 0.5f, 0.5f, 1.0f / 3.0f, 0.0f, 0.25f, 0.0f }; break;
        case 1: p = { 0.95f, 0.1f, 0.33f, 0.4f, 1.0f, 0.0f }; break;
        case 2: p = { 0.2f, 0.9f, 0.8f, 0.1f, 0.0f, 0.0f }; break;
        case 3: p = { 0.7f, 0.3f, 0.5f, 0.0f, 0.6f, 1.0f }; break; // frozen
        default: p = { 1.0f, 0.0f, 1.0f / 3.0f, 0.0f, 0.5f, 0.0f }; break;
    }
    return p;
}

TEST (CombReverb, RendersTheSameSamplesAsTheJuceReverb)
{
    const Scenario scenarios[] = {
        { 48000.0, 256, true }, { 48000.0, 1, true },   { 44100.0, 37, true }, { 96000.0, 1024, true },
        { 22050.0, 300, true }, { 48000.0, 256, false }, { 44100.0, 513, false },
    };

    // Both the eight-lane combs (where the processor has them) and the plain loop.
    for (const bool wide : { true, false })
    for (const auto& s : scenarios)
    {
        juce::Reverb reference;
        CombReverb reverb;
        reverb.setWideEnabled (wide);
        reference.setSampleRate (s.sampleRate);
        reverb.setSampleRate (s.sampleRate);

        // Seeded again for every scenario, so the wide and the plain runs hear identical noise.
        std::mt19937 random (7);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        const int totalSamples = (int) (1.5 * s.sampleRate);
        // Rounds down, so an incomplete last block is left out: 72000 samples in blocks of 256
        // make 281 blocks.
        const int blocks = totalSamples / s.blockSize;
        std::vector<float> a[2], b[2];
        for (int c = 0; c < 2; ++c)
        {
            a[c].resize ((size_t) s.blockSize);
            b[c].resize ((size_t) s.blockSize);
        }

        long mismatches = 0;
        double energy = 0.0;
        for (int block = 0; block < blocks; ++block)
        {
            // The index grows by 2048 / blockSize per block. At 1024 samples that is 2, so a
            // setting lasts three or four blocks; at 256 it is 8, more than seven, and the setting
            // changes on every block.
            const auto p = parametersAt (block * 2048 / s.blockSize);
            reference.setParameters (p);
            reverb.setParameters (p);
            // Three quarters of 1.5 s is about 1.125 s, within the silence from 1.0 to 1.2 s, so
            // the reset cuts off a ringing tail and both reverbs must go on from the same cleared
            // state.
            if (block == blocks * 3 / 4)
            {
                reference.reset();
                reverb.reset();
            }

            // Bursts in the first half of every 0.4 s, silence (and a decaying tail) after.
            for (int i = 0; i < s.blockSize; ++i)
            {
                // Counts from the start of the run, so the bursts keep their timing whatever the
                // block size and may begin or end inside a block.
                const long t = (long) block * s.blockSize + i;
                const bool on = (t % (long) (0.4 * s.sampleRate)) < (long) (0.2 * s.sampleRate);
                for (int c = 0; c < 2; ++c)
                    a[c][(size_t) i] = b[c][(size_t) i] = on ? 0.5f * noise (random) : 0.0f;
            }

            if (s.stereo)
            {
                reference.processStereo (a[0].data(), a[1].data(), s.blockSize);
                reverb.processStereo (b[0].data(), b[1].data(), s.blockSize);
            }
            else
            {
                reference.processMono (a[0].data(), s.blockSize);
                reverb.processMono (b[0].data(), s.blockSize);
            }

            for (int c = 0; c < (s.stereo ? 2 : 1); ++c)
                for (int i = 0; i < s.blockSize; ++i)
                {
                    // A NaN counts as a mismatch even when both reverbs produce it, since it never
                    // equals itself.
                    mismatches += a[c][(size_t) i] != b[c][(size_t) i] ? 1 : 0;
                    energy += (double) a[c][(size_t) i] * a[c][(size_t) i];
                }
        }

        EXPECT_EQ (mismatches, 0) << s.sampleRate << " Hz, blocks of " << s.blockSize << (s.stereo ? " stereo" : " mono")
                                  << (wide ? ", wide combs" : ", plain combs");
        // Two silent outputs would agree perfectly, so the reference must have produced some
        // energy for the match to mean anything.
        EXPECT_GT (energy, 1.0) << "the scenario must make sound";
    }
}
} // namespace
} // namespace vantorel
