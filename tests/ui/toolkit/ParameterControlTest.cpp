/*
 * Exercises parameter controls as a user, a host and an animation clock would, and compares what
 * the control shows with what the parameter holds. The usual path is a spec passed to make(), a
 * click or an outside parameter change, then a look at the shown text, the parameter value and the
 * gestures recorded on the host side. Choice parameters use normalised values at the centre of
 * each choice's slot, which explains fractions such as 1.5 / 6. Clicks on real buttons arrive
 * through the message loop and need pump(), whereas bubble and panel animations are finished with
 * the settle calls before their geometry is used.
 */
#include "ui/toolkit/ParameterControl.h"

#include "ControlTestSupport.h"
#include "FixedTempo.h"
#include "ParameterControlFixture.h"
#include "ToolkitTestSupport.h"
#include "VirtualDisplay.h"
#include "processor/VantorelProcessor.h"
#include "engine/core/FxCatalogue.h"
#include "ui/effects/FxControlTemplates.h"
#include "ui/modulators/ModulatorValueTexts.h"
#include "ui/toolkit/ControlTickers.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StepperBubble.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/VantorelLookAndFeel.h"

#include <memory>
#include <optional>

namespace vantorel
{
namespace
{
// Two prefixes, W and C, deliberately interleaved so that grouping by prefix has to reorder them.
// The bytes \xc2\xb7 are a UTF-8 middle dot, which is why the strings go through fromUTF8.
PickerCategory prefixedGroups()
{
    PickerCategory category;
    category.title = "SHAPES";
    category.entries.push_back ({ "All", { juce::String::fromUTF8 ("W \xc2\xb7 one"), juce::String::fromUTF8 ("C \xc2\xb7 one"),
                                           juce::String::fromUTF8 ("W \xc2\xb7 two"), juce::String::fromUTF8 ("C \xc2\xb7 two") } });
    return category;
}

// Flat indices run on through the groups: Soft holds 0 and 1, Hard holds 2 to 4, so "Pulse" is 4.
PickerCategory twoGroups()
{
    PickerCategory category;
    category.title = "SHAPES";
    category.entries.push_back ({ "Soft", { "Sine", "Tri" } });
    category.entries.push_back ({ "Hard", { "Saw", "Square", "Pulse" } });
    return category;
}

// Leaves a single choice, one fewer than a filter needs to take effect.
bool keepOnlyFirst (int choice) { return choice == 0; }
// Keeps 0, 2 and 4 of six choices.
bool keepEven (int choice) { return choice % 2 == 0; }
// An empty result makes the control fall back to the caption in its spec.
juce::String emptyCaption (const juce::AudioProcessorValueTreeState&) { return {}; }

class ParameterControlTest : public ParameterControlFixture
{
};

// A custom value text is made again only when something it reads moved, and then always.
TEST_F (ParameterControlTest, CustomValueTextsFollowEveryInputAndOnlyThose)
{
    param ("fx-slot2-delay-sync").setValueNotifyingHost (1.0f);
    param ("fx-slot2-delay-time").setValueNotifyingHost (0.53f);
    test::FixedTempo playHead;
    // The slot argument counts from zero, so 1 addresses the "fx-slot2" parameters. The first spec
    // in the list is the delay time.
    auto& delay = make (fxSlotControlSpecs (1, fxDelay)[0]);

    param ("lfo1-sync").setValueNotifyingHost (1.0f);
    // The middle of slot 11 out of 24, counted from zero, which reads "1/4".
    param ("lfo1-rate").setValueNotifyingHost (11.5f / 24.0f);
    auto& rate = make (specOf ("lfo1-rate"), { 100, 20, 64, 64 });
    int asked = 0;
    auto& s = state();
    // The hook counts its own calls. The list at the end names the parameters whose movement makes
    // the text stale; the rate text depends on sync as well as on the rate itself.
    rate.setTextHooks ([&s, &asked] { ++asked; return lfoRateText (s, "lfo1"); }, {},
                       { s.getParameter ("lfo1-rate"), s.getParameter ("lfo1-sync") });

    const auto tick = [&] { delay.refreshFrame (farAway); rate.refreshFrame (farAway); };
    tick();
    EXPECT_EQ (delay.shownValueText(), "1/4  500 ms");
    EXPECT_EQ (rate.shownValueText(), "1/4");

    // Counted after the first tick, so the calls needed to build the initial text do not matter.
    const int before = asked;
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ (asked, before) << "nothing moved";

    // The cases run in order and each builds on the one before: the tempo stays at 60 for the
    // rest. A quarter note then lasts 1000 ms instead of 500, and a dotted sixteenth, 0.375 of a
    // beat, lasts 375 ms. The tempo case leaves the rate text alone because that text contains no
    // milliseconds. A null text stands for the parameter's own plain text, expected while sync is
    // off.
    const struct { const char* what; std::function<void()> change; const char* delayText; const char* rateText; } cases[] = {
        { "tempo", [&] { test::renderAtTempo (*processor, playHead, 60.0); }, "1/4  1000 ms", "1/4" },
        { "own value", [&] { param ("fx-slot2-delay-time").setValueNotifyingHost (0.3f);
                             param ("lfo1-rate").setValueNotifyingHost (0.5f / 24.0f); }, "1/16.  375 ms", "8 bar" },
        { "sync off", [&] { param ("fx-slot2-delay-sync").setValueNotifyingHost (0.0f);
                            param ("lfo1-sync").setValueNotifyingHost (0.0f); }, nullptr, nullptr },
        { "sync on", [&] { param ("fx-slot2-delay-sync").setValueNotifyingHost (1.0f);
                           param ("lfo1-sync").setValueNotifyingHost (1.0f); }, "1/16.  375 ms", "8 bar" },
    };
    for (const auto& c : cases)
    {
        c.change();
        tick();
        // Looks up the plain text after the change and the tick, so it reflects the current value.
        const auto plain = [] (const char* text, juce::RangedAudioParameter& p) {
            return text != nullptr ? juce::String (text) : p.getCurrentValueAsText();
        };
        EXPECT_EQ (delay.shownValueText(), plain (c.delayText, param ("fx-slot2-delay-time"))) << c.what;
        EXPECT_EQ (rate.shownValueText(), plain (c.rateText, param ("lfo1-rate"))) << c.what;
    }
}

TEST_F (ParameterControlTest, AKnobShowsItsParameterAndWritesWhatTheHostSees)
{
    auto& cutoff = param ("cutoff");
    auto& knob = make (specOf ("cutoff", ControlKind::Knob, "Cutoff"));
    ASSERT_NE (knob.getSlider(), nullptr);
    EXPECT_EQ (knob.getCombo(), nullptr);
    EXPECT_EQ (knob.sizeClass, 0);
    EXPECT_EQ (knob.getCaptionLabel().getText(), "Cutoff");
    EXPECT_EQ (knob.getValueLabel().getText(), cutoff.getCurrentValueAsText());
    // Caption and value share the same strip above the dial. The dial is centred: (64 - 44) / 2 =
    // 10.
    EXPECT_EQ (knob.getCaptionLabel().getBounds(), juce::Rectangle<int> (4, 4, 56, 12));
    EXPECT_EQ (knob.getValueLabel().getBounds(), juce::Rectangle<int> (4, 4, 56, 12));
    EXPECT_EQ (knob.getSlider()->getBounds(), juce::Rectangle<int> (10, 16, 44, 44));

    cutoff.setValueNotifyingHost (0.25f);
    knob.refreshFrame (farAway);
    EXPECT_EQ (knob.getValueLabel().getText(), cutoff.getCurrentValueAsText());

    // Attached after the outside change above, so what it records comes from the slider.
    test::HostRecorder host (*processor);
    // The slider works in the parameter's real units, hence the conversion from 0.7. The
    // synchronous notification makes the write complete before the checks that follow.
    knob.getSlider()->setValue (cutoff.convertFrom0to1 (0.7f), juce::sendNotificationSync);
    EXPECT_NEAR (cutoff.getValue(), 0.7f, 1e-4f);
    EXPECT_NEAR (host.lastValueOf (cutoff), 0.7f, 1e-4f);

    // The ticker keeps the text current without anyone calling the refresh.
    EXPECT_TRUE (ControlTicker::get().holds (&knob));
    cutoff.setValueNotifyingHost (0.9f);
    // A loaded machine may delay the 50 ms ticks; give them up to a second.
    for (int i = 0; i < 20 && knob.getValueLabel().getText() != cutoff.getCurrentValueAsText(); ++i)
        pump (50);
    EXPECT_EQ (knob.getValueLabel().getText(), cutoff.getCurrentValueAsText());
}

TEST_F (ParameterControlTest, EveryKindBuildsItsSubComponent)
{
    // Names the five shapes a control can take, as told apart by builtOf below.
    enum Built { KnobBuilt, ListBox, ArrowStepper, HiddenList, PaintedField };
    struct Case
    {
        ControlKind kind;
        Built overChoices;
        Built overContinuous;
    };
    // Most kinds adapt to the parameter. A plain knob over choices turns into a list box, and a
    // stepper over a continuous range turns into a knob. Only the stepped kinds keep a knob over
    // choices, and the three field kinds are painted in both cases. The value 42 matches no
    // enumerator and must behave like Knob.
    const Case cases[] = {
        { ControlKind::Knob, ListBox, KnobBuilt },          { ControlKind::PieDial, ListBox, KnobBuilt },
        { ControlKind::Stepper, ArrowStepper, KnobBuilt },  { ControlKind::BubbleStepper, ListBox, KnobBuilt },
        { ControlKind::SteppedKnob, KnobBuilt, KnobBuilt }, { ControlKind::SteppedPieDial, KnobBuilt, KnobBuilt },
        { ControlKind::DragField, PaintedField, PaintedField }, { ControlKind::CycleField, PaintedField, PaintedField },
        { ControlKind::ModField, PaintedField, PaintedField },  { ControlKind::ListStepper, HiddenList, KnobBuilt },
        { static_cast<ControlKind> (42), ListBox, KnobBuilt },
    };

    // The order of the tests matters. An arrow stepper also owns a combo box, so its buttons are
    // looked for before the box's visibility decides between a list box and a hidden list.
    const auto builtOf = [] (const ParameterControl& c) {
        if (c.getSlider() != nullptr)
            return KnobBuilt;
        if (c.getCombo() == nullptr)
            return PaintedField;
        if (c.getDecrementButton() != nullptr)
            return ArrowStepper;
        return c.getCombo()->isVisible() ? ListBox : HiddenList;
    };

    for (const auto& c : cases)
    {
        const auto& overChoices = make (specOf ("sub-wave", c.kind));
        EXPECT_EQ (builtOf (overChoices), c.overChoices) << (int) c.kind;
        EXPECT_EQ (overChoices.getChoices().names.size(), 6) << (int) c.kind;
        EXPECT_EQ (builtOf (make (specOf ("cutoff", c.kind))), c.overContinuous) << (int) c.kind;
    }

    // A stepped knob over a choice list travels in steps of one choice.
    const auto& stepped = make (specOf ("sub-wave", ControlKind::SteppedKnob));
    // Six choices have five gaps between them, hence the division by 5.
    EXPECT_NEAR (stepped.getSlider()->getInterval(), (stepped.getSlider()->getMaximum() - stepped.getSlider()->getMinimum()) / 5.0, 1e-6);
}

TEST_F (ParameterControlTest, AStepperStepsWithWrapAroundAsTheHostSees)
{
    auto& wave = param ("sub-wave");
    wave.setValueNotifyingHost (0.0f);
    auto& stepper = make (specOf ("sub-wave", ControlKind::Stepper), { 20, 20, 108, 40 });
    EXPECT_EQ (stepper.shownValueText(), "Square");
    EXPECT_EQ (stepper.shownValueText(), wave.getCurrentValueAsText());

    test::HostRecorder host (*processor);
    // triggerClick only posts the click, so the message loop has to run before the result can be
    // read.
    stepper.getIncrementButton()->triggerClick();
    pump();
    EXPECT_EQ (stepper.shownValueText(), "Pulse");
    EXPECT_EQ (wave.getCurrentValueAsText(), "Pulse");
    EXPECT_TRUE (host.hadGestureOn (wave));
    EXPECT_NEAR (host.lastValueOf (wave), stepper.getChoices().values[1], 1e-6f);

    // From "Pulse", index 1, the first step reaches "Square" at 0 and the second wraps round to
    // "Saw" at 5.
    stepper.stepBy (-1);
    stepper.stepBy (-1);
    EXPECT_EQ (wave.getCurrentValueAsText(), "Saw");

    // The parameter moved from outside: the list box follows.
    wave.setValueNotifyingHost (stepper.getChoices().values[2]);
    // No refreshFrame is called in between: the outside change reaches the box by itself.
    EXPECT_EQ (stepper.shownValueText(), "Sine");

    // A 100 px field: 12 px arrows, 72 px of text between 2 px gaps.
    const auto g = stepper.stepperGeometry();
    // The control is 108 px wide with 4 px of margin on each side. The text starts at 4 + 12 + 2 =
    // 18, and the right arrow at 18 + 72 + 2 = 92.
    EXPECT_EQ (g.field.getWidth(), 100);
    EXPECT_EQ (g.leftArrow, juce::Rectangle<int> (4, g.field.getY(), 12, g.field.getHeight()));
    EXPECT_EQ (g.text.getX(), 18);
    EXPECT_EQ (g.text.getWidth(), 72);
    EXPECT_EQ (g.rightArrow.getX(), 92);
    EXPECT_EQ (g.rightArrow.getWidth(), 12);
}

// These arrows are painted and not child buttons, so the clicks go to the control itself at
// positions taken from its geometry.
TEST_F (ParameterControlTest, PaintedArrowStepperArrowsStepAndTheListOpensTheSelectionPanel)
{
    auto& wave = param ("sub-wave");
    wave.setValueNotifyingHost (0.0f);
    auto& list = make (specOf ("sub-wave", ControlKind::ListStepper), { 20, 20, 64, 44 });
    const auto g = list.stepperGeometry();

    test::click (list, g.leftArrow.getCentre());
    EXPECT_EQ (wave.getCurrentValueAsText(), "Saw"); // down from the first wraps to the last
    test::click (list, g.rightArrow.getCentre());
    EXPECT_EQ (wave.getCurrentValueAsText(), "Square");

    test::click (list, g.text.getCentre());
    ASSERT_TRUE (panel->isOpen());
    EXPECT_TRUE (panel->isShownFor (&list));
    // The opening animation is run to its end before item positions are used for clicking.
    settlePanel();
    EXPECT_EQ (panel->shownItemCount(), 6);

    // Created after the arrow clicks, so the gesture it reports must come from the pick in the
    // panel.
    test::HostRecorder host (*processor);
    test::click (*panel, panel->itemBounds (3).getCentre());
    EXPECT_EQ (wave.getCurrentValueAsText(), "Fat Sine");
    EXPECT_EQ (list.shownValueText(), "Fat Sine");
    EXPECT_TRUE (host.hadGestureOn (wave));
    // Closing is animated too, so isOpen is read once that animation has finished.
    settlePanel();
    EXPECT_FALSE (panel->isOpen());
}

TEST_F (ParameterControlTest, OwnGroupsOpenGroupedWithTheirTitle)
{
    // Here the choices come from the spec's own groups, so the list holds five names although the
    // parameter itself has six.
    auto spec = specOf ("sub-wave", ControlKind::ListStepper);
    spec.choiceGroups = twoGroups;
    auto& list = make (spec, { 20, 20, 64, 44 });
    ASSERT_EQ (list.getChoices().names.size(), 5);
    // Choice i of n sits at (i + 0.5) / n, so the fifth of five is 4.5 / 5 = 0.9. The same value
    // is expected in the parameter after the pick.
    EXPECT_FLOAT_EQ (list.getChoices().values[4], 4.5f / 5.0f);

    test::click (list, list.stepperGeometry().text.getCentre());
    ASSERT_TRUE (panel->isOpen());
    settlePanel();
    // Item positions count within the opened group, so the group row has to be clicked first. Item
    // 2 of "Hard" comes after the two entries of "Soft", which gives 2 + 2 = 4.
    test::click (*panel, panel->groupRowBounds (1).getCentre());
    test::click (*panel, panel->itemBounds (2).getCentre()); // "Pulse", flat index 4
    EXPECT_EQ (list.shownValueText(), "Pulse");
    EXPECT_NEAR (param ("sub-wave").getValue(), 0.9f, 1e-6f);
}

TEST_F (ParameterControlTest, ACycleFieldSelectsTheNextChoiceAndWrapsToTheFirst)
{
    auto& wave = param ("sub-wave");
    auto& field = make (specOf ("sub-wave", ControlKind::CycleField), { 20, 20, 48, 40 });
    const auto& values = field.getChoices().values;
    // Starts on the last choice but one, so the first click reaches the end of the list and the
    // second shows the wrap to the start.
    wave.setValueNotifyingHost (values[4]);

    test::HostRecorder host (*processor);
    test::click (field, field.fieldBounds().getCentre());
    EXPECT_NEAR (wave.getValue(), values[5], 1e-3f);
    EXPECT_TRUE (host.hadGestureOn (wave));
    // The field paints its own text, so the test refreshes it before comparing.
    field.refreshFrame (farAway);
    EXPECT_EQ (field.shownValueText(), wave.getCurrentValueAsText());

    test::click (field, field.fieldBounds().getCentre());
    EXPECT_NEAR (wave.getValue(), values[0], 1e-3f);
}

TEST_F (ParameterControlTest, BooleanParametersBecomeButtonsOrSwitchStacks)
{
    auto& mono = param ("voice-mono");
    mono.setValueNotifyingHost (0.0f);

    // The spec still asks for the default knob kind; the boolean parameter alone turns it into a
    // button.
    auto& toggle = make (specOf ("voice-mono"));
    ASSERT_NE (toggle.getButton(), nullptr);
    EXPECT_FALSE (toggle.getValueLabel().isVisible());
    EXPECT_EQ (toggle.shownValueText(), "OFF");
    mono.setValueNotifyingHost (1.0f); // from outside
    EXPECT_EQ (toggle.shownValueText(), "ON");

    test::HostRecorder host (*processor);
    toggle.getButton()->triggerClick();
    pump();
    EXPECT_EQ (mono.getValue(), 0.0f);
    EXPECT_EQ (host.lastValueOf (mono), 0.0f);
    EXPECT_EQ (toggle.shownValueText(), "OFF");

    // A button text takes precedence over the two state names, so this is still a button, and it
    // shows "SYNC" whatever its state.
    auto named = specOf ("voice-mono");
    named.buttonText = "SYNC";
    named.offName = "POLY";
    named.onName = "MONO";
    EXPECT_EQ (make (named).shownValueText(), "SYNC");

    // With both state names and no button text the control becomes a switch stack. make() takes
    // the spec by value, so the controls built earlier keep their own settings.
    named.buttonText = nullptr;
    EXPECT_NE (make (named).getSwitchStack(), nullptr);

    // One name alone is not enough for a stack, and the control falls back to a button.
    named.onName = nullptr;
    const auto& halfNamed = make (named);
    EXPECT_EQ (halfNamed.getSwitchStack(), nullptr);
    EXPECT_NE (halfNamed.getButton(), nullptr);
}

TEST_F (ParameterControlTest, AMissingParameterShowsDashesAndIsDisabled)
{
    // An unknown id must still give a component that can be laid out. It has a null parameter and
    // no slider, and it stays off the ticker, so nothing refreshes it periodically.
    auto& missing = make (specOf ("no-such-parameter"));
    EXPECT_EQ (missing.parameter, nullptr);
    EXPECT_EQ (missing.shownValueText(), "--");
    EXPECT_FALSE (missing.isEnabled());
    EXPECT_FALSE (missing.getCaptionLabel().isVisible());
    EXPECT_FALSE (ControlTicker::get().holds (&missing));
    EXPECT_EQ (missing.getSlider(), nullptr);
}

TEST_F (ParameterControlTest, ChoiceFiltersNeedTwoSurvivorsAndPrefixesRegroup)
{
    auto spec = specOf ("sub-wave", ControlKind::SteppedKnob);
    spec.choiceFilter = keepOnlyFirst;
    // The filter leaves one choice, so it is ignored and all six remain.
    EXPECT_EQ (make (spec).getChoices().names.size(), 6);

    spec.choiceFilter = keepEven;
    const auto& even = make (spec);
    EXPECT_EQ (even.getChoices().names, juce::StringArray ({ "Square", "Sine", "Triangle" }));
    // The slider may rest only on the surviving choices, one stop for each.
    EXPECT_EQ (even.getSlider()->getAllowedStops().size(), 3u);

    auto grouped = specOf ("sub-wave", ControlKind::ListStepper);
    grouped.choiceGroups = prefixedGroups;
    grouped.groupByPrefix = true;
    const auto& regrouped = make (grouped);
    const auto& names = regrouped.getChoices().names;
    // The input order W, C, W, C becomes C, C, W, W, with the original order kept inside each
    // prefix. Only the start and end of each name are checked, so the separator does not matter.
    ASSERT_EQ (names.size(), 4);
    EXPECT_TRUE (names[0].startsWith ("C") && names[0].endsWith ("one"));
    EXPECT_TRUE (names[1].startsWith ("C") && names[1].endsWith ("two"));
    EXPECT_TRUE (names[2].startsWith ("W") && names[2].endsWith ("one"));
    // Regrouping moves the name but not its value: "C one" was at index 1 of four, so it keeps 1.5
    // / 4 = 0.375.
    EXPECT_FLOAT_EQ (regrouped.getChoices().values[0], 1.5f / 4.0f);
}

TEST_F (ParameterControlTest, MacroCaptionsFollowAndEditTheMacroName)
{
    // Ids count from 1 and indices from 0. A number out of range, a missing number and an
    // unrelated id each give -1.
    EXPECT_EQ (macroIndexOf ("macro3"), 2);
    EXPECT_EQ (macroIndexOf ("macro9"), -1);
    EXPECT_EQ (macroIndexOf ("macros"), -1);
    EXPECT_EQ (macroIndexOf ("level"), -1);

    processor->setMacroName (2, "Wobble");
    auto spec = specOf ("macro3", ControlKind::Knob, "Macro 3");
    spec.macro = true;
    auto& macro = make (spec);
    EXPECT_EQ (macro.getMacroIndex(), 2);
    EXPECT_EQ (macro.getCaptionLabel().getText(), "Wobble");

    // Clearing the name brings back the caption from the spec, once the control has been
    // refreshed.
    processor->setMacroName (2, "");
    macro.refreshFrame (farAway);
    EXPECT_EQ (macro.getCaptionLabel().getText(), "Macro 3");

    // The link works both ways: editing the label writes the name into the processor before
    // setText returns.
    macro.getCaptionLabel().setText ("Grit", juce::sendNotificationSync);
    EXPECT_EQ (processor->getMacroName (2), "Grit");
}

TEST_F (ParameterControlTest, CaptionHooksDimmingAndSizes)
{
    auto hooked = specOf ("cutoff", ControlKind::Knob, "Cutoff");
    hooked.captionHook = emptyCaption;
    const auto& control = make (hooked);
    EXPECT_EQ (control.getCaption(), "Cutoff");
    EXPECT_EQ (control.getLongCaption(), "Cutoff");

    auto dimmed = specOf ("cutoff");
    // Bit i of the mask dims the control while choice i of the other parameter is selected. The
    // value 1.5 / 6 is choice 1, whose bit is set; 0.0 is choice 0, whose bit is clear.
    dimmed.dimmingParameterId = "sub-wave";
    dimmed.dimmingChoiceCount = 6;
    dimmed.dimmingMask = 1u << 1;
    const auto& dim = make (dimmed);
    auto& wave = param ("sub-wave");
    wave.setValueNotifyingHost (1.5f / 6.0f);
    EXPECT_TRUE (isModuleOff (&dim));
    wave.setValueNotifyingHost (0.0f);
    EXPECT_FALSE (isModuleOff (&dim));

    // With no bits set, even the choice that dimmed the control before has no effect.
    dimmed.dimmingMask = 0;
    wave.setValueNotifyingHost (1.5f / 6.0f);
    EXPECT_FALSE (isModuleOff (&make (dimmed)));

    // One spec is changed step by step, so the labelled dial is still a strip dial as well.
    // controls.back() is the control made on the line before.
    auto pie = specOf ("cutoff", ControlKind::PieDial);
    EXPECT_EQ (make (pie, { 20, 20, 40, 40 }).getSlider()->getWidth(), 29);
    EXPECT_FALSE (controls.back()->getCaptionLabel().isVisible());
    pie.inStrip = true;
    EXPECT_EQ (make (pie, { 20, 20, 40, 40 }).getSlider()->getWidth(), 30);
    pie.labelled = true;
    EXPECT_TRUE (make (pie, { 20, 20, 40, 40 }).getCaptionLabel().isVisible());
    EXPECT_EQ (controls.back()->sizeClass, 2);

    auto field = specOf ("cutoff", ControlKind::ModField);
    field.compact = true;
    auto& small = make (field, { 20, 20, 48, 20 });
    small.fieldAtTop = true;
    // The flag is set after make() has laid the control out, and the bounds do not change, so the
    // layout has to be run by hand.
    small.resized();
    EXPECT_EQ (small.fieldBounds(), juce::Rectangle<int> (2, 0, 44, 22));
}

TEST_F (ParameterControlTest, TheBubbleShowsForAHoveredStepperAndForgetsADeletedOne)
{
    auto& first = make (specOf ("sub-wave", ControlKind::BubbleStepper), { 20, 20, 40, 44 });
    auto& second = make (specOf ("sub-octave", ControlKind::BubbleStepper), { 120, 20, 40, 44 });
    // refreshFrame takes a screen position, hence the conversion from the control's own
    // coordinates.
    const auto over = [] (ParameterControl& c) {
        return c.localPointToGlobal (c.stepperGeometry().field.getCentre());
    };

    first.refreshFrame (over (first));
    EXPECT_EQ (bubble->currentTarget(), &first);
    settleBubble();
    EXPECT_EQ (bubble->currentLevel(), 1.0f);
    EXPECT_TRUE (first.isBubbleShown());
    EXPECT_GE (bubble->currentSpread(), 0.0f);
    EXPECT_LE (bubble->currentSpread(), 28.0f);

    // Another field takes the bubble at once, from its own width.
    second.refreshFrame (over (second));
    EXPECT_EQ (bubble->currentTarget(), &second);
    // The level starts again from 0 for the new target and does not carry over from the first
    // field.
    EXPECT_EQ (bubble->currentLevel(), 0.0f);
    EXPECT_FALSE (first.isBubbleShown());

    // A click on the value row opens the list over the widened bubble.
    settleBubble();
    test::click (second, second.stepperGeometry().text.getCentre());
    ASSERT_TRUE (panel->isOpen());

    // While its list is open, hovering the first field leaves the bubble on the second.
    first.refreshFrame (over (first));
    EXPECT_EQ (bubble->currentTarget(), &second);

    // The control goes while it is the bubble's target and its list is open: both overlays drop
    // it, and nothing calls into it afterwards.
    auto& octave = param ("sub-octave");
    // The value is read through the processor's parameter, which outlives the control; the
    // reference "second" must not be used after the erase below.
    const float before = octave.getValue();
    // Controls are stored in the order they were made, so index 1 is the second stepper.
    controls.erase (controls.begin() + 1);
    EXPECT_EQ (bubble->currentTarget(), nullptr);
    EXPECT_EQ (bubble->currentLevel(), 0.0f);
    EXPECT_FALSE (bubble->isAnimating());
    EXPECT_TRUE (panel->isClosing());
    // Clicks where an item was while the panel is closing. Together with the settle calls and the
    // pump this gives late callbacks a chance to run, and the unchanged value shows that none
    // wrote to the parameter.
    test::click (*panel, panel->itemBounds (2).getCentre());
    settlePanel();
    settleBubble();
    pump();
    EXPECT_FLOAT_EQ (octave.getValue(), before);
    EXPECT_FALSE (panel->isOpen());
}

TEST_F (ParameterControlTest, TheBubbleShrinksAwayWhenThePointerLeaves)
{
    auto& stepper = make (specOf ("sub-wave", ControlKind::BubbleStepper), { 20, 20, 40, 44 });
    stepper.refreshFrame (stepper.localPointToGlobal (stepper.stepperGeometry().field.getCentre()));
    settleBubble();
    ASSERT_TRUE (stepper.isBubbleShown());

    stepper.refreshFrame (farAway);
    // The wanted level drops as soon as the pointer is gone. The target is checked only after the
    // shrinking has been run to its end.
    EXPECT_EQ (bubble->wantedLevel(), 0.0f);
    settleBubble();
    EXPECT_EQ (bubble->currentTarget(), nullptr);
    EXPECT_FALSE (stepper.isBubbleShown());
    EXPECT_FALSE (bubble->isAnimating());
}
TEST_F (ParameterControlTest, HidingTheTargetClosesItsListAndFadesTheBubble)
{
    auto& stepper = make (specOf ("sub-wave", ControlKind::BubbleStepper), { 20, 20, 40, 44 });
    stepper.refreshFrame (stepper.localPointToGlobal (stepper.stepperGeometry().field.getCentre()));
    settleBubble();
    test::click (stepper, stepper.stepperGeometry().text.getCentre());
    ASSERT_TRUE (panel->isOpen());

    // No pointer position is sent after this, so hiding the control has to be enough to release
    // both overlays.
    stepper.setVisible (false); // a page switch
    // Only the bubble's clock is advanced, so the panel can still be seen in its closing state.
    settleBubble();
    EXPECT_TRUE (panel->isClosing());
    EXPECT_EQ (bubble->currentTarget(), nullptr);
    EXPECT_FALSE (stepper.isBubbleShown());
}

} // namespace
} // namespace vantorel
