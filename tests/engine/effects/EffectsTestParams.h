#pragma once

#include "engine/core/FxCatalogue.h"
#include "engine/core/ProcessorBindings.h"

#include <atomic>
#include <deque>

namespace vantorel::test
{
// Parameter values the effects section's tests point their bindings at; addresses are stable.
struct ParamStore
{
    std::deque<std::atomic<float>> values;

    ParamPtr make (float value)
    {
        values.emplace_back (value);
        return &values.back();
    }

    void set (ParamPtr p, float value) { const_cast<std::atomic<float>*> (p)->store (value); }

    // Binds parameter `index` of `type` in `slot` (and switches the slot on).
    ParamPtr slotParam (FxRackBindings& rack, int slot, int type, int index, float value)
    {
        if (rack.slots[slot][0] == nullptr)
            rack.slots[slot][0] = make (1.0f);
        auto p = make (value);
        rack.slots[slot][1 + fxParamOffset (type) + index] = p;
        return p;
    }
};
} // namespace vantorel::test
