/*
 * Checks a default ControlSpec and the three lookups that turn a kind into a style, a stepping and
 * a size class. The size class in turn indexes controlHeightForSizeClass: a plain knob is class 0
 * and 64 high, while with mediumSize it is class 1 and 48 high.
 */
#include "ui/toolkit/ControlSpec.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
TEST (ControlSpec, UnsetFieldsAreZeroExceptTheFieldSlot)
{
    const ControlSpec spec;
    EXPECT_EQ (spec.kind, ControlKind::Knob);
    // Slot 0 is a valid-looking index, so -1 is what marks an unset one.
    EXPECT_EQ (spec.fieldSlot, -1);
    EXPECT_EQ (spec.parameterId, nullptr);
    EXPECT_EQ (spec.choiceGroups, nullptr);
    EXPECT_EQ (spec.dimmingMask, 0u);
    EXPECT_EQ (spec.stepCount, 0);
    EXPECT_FALSE (spec.bipolar || spec.mediumSize || spec.inFieldRow || spec.macro);
}

TEST (ControlSpec, EachKindHasItsStyleSteppingAndSizeClass)
{
    using S = ControlStyle;
    using P = ControlStepping;
    struct Case
    {
        // An int rather than a ControlKind, so the table can hold numbers such as -1 and 1000;
        // these must fall back to a continuous knob.
        int kind;
        S style;
        P stepping;
        int sizeClass;       // plain record
        int mediumSizeClass; // with mediumSize
    };
    const Case cases[] = {
        { 0, S::Knob, P::Continuous, 0, 1 },     { 1, S::PieDial, P::Continuous, 2, 2 },
        { 2, S::Stepper, P::Stepped, 0, 1 },     { 3, S::Stepper, P::Stepped, 0, 1 },
        { 4, S::Knob, P::Stepped, 0, 1 },        { 5, S::PieDial, P::Stepped, 2, 2 },
        { 6, S::Field, P::DragStepped, 0, 1 },   { 7, S::Field, P::Stepped, 0, 1 },
        { 8, S::Field, P::Continuous, 0, 1 },    { 9, S::Stepper, P::Stepped, 0, 1 },
        { 10, S::Knob, P::Continuous, 0, 1 },    { -1, S::Knob, P::Continuous, 0, 1 },
        { 1000, S::Knob, P::Continuous, 0, 1 },
    };
    for (const auto& c : cases)
    {
        ControlSpec spec;
        spec.kind = static_cast<ControlKind> (c.kind);
        EXPECT_EQ (styleOf (spec.kind), c.style) << c.kind;
        EXPECT_EQ (steppingOf (spec.kind), c.stepping) << c.kind;
        EXPECT_EQ (sizeClassOf (spec), c.sizeClass) << c.kind;
        // Only the size class is read again. Both pie dials stay at class 2, 32 high, whatever
        // this flag says.
        spec.mediumSize = true;
        EXPECT_EQ (sizeClassOf (spec), c.mediumSizeClass) << c.kind;
    }
    EXPECT_EQ (controlHeightForSizeClass[0], 64);
    EXPECT_EQ (controlHeightForSizeClass[1], 48);
    EXPECT_EQ (controlHeightForSizeClass[2], 32);
}
} // namespace
} // namespace vantorel
