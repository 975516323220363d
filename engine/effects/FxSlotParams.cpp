/*
 * Resolves a slot's parameter values through a table of atomic pointers and adds the block's
 * modulation offset. Entry 0 of the table is the on switch, so a type's parameters start at 1 plus
 * its catalogue offset, while destinations are numbered without that extra 1.
 */
#include "engine/effects/FxSlotParams.h"

#include "engine/core/DspMath.h"
#include "engine/core/FxCatalogue.h"
#include "engine/modulation/ModIds.h"

namespace vantorel
{
namespace
{
float load (const std::atomic<float>* p) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : 0.0f;
}

} // namespace

bool FxSlotParams::isOn() const noexcept
{
    return table != nullptr && load (table[0]) > 0.5f;
}

float FxSlotParams::value (int type, int index) const noexcept
{
    // Checking against the type's own count keeps a bad index from reading the neighbouring type's
    // entries.
    if (table == nullptr || index < 0 || index >= fxParamCount (type))
        return 0.0f;
    return load (table[1 + fxParamOffset (type) + index]);
}

int FxSlotParams::destination (int type, int index) const noexcept
{
    return fxDestinationIndex (slot, fxParamOffset (type) + index);
}

float FxSlotParams::offsetOf (int d) const noexcept
{
    // A destination outside the table counts as unmodulated.
    if (modulationOffsets == nullptr || d < 0 || d >= numModDestinations)
        return 0.0f;
    return modulationOffsets[d].load (std::memory_order_relaxed);
}

float FxSlotParams::modulated (int type, int index) const noexcept
{
    return clampUnit (value (type, index) + offsetOf (destination (type, index)));
}

void FxSlotParams::readModulated (int type, float* out, int count) const noexcept
{
    const int offset = fxParamOffset (type);
    const int available = fxParamCount (type);

    for (int i = 0; i < count; ++i)
    {
        const float raw = (table != nullptr && i < available) ? load (table[1 + offset + i]) : 0.0f;
        out[i] = clampUnit (raw + offsetOf (fxDestinationIndex (slot, offset + i)));
    }
}

const float* FxSlotParams::modulationRow (int d, int& length) const noexcept
{
    length = 0;
    // The row count comes from the buffer itself, so a buffer with fewer channels yields null
    // instead of an invalid read.
    if (modulationBuffers == nullptr || d < 0 || d >= modulationBuffers->getNumChannels())
        return nullptr;

    length = modulationBuffers->getNumSamples();
    return modulationBuffers->getReadPointer (d);
}

int oversamplingFactorFromValue (float value) noexcept
{
    // Thirds of the range select the choice: 0.5 gives 1, hence 2 sub-samples, and 1.0 gives 3,
    // limited to 2, hence 4. NaN fails the comparison and reads as 1 sub-sample.
    const int choice = value > 0.0f ? juce::jlimit (0, 2, (int) std::floor (std::min (value, 1.0f) * 3.0f)) : 0;
    return 1 << choice;
}
} // namespace vantorel
