/*
 * Returns one slot's running state to its start for a single effect type, leaving the fields that
 * belong to other types as they were. A switch on the type picks the fields, and the types built
 * on shared kernels hand those kernels a view that points into this same record. A type without a
 * case changes only the stored mix.
 */
#include "engine/effects/RackSlotState.h"

#include <algorithm>
#include <iterator>

namespace vantorel
{
void RackSlotState::reset (int type) noexcept
{
    previousMix = -1.0f;

    switch (type)
    {
        case fxChorus:
            chorusPhase = 0.0f;
            std::fill (std::begin (chorusLowPass), std::end (chorusLowPass), 0.0f);
            break;
        case fxFlanger:
            flangerPhase = 0.0f;
            break;
        case fxPhaser:
            phaserPhase = 0.0f;
            // All eight stages of both channels are cleared, whatever stage count the slot is set
            // to, so raising the count later cannot bring back old values.
            for (auto& channel : phaserStage)
                std::fill (std::begin (channel), std::end (channel), 0.0f);
            std::fill (std::begin (phaserFeedback), std::end (phaserFeedback), 0.0f);
            break;
        case fxExciter:
            for (int c = 0; c < 2; ++c)
                exciterLow[c] = exciterFocus[c] = exciterEnvelope[c] = exciterDc[c] = exciterPrevious[c] = 0.0f;
            break;
        case fxCrush: CrushKernel::reset (crushState()); break;
        case fxRuin: RuinKernel::reset (ruinState()); break;
        case fxRing: RingKernel<PolynomialSine>::reset (ringState()); break;
        case fxReson: ResonKernel::reset (resonState()); break;
        case fxShift: ShiftKernel::reset (shiftState()); break;
        case fxDelay:
            wowPhase = flutterPhase = 0.0f;
            noiseState = 0;
            for (int c = 0; c < 2; ++c)
                delayLowCutA[c] = delayLowCutB[c] = delayDamp[c] = delayHiCut1[c] = delayHiCut2[c] =
                    delayDiffuse[c] = 0.0f;
            break;
        case fxFilter:
            filter.reset();
            filterModel = -1;
            for (auto& ring : filterDry)
                std::fill (std::begin (ring), std::end (ring), 0.0f);
            filterDryWrite = 0;
            break;
        case fxReverb:
        // Both types use the same sleep and request fields, so a reset for either one clears them
        // for the other.
        case fxConv:
            asleep = false;
            silentSamples = 0;
            requestedSize = requestedDamp = -1.0f;
            break;
        default:
            break;
    }
}
} // namespace vantorel
