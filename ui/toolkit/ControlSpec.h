#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <type_traits>

// The description of one parameter control as data. Producers build these on the stack and copy
// vectors of them byte for byte; the control that is built from a record copies what it needs,
// so the record owns nothing: texts point at literals or interned ids, hooks are plain functions.

namespace vantorel
{
struct PickerCategory;

// Which control a record builds. Values outside 0..9 are read as Knob.
enum class ControlKind : std::int32_t
{
    Knob = 0,           // knob; a choice list of two or more gives a list box without arrows
    PieDial = 1,        // small dial; a choice list gives a stepper
    Stepper = 2,        // list box with "<" and ">" buttons
    BubbleStepper = 3,  // stepper field with painted arrows and the stepper bubble
    SteppedKnob = 4,    // knob that stops at the choices
    SteppedPieDial = 5, // pie dial that stops at the choices
    DragField = 6,      // field, vertical drag steps through the values
    CycleField = 7,     // field, a click selects the next choice
    ModField = 8,       // field, left drag sets the value, right drag the modulation depth
    ListStepper = 9     // stepper field whose text opens the selection panel
};

struct ControlSpec
{
    using ChoiceGroupsHook = PickerCategory (*)();
    using ChoiceFilterHook = bool (*) (int choice);
    using TextHook = juce::String (*) (const juce::AudioProcessorValueTreeState&);
    using TextToValueHook = float (*) (const juce::String& typed);

    const char* parameterId = nullptr;
    const char* caption = nullptr;
    bool bipolar = false;
    ControlKind kind = ControlKind::Knob;
    bool captionShowsValue = false;
    bool mediumSize = false;
    bool labelled = false;
    bool valueOnHover = false;
    bool levelBar = false;
    bool compact = false;
    bool inStrip = false;
    bool newPage = false;
    bool inFieldRow = false;
    bool plainCase = false;
    bool macro = false;
    ChoiceGroupsHook choiceGroups = nullptr;
    ChoiceFilterHook choiceFilter = nullptr;
    bool groupByPrefix = false;
    const char* dimmingParameterId = nullptr;
    std::int32_t dimmingChoiceCount = 0;
    std::uint32_t dimmingMask = 0;
    TextHook valueTextHook = nullptr;
    const char* valueTextParameterId = nullptr;
    TextHook captionHook = nullptr;
    const char* captionParameterId = nullptr;
    TextToValueHook textToValueHook = nullptr;
    const char* steppingParameterId = nullptr;
    std::int32_t stepCount = 0;
    std::int32_t fieldSlot = -1;
    const char* longCaption = nullptr;
    const char* offName = nullptr;
    const char* onName = nullptr;
    const char* buttonText = nullptr;
};

static_assert (std::is_trivially_copyable_v<ControlSpec>, "control records are copied byte for byte");

// How a kind is drawn: a rotary slider for knobs and pie dials, a list box for steppers, and a
// field that the control paints itself.
enum class ControlStyle : std::int32_t
{
    Knob,
    PieDial,
    Stepper,
    Field
};

// How values move: over the whole range, from choice to choice, or one choice per 32 px of drag.
enum class ControlStepping : std::int32_t
{
    Continuous,
    Stepped,
    DragStepped
};

// Preferred control heights, indexed by size class.
constexpr int controlHeightForSizeClass[3] = { 64, 48, 32 };

// A kind read from stored or computed data: anything outside the enumeration is a knob.
constexpr ControlKind effectiveKind (ControlKind kind) noexcept
{
    const auto value = static_cast<std::int32_t> (kind);
    return value >= 0 && value <= 9 ? kind : ControlKind::Knob;
}

constexpr ControlStyle styleOf (ControlKind kind) noexcept
{
    switch (effectiveKind (kind))
    {
        case ControlKind::PieDial:
        case ControlKind::SteppedPieDial:
            return ControlStyle::PieDial;
        case ControlKind::Stepper:
        case ControlKind::BubbleStepper:
        case ControlKind::ListStepper:
            return ControlStyle::Stepper;
        case ControlKind::DragField:
        case ControlKind::CycleField:
        case ControlKind::ModField:
            return ControlStyle::Field;
        case ControlKind::Knob:
        case ControlKind::SteppedKnob:
            break;
    }
    return ControlStyle::Knob;
}

constexpr ControlStepping steppingOf (ControlKind kind) noexcept
{
    switch (effectiveKind (kind))
    {
        case ControlKind::Knob:
        case ControlKind::PieDial:
        case ControlKind::ModField:
            return ControlStepping::Continuous;
        case ControlKind::DragField:
            return ControlStepping::DragStepped;
        case ControlKind::Stepper:
        case ControlKind::BubbleStepper:
        case ControlKind::SteppedKnob:
        case ControlKind::SteppedPieDial:
        case ControlKind::CycleField:
        case ControlKind::ListStepper:
            break;
    }
    return ControlStepping::Stepped;
}

// 2 for the pie-dial style, else 1 for a medium-size record, else 0.
constexpr int sizeClassOf (const ControlSpec& spec) noexcept
{
    return styleOf (spec.kind) == ControlStyle::PieDial ? 2 : (spec.mediumSize ? 1 : 0);
}
} // namespace vantorel
