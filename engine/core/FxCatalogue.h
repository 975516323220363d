#pragma once

// The effect-type catalogue and the per-slot parameter tables: one place that fixes
// the type numbers (stored in patches), the parameter suffixes of every type and the
// position of every slot parameter, so that the catalogue, the rack, the voices and
// the modulation matrix index slot parameters the same way.

namespace vantorel
{
enum FxType : int
{
    fxEmpty = 0, fxDrive, fxRotary, fxSpectral, fxChorus, fxFlanger, fxPhaser, fxExciter, fxCrush,
    fxDelay, fxReverb, fxConv, fxRuin, fxPitch, fxEq, fxStereo, fxSquash, fxFilter, fxRing,
    fxReson, fxShift, fxString, fxVowel, fxSub, fxPunch, fxDrift
};

constexpr int numFxTypes = 26;          // including "Empty"
constexpr int numFxSlots = 6;
constexpr int fxParamsPerSlot = 159;
constexpr int maxFxTypeParams = 20;
constexpr int fxSlotParamIdCount = numFxSlots * fxParamsPerSlot + 2 * numFxSlots; // 966

struct FxTypeInfo
{
    int id;
    const char* name;     // short name, also the slot's choice text
    int rack;             // 0: block effect run by the dispatcher, 1: run by the rack
    const char* longName; // null when the short name is the long name
};

extern const FxTypeInfo fxTypes[numFxTypes];

// Per type up to 20 suffixes, then null entries; the 21st entry is always null.
extern const char* const fxParamSuffixes[numFxTypes][maxFxTypeParams + 1];

// Entries s*159 + offset(type) + k: "fx-slot<s+1>-<suffix k>"; then "fx-slot1".."fx-slot6",
// then "fx-slot1-lane".."fx-slot6-lane".
extern const char* const* const fxSlotParamIds;

extern const char* const fxOnParamIds[numFxSlots];
extern const char* const fxNoteParamIds[numFxSlots];

extern const int bitDepths[11];

int fxParamCount (int type) noexcept;
int fxParamOffset (int type) noexcept;
const char* fxSlotParamId (int slot, int type, int index) noexcept;
int fxTypeFromValue (float x) noexcept;
int bitsFromValue (float x) noexcept;
bool runsPerNote (int type, bool perNoteSwitch) noexcept;

inline float valueOr (const float* value, float fallback) noexcept
{
    return value != nullptr ? *value : fallback;
}
} // namespace vantorel
