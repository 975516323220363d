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
            for (auto& channel : phaserStage)
                std::fill (std::begin (channel), std::end (channel), 0.0f);
            std::fill (std::begin (phaserFeedback), std::end (phaserFeedback), 0.0f);
            break;
        case fxExciter:
            for (int c = 0; c < 2; ++c)
                exciterLow[c] = exciterFocus[c] = exciterEnvelope[c] = exciterDc[c] = exciterPrevious[c] = 0.0f;
            break;
        case fxCrush:
            crushCounter = 0;
            for (int c = 0; c < 2; ++c)
                crushHeld[c] = crushLowPass[c] = 0.0f;
            break;
        case fxRuin:
            for (int c = 0; c < 2; ++c)
                ruinDc[c] = ruinPrevious[c] = ruinLowPass[c] = 0.0f;
            break;
        case fxRing:
            ringPhase = 0.0f;
            ringFeedback[0] = ringFeedback[1] = 0.0f;
            break;
        case fxReson:
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 3; ++k)
                    resonLow[c][k] = resonBand[c][k] = 0.0f;
            break;
        case fxShift:
            shiftCos = 1.0f;
            shiftSin = 0.0f;
            for (int c = 0; c < 2; ++c)
            {
                for (int k = 0; k < 4; ++k)
                    for (int m = 0; m < 4; ++m)
                        shiftX[c][k][m] = shiftY[c][k][m] = 0.0f;
                shiftPreviousInput[c] = shiftFeedback[c] = 0.0f;
            }
            break;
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
