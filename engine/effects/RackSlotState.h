#pragma once

#include "engine/core/CrushKernel.h"
#include "engine/core/FxCatalogue.h"
#include "engine/core/ResonKernel.h"
#include "engine/core/RingKernel.h"
#include "engine/core/RuinKernel.h"
#include "engine/core/ShiftKernel.h"
#include "engine/voice/FilterUnit.h"

#include <cstdint>

// The running state of the per-sample rack effects of one slot. The delay memories live in
// the slot's FxSlotDelayLines; everything here is plain values the audio thread resets.

namespace vantorel
{
struct RackSlotState
{
    float previousMix = -1.0f; // the last block's final wet amount, negative before the first

    // CHORUS, FLANGER, PHASER
    float chorusPhase = 0.0f, flangerPhase = 0.0f, phaserPhase = 0.0f;
    float chorusLowPass[2] {};
    float phaserStage[2][8] {};
    float phaserFeedback[2] {};

    // EXCITER
    float exciterLow[2] {}, exciterFocus[2] {}, exciterEnvelope[2] {}, exciterDc[2] {}, exciterPrevious[2] {};

    // CRUSH
    int crushCounter = 0; // samples left of the current hold
    float crushHeld[2] {}, crushLowPass[2] {};

    // RUIN
    float ruinDc[2] {}, ruinPrevious[2] {}, ruinLowPass[2] {};

    // RING
    float ringPhase = 0.0f;
    float ringFeedback[2] {};

    // RESON
    float resonLow[2][3] {}, resonBand[2][3] {};

    // SHIFT
    float shiftCos = 1.0f, shiftSin = 0.0f;
    float shiftX[2][4][4] {}, shiftY[2][4][4] {}; // per section {in[n-1], in[n-2], out[n-1], out[n-2]}
    float shiftPreviousInput[2] {}, shiftFeedback[2] {};

    // DELAY
    float wowPhase = 0.0f, flutterPhase = 0.0f;
    std::uint32_t noiseState = 0;
    float delayLowCutA[2] {}, delayLowCutB[2] {}, delayDamp[2] {}, delayHiCut1[2] {}, delayHiCut2[2] {},
        delayDiffuse[2] {};

    // FILTER
    FilterUnit filter;
    int filterModel = -1;
    float filterDry[2][64] {};
    int filterDryWrite = 0;

    // Lane blocks (REVERB, CONV)
    bool asleep = false;
    std::int32_t silentSamples = 0;
    float requestedSize = -1.0f, requestedDamp = -1.0f;

    // The shared kernels' views onto this slot's memory.
    CrushKernel::State crushState() noexcept { return { crushHeld, crushLowPass, &crushCounter }; }
    RuinKernel::State ruinState() noexcept { return { ruinDc, ruinPrevious, ruinLowPass }; }
    RingKernel<PolynomialSine>::State ringState() noexcept { return { &ringPhase, ringFeedback }; }
    ResonKernel::State resonState() noexcept { return { resonLow, resonBand }; }
    ShiftKernel::State shiftState() noexcept
    {
        return { &shiftCos, &shiftSin, shiftX, shiftY, shiftPreviousInput, shiftFeedback };
    }

    // Returns the part of `type` to its initial values (the delay memories are cleared by the
    // owner of the lines).
    void reset (int type) noexcept;
};
} // namespace vantorel
