/*
 * Collects the settings of one control in a single ControlSpec through chained calls. Each step
 * writes straight into that record and returns the same builder, so different steps can come in
 * any order and a repeated one overwrites the earlier value. The chain ends when the builder is
 * converted to a ControlSpec.
 */
#pragma once

#include "ui/toolkit/ControlSpec.h"

// Writes a control record the way the panel tables read: the id, caption and kind, then only
// the fields that differ from the defaults.
//     ControlSpecBuilder ("osc1-spread", "Spread").labelled().dimmedBy ("osc1-unison", 8, 1)

namespace vantorel
{
class ControlSpecBuilder
{
public:
    // The id and caption are required; a control is a knob unless a kind is given.
    ControlSpecBuilder (const char* parameterId, const char* caption, ControlKind kind = ControlKind::Knob) noexcept
    {
        spec.parameterId = parameterId;
        spec.caption = caption;
        spec.kind = kind;
    }

    // The plain switches can be turned on but not off again, so leave the call out to keep a
    // default.
    ControlSpecBuilder& bipolar() noexcept { return set (spec.bipolar); }
    ControlSpecBuilder& captionShowsValue() noexcept { return set (spec.captionShowsValue); }
    ControlSpecBuilder& mediumSize() noexcept { return set (spec.mediumSize); }
    ControlSpecBuilder& labelled() noexcept { return set (spec.labelled); }
    ControlSpecBuilder& valueOnHover() noexcept { return set (spec.valueOnHover); }
    ControlSpecBuilder& levelBar() noexcept { return set (spec.levelBar); }
    ControlSpecBuilder& compact() noexcept { return set (spec.compact); }
    ControlSpecBuilder& inStrip() noexcept { return set (spec.inStrip); }
    ControlSpecBuilder& newPage() noexcept { return set (spec.newPage); }
    ControlSpecBuilder& inFieldRow() noexcept { return set (spec.inFieldRow); }
    ControlSpecBuilder& plainCase() noexcept { return set (spec.plainCase); }
    ControlSpecBuilder& groupByPrefix() noexcept { return set (spec.groupByPrefix); }

    ControlSpecBuilder& fieldSlot (int slot) noexcept
    {
        spec.fieldSlot = slot;
        return *this;
    }

    ControlSpecBuilder& longCaption (const char* text) noexcept
    {
        spec.longCaption = text;
        return *this;
    }

    ControlSpecBuilder& buttonText (const char* text) noexcept
    {
        spec.buttonText = text;
        return *this;
    }

    ControlSpecBuilder& switchNames (const char* off, const char* on) noexcept
    {
        // The name for the off state comes first, so swapping the arguments would swap the labels.
        spec.offName = off;
        spec.onName = on;
        return *this;
    }

    // Dimmed while the other parameter, read as `choices` choices, is at a choice whose bit is set.
    ControlSpecBuilder& dimmedBy (const char* parameterId, int choices, std::uint32_t mask) noexcept
    {
        spec.dimmingParameterId = parameterId;
        spec.dimmingChoiceCount = choices;
        // In the example above, mask 1 sets bit 0 alone; a mask of 5 would set bits 0 and 2. With
        // 32 bits, it can mark no choice beyond the 32nd.
        spec.dimmingMask = mask;
        return *this;
    }

    ControlSpecBuilder& valueText (ControlSpec::TextHook hook, const char* watchedId) noexcept
    {
        // The hook and the id of its watched parameter are set together, so one cannot be changed
        // without the other.
        spec.valueTextHook = hook;
        spec.valueTextParameterId = watchedId;
        return *this;
    }

    ControlSpecBuilder& captionText (ControlSpec::TextHook hook, const char* watchedId) noexcept
    {
        spec.captionHook = hook;
        spec.captionParameterId = watchedId;
        return *this;
    }

    ControlSpecBuilder& choiceGroups (ControlSpec::ChoiceGroupsHook hook) noexcept
    {
        spec.choiceGroups = hook;
        return *this;
    }

    ControlSpecBuilder& choiceFilter (ControlSpec::ChoiceFilterHook hook) noexcept
    {
        spec.choiceFilter = hook;
        return *this;
    }

    // Not explicit, so a chain can stand directly where a ControlSpec is expected. It returns a
    // copy, and later calls on the builder do not alter it.
    operator ControlSpec() const noexcept { return spec; }

private:
    // The flag must belong to this builder's own spec, since the reference is written through
    // directly.
    ControlSpecBuilder& set (bool& flag) noexcept
    {
        flag = true;
        return *this;
    }

    ControlSpec spec;
};
} // namespace vantorel
