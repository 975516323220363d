#pragma once

#include "engine/core/FxCatalogue.h"

#include <cstddef>
#include <cstdint>

namespace vantorel
{
// The per-block settings of one rack effect slot: a fixed record of 65 four-byte fields. Each
// effect type fills the fields it reads from its parameters once per block; every field a type
// leaves alone keeps the reset value given here, which is also what a fresh block holds.
// Fields shared between types (mix, feedback, tone, mode, damp, width, ...) mean the same
// thing to all of them.
struct RackSlotSettings
{
    // All types
    float mix = 0.0f;       // current wet amount
    float mixTarget = 0.0f; // wet amount at the end of the block

    // CHORUS, FLANGER, PHASER
    float rateHz = 0.0f;
    float depth = 0.0f; // PHASER
    float baseDelay = 0.0f;
    float depthSamples = 0.0f;
    float feedback = 0.0f;
    float phaseOffset = 0.25f;    // channels other than 0
    float toneCoefficient = 1.0f; // CHORUS, CRUSH; 1 = open
    float polaritySign = 1.0f;    // FLANGER
    std::int32_t stages = 4;      // PHASER
    float centre = 0.15f;         // PHASER

    // EXCITER (tone also RUIN)
    float tone = 0.0f;
    float drive = 0.0f;
    float harmonics = 0.0f;
    float focusCoefficient = 0.0f;
    float gate = 0.0f;

    // CRUSH (bits also DELAY "Digital")
    std::int32_t bits = 4;
    std::int32_t holdSamples = 1;

    // DELAY
    std::int32_t delaySamples = 1;
    float delayLeft = 1.0f;
    float delayRight = 1.0f;
    float feedbackLeft = 0.0f;
    bool pingPong = false;
    std::uint8_t pingPongPadding[3] {}; // keeps the record free of unspecified bytes
    float feedbackRight = 0.0f;
    float cross = 0.0f;
    float loCutCoefficient = 0.0f; // also REVERB
    std::int32_t mode = 0;         // DELAY character, RUIN curve
    float wowDepth = 0.0f;
    float flutterDepth = 0.0f;
    float wowRateHz = 0.0f;
    float flutterRateHz = 0.0f;
    float damp = 0.0f; // also REVERB, CONV
    float saturation = 0.0f;
    float noise = 0.0f;
    float hiCutCoefficient = 1.0f; // 1 = open
    float quantStep = 0.0f;
    float diffuse = 0.0f;

    // RUIN
    float gain = 0.0f;

    // FILTER
    std::int32_t model = 0;
    std::int32_t stageCount = 1;
    float cutoff = 0.5f;    // position 0..1, 20 x 900^position Hz
    float resonance = 0.0f; // 0..1
    float character = 0.0f;

    // RUIN
    float bias = 0.0f;

    // REVERB, CONV
    std::int32_t typeSelect = 0;
    float size = 0.0f;
    std::int32_t preDelaySamples = 0;

    // RING
    float ringStep = 0.0f;

    // REVERB (and any stereo width)
    float width = 1.0f;

    // RING
    float shape = 0.0f;
    float spread = 0.0f;
    float ringFeedback = 0.0f;

    // SHIFT
    float shiftStep = 0.0f;
    float shiftSpread = 0.0f;
    float shiftFeedback = 0.0f;

    // RESON
    float bandCoefficient[3] {};
    float bandGain[3] {};
    float spare[2] {}; // unused; the record keeps its fixed size
    float damping = 1.0f;
};

constexpr int numRackSlotSettingsFields = 65;

static_assert (sizeof (RackSlotSettings) == numRackSlotSettingsFields * 4, "65 four-byte fields");
static_assert (offsetof (RackSlotSettings, phaseOffset) == 7 * 4, "field 8");
static_assert (offsetof (RackSlotSettings, bits) == 17 * 4, "field 18");
static_assert (offsetof (RackSlotSettings, pingPong) == 23 * 4, "field 24");
static_assert (offsetof (RackSlotSettings, hiCutCoefficient) == 35 * 4, "field 36");
static_assert (offsetof (RackSlotSettings, stageCount) == 40 * 4, "field 41");
static_assert (offsetof (RackSlotSettings, width) == 49 * 4, "field 50");
static_assert (offsetof (RackSlotSettings, damping) == 64 * 4, "field 65");

// Writes the reset values into every slot's block.
void initRackSlotSettings (RackSlotSettings (&blocks)[numFxSlots]) noexcept;
} // namespace vantorel
