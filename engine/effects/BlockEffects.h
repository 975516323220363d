#pragma once

#include "engine/effects/DriveEffect.h"
#include "engine/effects/EqEffect.h"
#include "engine/effects/FxSlotParams.h"
#include "engine/effects/PitchEffect.h"
#include "engine/effects/RotaryEffect.h"
#include "engine/effects/SpectralEffect.h"
#include "engine/effects/SquashEffect.h"
#include "engine/effects/StereoImageEffect.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The running state of the seven block effects of one slot, side by side: a slot keeps each
// type's state apart, so a type left and chosen again resumes from its own (normally reset)
// state. The slot dispatcher owns one per slot.

namespace vantorel
{
struct BlockEffectSlot
{
    DriveEffect drive;
    RotaryEffect rotary;
    SpectralEffect spectral;
    PitchEffect pitch;
    EqEffect eq;
    StereoImageEffect stereo;
    SquashEffect squash;

    // Sizes every line and ring for the sample rate (storage of an unchanged size is kept) and
    // resets every type. Not for the audio thread.
    void prepare (double sampleRate);

    // Returns one type's state to its initial values; types other than the seven do nothing.
    void reset (int type) noexcept;
    void resetAll() noexcept;
};

// True for the seven types this file processes.
bool isBlockEffectType (int type) noexcept;

// The delay a type puts on its whole output (wet and dry alike): SPECTRAL's frame, 0 otherwise.
int blockEffectLatency (int type) noexcept;

// The dispatcher's switch: runs the block effect of `type` on the first numSamples samples of
// the buffer, in place. `oversampling` is the global sub-sample count (1, 2 or 4) that DRIVE
// follows. Any other type returns at once and touches nothing.
void processBlockEffect (int type, BlockEffectSlot& slot, juce::AudioBuffer<float>& buffer, int numSamples,
                         const FxSlotParams& params, int oversampling) noexcept;
} // namespace vantorel
