/*
 * Turns a type number into a call on one of a slot's seven effect objects. prepare readies all of
 * them, so a change of type needs no new preparation, and reset and processBlockEffect then touch
 * just the one chosen. The three switches must name the same types: one that isBlockEffectType
 * accepts but processBlockEffect lacks would leave its audio unchanged with no error.
 */
#include "engine/effects/BlockEffects.h"

#include "engine/core/FxCatalogue.h"

namespace vantorel
{
void BlockEffectSlot::prepare (double sampleRate)
{
    drive.prepare (sampleRate);
    rotary.prepare (sampleRate);
    spectral.prepare (sampleRate);
    pitch.prepare (sampleRate);
    eq.prepare (sampleRate);
    stereo.prepare (sampleRate);
    squash.prepare (sampleRate);
}

void BlockEffectSlot::reset (int type) noexcept
{
    switch (type)
    {
        case fxDrive: drive.reset(); break;
        case fxRotary: rotary.reset(); break;
        case fxSpectral: spectral.reset(); break;
        case fxPitch: pitch.reset(); break;
        case fxEq: eq.reset(); break;
        case fxStereo: stereo.reset(); break;
        case fxSquash: squash.reset(); break;
        default: break;
    }
}

void BlockEffectSlot::resetAll() noexcept
{
    // Walks the whole catalogue range; types that are not block effects fall to the default in
    // reset, so a new one is covered once reset has a case for it.
    for (int type = 0; type < numFxTypes; ++type)
        reset (type);
}

bool isBlockEffectType (int type) noexcept
{
    switch (type)
    {
        case fxDrive:
        case fxRotary:
        case fxSpectral:
        case fxPitch:
        case fxEq:
        case fxStereo:
        case fxSquash:
            return true;
        default:
            return false;
    }
}

int blockEffectLatency (int type) noexcept
{
    // Depends on the type alone, so the figure is the same at every sample rate and setting.
    return type == fxSpectral ? SpectralEffect::latencySamples : 0;
}

void processBlockEffect (int type, BlockEffectSlot& slot, juce::AudioBuffer<float>& buffer, int numSamples,
                         const FxSlotParams& params, int oversampling) noexcept
{
    switch (type)
    {
        case fxDrive: slot.drive.process (buffer, numSamples, params, oversampling); break;
        case fxRotary: slot.rotary.process (buffer, numSamples, params); break;
        case fxSpectral: slot.spectral.process (buffer, numSamples, params); break;
        case fxPitch: slot.pitch.process (buffer, numSamples, params); break;
        case fxEq: slot.eq.process (buffer, numSamples, params); break;
        case fxStereo: slot.stereo.process (buffer, numSamples, params); break;
        case fxSquash: slot.squash.process (buffer, numSamples, params); break;
        default: break;
    }
}
} // namespace vantorel
