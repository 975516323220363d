/*
 * Builds a parameter control from a ControlSpec and keeps its captions, value text and choices in
 * step with the parameter. The constructor runs applySpec, which looks the parameter up, prepares
 * both labels, then builds one editor: a switch, a knob, a stepper, or no child editor for a
 * painted field. Choice lists pair each name with a normalised position, so editors turn a
 * position into a name through nearestChoice and a name back into a position by index. JUCE
 * attachments carry edits to the parameter and host changes back. Joining the tickers comes last,
 * because their refresh expects finished children, and the destructor leaves them again.
 */
#include "ui/toolkit/ParameterControl.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/toolkit/ControlTickers.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PointerState.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/SharedChoices.h"
#include "ui/toolkit/StepperBubble.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ThemedColours.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vantorel
{
namespace
{
constexpr int choiceSamples = 512;
constexpr int maxChoiceRuns = 48;
// Four of the 512 steps are about 0.8 % of the range. A text that holds for less than that is
// taken as a continuous reading, not as a choice.
constexpr int minRunSamples = 4;
constexpr int sampledTextLength = 32;
constexpr int valueTextLength = 1024;
constexpr int missingAlpha = 178;

constexpr double pieDialStart = 3.926991;
constexpr double pieDialEnd = 8.63938;
constexpr double knobStart = 3.7699115;
constexpr double knobEnd = 8.796459;

// A name without the separator, or one that begins with it, is its own prefix, so such a choice
// still lands in a group of its own.
juce::String prefixOf (const juce::String& name)
{
    const int at = name.indexOf (choicePrefixSeparator());
    return at > 0 ? name.substring (0, at) : name;
}
} // namespace

// Built on first use, so callers do not depend on the order in which statics are initialised. The
// dot is spelt as UTF-8 bytes, which keeps it independent of the source file's encoding.
const juce::String& choicePrefixSeparator()
{
    static const juce::String separator = juce::String::fromUTF8 (" \xc2\xb7 ");
    return separator;
}

// Samples the parameter's text from 0 to 1 and merges equal neighbours into runs. Only neighbours
// merge: a text that comes back later opens a new run, so a name can occur twice. One empty text
// rejects the whole list.
ChoiceList deriveChoices (const juce::RangedAudioParameter& parameter)
{
    struct Run
    {
        juce::String text;
        int first, last;
    };
    std::vector<Run> runs;

    for (int i = 0; i <= choiceSamples; ++i)
    {
        const auto text = parameter.getText ((float) i / (float) choiceSamples, sampledTextLength).trim();
        if (text.isEmpty())
            return {};

        if (!runs.empty() && runs.back().text == text)
        {
            runs.back().last = i;
            continue;
        }
        // A closed run too short, or one run too many, rules the list out whatever follows: a
        // continuous parameter is told apart in two or three samples instead of fifty.
        if (!runs.empty() && runs.back().last - runs.back().first + 1 < minRunSamples)
            return {};
        // Tested before the push, so the 49th run ends the scan.
        if (runs.size() + 1 > (size_t) maxChoiceRuns)
            return {};
        runs.push_back ({ text, i, i });
    }

    if (runs.size() < 2 || runs.size() > (size_t) maxChoiceRuns)
        return {};
    // The scan checks a run's length only when the next text closes it, so the last run is first
    // checked here.
    for (const auto& run : runs)
        if (run.last - run.first + 1 < minRunSamples)
            return {};

    ChoiceList list;
    for (const auto& run : runs)
    {
        list.names.add (run.text);
        // The middle of the run keeps a choice clear of its neighbours' edges. With two runs,
        // samples 0 to 255 and 256 to 512, the values are 127.5 / 512 = 0.249 and 384 / 512 =
        // 0.75.
        list.values.push_back ((float) ((run.first + run.last) * 0.5 / choiceSamples));
    }
    return list;
}

// Each name moves together with its value, so a regrouped choice still sets the same parameter
// position. The values are then no longer in rising order, and code that searches them must not
// assume it.
ChoiceList groupedByPrefix (const ChoiceList& list)
{
    juce::StringArray prefixes;
    for (const auto& name : list.names)
        prefixes.addIfNotAlreadyThere (prefixOf (name));
    prefixes.sortNatural();

    ChoiceList regrouped;
    for (const auto& prefix : prefixes)
        for (int i = 0; i < list.names.size(); ++i)
            if (prefixOf (list.names[i]) == prefix)
            {
                regrouped.names.add (list.names[i]);
                regrouped.values.push_back (list.values[(size_t) i]);
            }
    return regrouped;
}

// Looks at the whole list instead of stopping at the first rise in distance, because
// groupedByPrefix can leave the values unsorted.
int nearestChoice (const std::vector<float>& values, float x)
{
    int best = 0;
    for (int i = 1; i < (int) values.size(); ++i)
        if (std::abs (values[(size_t) i] - x) < std::abs (values[(size_t) best] - x))
            best = i;
    return best;
}

int macroIndexOf (const juce::String& parameterId)
{
    if (!parameterId.startsWith ("macro"))
        return -1;
    const auto rest = parameterId.substring (5);
    // getIntValue stops at the first character that is not a digit, so without this test "macro3x"
    // would pass as macro 3.
    if (rest.isEmpty() || !rest.containsOnly ("0123456789"))
        return -1;
    const int n = rest.getIntValue();
    return n >= 1 && n <= 8 ? n - 1 : -1;
}

ParameterControl::ParameterControl (juce::AudioProcessorValueTreeState& state, const ControlSpec& spec)
{
    // Listening to itself with nested children included brings presses on the slider, buttons and
    // labels to this control's own mouse handlers too.
    addMouseListener (this, true);
    applySpec (state, spec);
}

ParameterControl::~ParameterControl()
{
    // The tickers were handed this raw pointer in applySpec, so it has to be withdrawn before the
    // members go.
    ControlTicker::get().remove (this);
    GhostTicker::get().remove (this);

    // The shared overlays must not call back into a control that is gone.
    if (auto* bubble = StepperBubble::instance)
        bubble->forget (this);
    if (auto* panel = SelectionPanel::instance)
        panel->forget (this);
}

// Sets the control up once, in an order that matters: parameter and record fields, hooks, labels,
// the editor, then dimming, case and tickers. Several lambdas capture state by reference, so the
// state must outlive the control.
void ParameterControl::applySpec (juce::AudioProcessorValueTreeState& state, const ControlSpec& spec)
{
    const juce::String id = juce::String::fromUTF8 (spec.parameterId != nullptr ? spec.parameterId : "");
    // A missing or unknown id leaves the parameter null, and the control ends as the disabled
    // placeholder built further down.
    parameter = id.isNotEmpty() ? state.getParameter (id) : nullptr;

    kind = effectiveKind (spec.kind);
    style = styleOf (kind);
    stepping = steppingOf (kind);
    sizeClass = sizeClassOf (spec);
    valueOnHover = spec.valueOnHover;
    levelBar = spec.levelBar;
    mediumSize = spec.mediumSize;
    labelled = spec.labelled;
    compact = spec.compact;
    inStrip = spec.inStrip;
    if (spec.offName != nullptr && spec.onName != nullptr)
    {
        offName = juce::String::fromUTF8 (spec.offName);
        onName = juce::String::fromUTF8 (spec.onName);
    }

    if (parameter != nullptr)
    {
        // Stays null when the state belongs to another processor class; the macro name code then
        // does nothing.
        processor = dynamic_cast<VantorelProcessor*> (&state.processor);
        destinationId = destinationIdFor (parameter->paramID);
        destinationIndex = findModIdIndex (destinationId, modDestinationIds());
    }

    if (auto hook = spec.textToValueHook)
    {
        const juce::String gateId = juce::String::fromUTF8 (spec.valueTextParameterId != nullptr ? spec.valueTextParameterId : "");
        // Returning -1 hands the typed text back to the control's own parsing. The gate is read at
        // each call, so the hook applies only while that parameter is above 0.5.
        textToValueFunction = [&state, gateId, hook] (const juce::String& text) {
            if (gateId.isNotEmpty())
            {
                auto* gate = state.getRawParameterValue (gateId);
                if (gate == nullptr || gate->load() <= 0.5f)
                    return -1.0f;
            }
            return hook (text);
        };
    }

    if (auto hook = spec.valueTextHook)
    {
        valueTextFunction = [&state, hook] { return hook (state); };
        if (spec.valueTextParameterId != nullptr)
            if (auto* p = state.getParameter (spec.valueTextParameterId))
            {
                // The attachment only asks for a repaint. Listing the parameter among the text
                // inputs is what marks it as something the text depends on.
                valueTextAttachment = std::make_unique<juce::ParameterAttachment> (*p, [this] (float) { repaint(); }, nullptr);
                valueTextInputs.push_back (p);
            }
    }

    // A step count above 1 keeps the division by stepCount - 1 in applySteppingValue valid. The
    // slider does not exist yet, so buildKnob sends the first update.
    if (spec.steppingParameterId != nullptr && spec.stepCount > 1 && parameter != nullptr)
        if (auto* p = state.getParameter (spec.steppingParameterId))
        {
            stepCount = spec.stepCount;
            steppingAttachment = std::make_unique<juce::ParameterAttachment> (
                *p, [this] (float v) { applySteppingValue (v); }, nullptr);
        }

    if (spec.buttonText != nullptr)
        buttonText = juce::String::fromUTF8 (spec.buttonText);
    caption = juce::String::fromUTF8 (spec.caption != nullptr ? spec.caption : "");
    if (spec.longCaption != nullptr)
        longCaption = juce::String::fromUTF8 (spec.longCaption);

    captionShowsValue = spec.captionShowsValue;
    captionLabel.setText (captionShowsValue && parameter != nullptr ? currentValueText() : caption,
                          juce::dontSendNotification);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setMinimumHorizontalScale (0.6f);
    applyNamedFont (captionLabel, compact ? namedFontCaption : namedFontControl);
    captionLabel.setColour (juce::Label::textColourId,
                            captionShowsValue || compact ? palette.text : palette.textMuted);
    setStyleFlag (captionLabel, styleKeys::panelLabel, true);
    // Only a macro caption takes clicks, because it can be renamed in place; other captions let
    // the mouse through to what lies beneath.
    captionLabel.setInterceptsMouseClicks (spec.macro, spec.macro);

    if (spec.macro)
    {
        macroIndex = macroIndexOf (id);
        // A double click opens the editor and a single click does not. Losing focus keeps the
        // typed text instead of discarding it.
        captionLabel.setEditable (false, true, false);
        captionLabel.onTextChange = [this] {
            if (processor != nullptr && macroIndex >= 0)
            {
                processor->setMacroName (macroIndex, captionLabel.getText());
                refreshMacroCaption();
            }
        };
        refreshMacroCaption();
    }

    captionLabel.setVisible (true);
    addAndMakeVisible (captionLabel);

    if (spec.captionHook != nullptr)
    {
        // refreshCaptionHook overwrites caption, so the record's text is copied first. Without the
        // copy, an empty hook result would fall back to the hook's previous text.
        const auto recordCaption = caption;
        const auto hook = spec.captionHook;
        refreshCaptionHook (state, hook, recordCaption);
        if (spec.captionParameterId != nullptr)
            if (auto* p = state.getParameter (spec.captionParameterId))
                captionAttachment = std::make_unique<juce::ParameterAttachment> (
                    *p, [this, &state, hook, recordCaption] (float) { refreshCaptionHook (state, hook, recordCaption); },
                    nullptr);
    }

    // Has to follow addAndMakeVisible, which would show the label again. It tests the record's
    // caption, not the text a hook may have put in the label.
    if (spec.caption == nullptr || spec.caption[0] == 0 || valueOnHover)
        captionLabel.setVisible (false);

    valueLabel.setJustificationType (juce::Justification::centred);
    applyNamedFont (valueLabel, namedFontControl);
    valueLabel.setMinimumHorizontalScale (0.6f);
    bindThemedColour (valueLabel, juce::Label::textColourId, [] { return palette.text; });
    setStyleFlag (valueLabel, styleKeys::panelLabel, true);
    valueLabel.setColour (juce::Label::backgroundColourId, juce::Colour());
    valueLabel.setInterceptsMouseClicks (false, false);
    // The label stays visible in JUCE's sense and is hidden by alpha alone, so showing it is a
    // matter of fading.
    valueLabel.setAlpha (0.0f);
    addAndMakeVisible (valueLabel);

    // Returns before an editor is built, so slider, button, switch stack and combo all stay null;
    // callers of their getters must allow for that.
    if (parameter == nullptr)
    {
        valueLabel.setText ("--", juce::dontSendNotification);
        bindThemedColour (valueLabel, juce::Label::textColourId, [] { return withAlpha255 (palette.accentWarm, missingAlpha); });
        captionLabel.setVisible (false);
        valueLabel.setAlpha (1.0f);
        setEnabled (false);
        return;
    }

    // For an on/off parameter, a button text wins over the two state names, and the plain ON/OFF
    // button is what remains. offName and onName are set only as a pair, so testing one is enough.
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        if (buttonText.isNotEmpty())
            buildNamedSwitch (state);
        else if (onName.isNotEmpty())
        {
            switchStack = std::make_unique<SwitchStack> (
                state, std::vector<SwitchStack::Entry> { { parameter->paramID, offName, onName } });
            addAndMakeVisible (*switchStack);
            valueLabel.setVisible (false);
        }
        else
            buildToggle (state);
    }
    else
    {
        buildChoices (spec);

        if (style == ControlStyle::Field)
        {
            valueLabel.setVisible (false);
            // Fewer than two choices always gives a knob, even for a stepper style. With a real
            // list, a stepped style other than Stepper gives a knob with detents, and the rest
            // become steppers.
            setMouseCursor (kind == ControlKind::CycleField ? juce::MouseCursor::PointingHandCursor
                                                            : juce::MouseCursor::UpDownResizeCursor);
        }
        else if (choices.names.size() < 2 || (stepping == ControlStepping::Stepped && style != ControlStyle::Stepper))
            buildKnob (state, spec);
        else
            buildStepper();
    }

    if (spec.dimmingParameterId != nullptr && spec.dimmingChoiceCount > 1 && spec.dimmingMask != 0)
        if (auto* p = state.getParameter (spec.dimmingParameterId))
        {
            const int n = spec.dimmingChoiceCount;
            const auto mask = spec.dimmingMask;
            dimmingAttachment = std::make_unique<juce::ParameterAttachment> (
                *p,
                [this, p, n, mask] (float v) {
                    const float x = juce::jlimit (0.0f, 1.0f, p->convertTo0to1 (v));
                    // Maps the position to a choice index. With n = 4, positions 0, 1/3, 2/3 and 1
                    // give 0, 1, 2 and 3; the min is needed because position 1 would give 4.
                    // Choices from 32 up are never dimmed, which also bounds the shift.
                    const int i = std::min (n - 1, (int) std::floor ((float) n * x));
                    setStyleFlag (*this, styleKeys::moduleOff, i < 32 && ((mask >> i) & 1u) != 0);
                    repaint();
                },
                nullptr);
            // The attachment reports changes only, so the present value has to be applied once by
            // hand.
            dimmingAttachment->sendInitialUpdate();
        }

    // Comes after the builders because the flag is also set on the combo, which must exist by
    // then.
    if (spec.plainCase)
        usePlainCase();

    if (parameter != nullptr)
        valueWake.watch (*parameter);
    ControlTicker::get().add (this);
    GhostTicker::get().add (this);
    // One refresh at once, so the control shows its value and routes without waiting for a tick.
    refreshFrame (pointer::screenPosition().roundToInt());
}

void ParameterControl::wakeRefresh()
{
    ControlTicker::get().wake (this);
}

// Falls back from the long caption to the caption, the button text and then the parameter's name,
// cut to 64 characters. The result is empty only if none of them has text.
juce::String ParameterControl::identifyingName() const
{
    if (longCaption.isNotEmpty())
        return longCaption;
    if (caption.isNotEmpty())
        return caption;
    if (buttonText.isNotEmpty())
        return buttonText;
    return parameter != nullptr ? parameter->getName (64) : juce::String();
}

juce::String ParameterControl::getTooltip()
{
    // A caption that shows the value does not tell the user which control it is, so the tooltip
    // still gives the name then.
    const bool captionNamesIt = captionLabel.isVisible() && !captionShowsValue && captionLabel.getText().isNotEmpty();
    return captionNamesIt ? juce::String() : identifyingName();
}

// Takes the choices from the record's groups or, failing those, from the parameter's texts, then
// filters and then regroups them. The parameter must not be null.
void ParameterControl::buildChoices (const ControlSpec& spec)
{
    if (spec.choiceGroups != nullptr)
        choiceCategory = spec.choiceGroups();

    if (choiceCategory.entries.empty())
        choices = sharedChoices (*parameter);
    else
    {
        const auto items = flattenedItems (choiceCategory);
        for (int i = 0; i < items.size(); ++i)
        {
            choices.names.add (items[i]);
            // Treats the range as equal slices and takes the middle of each: four items give
            // 0.125, 0.375, 0.625 and 0.875.
            choices.values.push_back ((i + 0.5f) / (float) items.size());
        }
    }

    if (spec.choiceFilter != nullptr && choices.names.size() >= 2)
    {
        ChoiceList kept;
        for (int i = 0; i < choices.names.size(); ++i)
            if (spec.choiceFilter (i))
            {
                kept.names.add (choices.names[i]);
                kept.values.push_back (choices.values[(size_t) i]);
            }
        // A filter that leaves fewer than two choices is ignored and the full list stays, since a
        // shorter list would turn the control into a plain knob.
        if (kept.names.size() >= 2)
            choices = std::move (kept);
    }

    if (spec.groupByPrefix && choices.names.size() >= 2)
        choices = groupedByPrefix (choices);
}

void ParameterControl::buildNamedSwitch (juce::AudioProcessorValueTreeState& state)
{
    button = std::make_unique<juce::TextButton> (buttonText);
    button->setClickingTogglesState (true);
    bindThemedColour (*button, juce::TextButton::buttonOnColourId, [] { return palette.accent; });
    addAndMakeVisible (*button);
    // The attachment unregisters from the button when it is destroyed. It is declared after the
    // button in the class so that it goes first; keep that order.
    buttonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameter->paramID, *button);
    valueLabel.setVisible (false);
}

void ParameterControl::buildToggle (juce::AudioProcessorValueTreeState& state)
{
    button = std::make_unique<juce::TextButton>();
    button->setClickingTogglesState (true);
    bindThemedColour (*button, juce::TextButton::buttonOnColourId, [] { return palette.accent; });
    addAndMakeVisible (*button);
    buttonAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameter->paramID, *button);
    valueLabel.setVisible (false);

    // The attachment changes the state without a click, so the text follows the state itself.
    auto* b = button.get();
    button->onStateChange = [b] {
        const auto text = b->getToggleState() ? "ON" : "OFF";
        if (b->getButtonText() != text)
            b->setButtonText (text);
    };
    button->onClick = button->onStateChange;
    // The attachment has already set the initial state, before the handler was installed, so the
    // first text needs this direct call.
    button->onStateChange();
}

void ParameterControl::buildKnob (juce::AudioProcessorValueTreeState& state, const ControlSpec& spec)
{
    slider = std::make_unique<RoutableSlider>();
    const bool pie = style == ControlStyle::PieDial;
    slider->setRotaryParameters ((float) (pie ? pieDialStart : knobStart), (float) (pie ? pieDialEnd : knobEnd), true);
    setStyleFlag (*slider, styleKeys::bipolar, spec.bipolar);
    setStyleFlag (*slider, styleKeys::pieDial, pie);
    setStyleFlag (*slider, styleKeys::pieDialBipolar, pie && spec.bipolar);
    addAndMakeVisible (*slider);
    slider->setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    slider->onRightPress = [this] (const juce::MouseEvent&) { return beginKnobDepthDrag(); };
    slider->onRightRelease = [this] { valueBubble.reset(); };
    slider->onRightDrag = [this] (const juce::MouseEvent& e) { knobDepthDrag (e); };
    slider->onRouteMenu = [this] { openKnobRouteMenu(); };
    slider->onTypedEntry = [this] {
        // Typed entry opens over the caption unless that is hidden or is a macro name with its own
        // editor. The empty rectangle leaves the placing to openTypedValue.
        const bool onCaption = captionLabel.isVisible() && !captionLabel.isEditable();
        openTypedValue (onCaption ? captionLabel.getBounds() : juce::Rectangle<int>());
    };
    slider->onResetRequest = [this] { resetToDefault(); };
    slider->onValueChange = [this] { repaint(); };

    // The attachment gives the slider the parameter's range and conversions. The default value,
    // the stops and the step size below all read them, so they must be set afterwards.
    sliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameter->paramID, *slider);
    slider->setDoubleClickReturnValue (true, slider->proportionOfLengthToValue (parameter->getDefaultValue()),
                                       juce::ModifierKeys::altModifier);

    if (stepping == ControlStepping::Stepped && style != ControlStyle::Stepper && choices.names.size() >= 2)
    {
        if (spec.choiceFilter != nullptr)
        {
            // Filtered choices can lie at uneven distances, which a fixed interval cannot reach,
            // so the slider gets an explicit list of stops.
            slider->setAllowedStops (choices.values);
            const int nearest = nearestChoice (choices.values, (float) slider->getValue());
            // Moves only the slider's display to the nearest stop. Without a notification the
            // attachment writes nothing, so opening a panel does not change the parameter.
            slider->setValue (choices.values[(size_t) nearest], juce::dontSendNotification);
        }
        else
        {
            const double span = slider->getMaximum() - slider->getMinimum();
            // The interval divides the span so that the first and last choice sit on the ends:
            // five choices over 0 to 1 step by 0.25.
            slider->setRange (slider->getMinimum(), slider->getMaximum(), span / (choices.names.size() - 1));
        }
    }

    if (pie && !labelled)
    {
        captionLabel.setVisible (false);
        valueLabel.setVisible (false);
    }

    // The stepping parameter's state can be applied only now, when the slider exists and the
    // attachment has set its range.
    if (steppingAttachment != nullptr)
        steppingAttachment->sendInitialUpdate();
}

void ParameterControl::applySteppingValue (float value)
{
    // Controls built as steppers, fields or switches have no slider to step.
    if (slider == nullptr)
        return;

    const double low = slider->getMinimum();
    const double high = slider->getMaximum();
    // An interval of 0 makes a JUCE slider continuous. With a range of 0 to 1 and stepCount 5,
    // switching stepping on gives 1 / 4 = 0.25.
    slider->setRange (low, high, value > 0.5f && stepCount > 1 ? (high - low) / (stepCount - 1) : 0.0);
}

// Uses a combo box as the holder of the current choice, whether or not it is shown. Needs at least
// two choices and a parameter, which applySpec checks first.
void ParameterControl::buildStepper()
{
    combo = std::make_unique<juce::ComboBox>();
    for (int i = 0; i < choices.names.size(); ++i)
        if (choices.names[i].isNotEmpty())
            combo->addItem (choices.names[i], i + 1);
    combo->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*combo);

    if (kind == ControlKind::Stepper)
    {
        setStyleFlag (*combo, styleKeys::hideArrow, true);
        setStyleFlag (*combo, styleKeys::noChrome, true);
        decrementButton = std::make_unique<juce::TextButton> ("<");
        incrementButton = std::make_unique<juce::TextButton> (">");
        for (auto* arrow : { decrementButton.get(), incrementButton.get() })
        {
            setStyleFlag (*arrow, styleKeys::textOnly, true);
            setStyleFlag (*arrow, styleKeys::accentOnHover, true);
            addAndMakeVisible (*arrow);
        }
        decrementButton->onClick = [this] { stepBy (-1); };
        incrementButton->onClick = [this] { stepBy (1); };
    }
    else if (kind == ControlKind::BubbleStepper || kind == ControlKind::ListStepper)
    {
        setStyleFlag (*combo, styleKeys::hideArrow, true);
        setStyleFlag (*combo, styleKeys::noChrome, true);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // The hidden combo still keeps the selection; the control paints the text itself, hence
        // the repaint in the attachment below.
        if (kind == ControlKind::ListStepper)
            combo->setVisible (false);
    }

    // The combo must not open its own popup, so clicks pass to the control and its mouse handlers
    // decide.
    combo->setInterceptsMouseClicks (false, false);
    captionLabel.setVisible (labelled && captionLabel.getText().isNotEmpty());
    valueLabel.setVisible (false);

    comboAttachment = std::make_unique<juce::ParameterAttachment> (
        *parameter,
        [this] (float v) {
            const float x = parameter->convertTo0to1 (v);
            // No notification here, or a host change would come back through onChange and be
            // written to the parameter as an edit.
            combo->setSelectedId (nearestChoice (choices.values, x) + 1, juce::dontSendNotification);
            if (kind == ControlKind::ListStepper)
                repaint();
        },
        nullptr);
    combo->onChange = [this] {
        const int id = combo->getSelectedId();
        // Drops id 0, which the combo gives when nothing is selected. The write is a complete
        // gesture, so the host sees one edit with a start and an end.
        if (id >= 1 && id <= (int) choices.values.size())
            comboAttachment->setValueAsCompleteGesture (parameter->convertFrom0to1 (choices.values[(size_t) id - 1]));
    };
    comboAttachment->sendInitialUpdate();
}

void ParameterControl::usePlainCase()
{
    plainCase = true;
    if (combo != nullptr)
        setStyleFlag (*combo, styleKeys::plainCase, true);
    setStyleFlag (valueLabel, styleKeys::plainCase, true);
    repaint();
}

// Shows the macro's name from the processor, or the record's caption while the name is empty. It
// is cheap to call repeatedly, since text, font fitting and colour are touched only when they
// differ.
void ParameterControl::refreshMacroCaption()
{
    if (processor == nullptr || macroIndex < 0)
        return;

    const auto name = processor->getMacroName (macroIndex);
    const auto text = name.isNotEmpty() ? name : caption;
    if (captionLabel.getText() != text)
    {
        captionLabel.setText (text, juce::dontSendNotification);
        fitCaptionFont();
    }
    // Setting a colour looks its property up by a name built each time: only on a change.
    const auto ink = name.isNotEmpty() ? palette.text : palette.textMuted;
    if (ink != macroCaptionInk)
    {
        macroCaptionInk = ink;
        captionLabel.setColour (juce::Label::textColourId, ink);
    }
}

void ParameterControl::refreshCaptionHook (juce::AudioProcessorValueTreeState& state, const ControlSpec::TextHook hook,
                                           const juce::String& recordCaption)
{
    const auto text = hook (state);
    caption = text.isNotEmpty() ? text : recordCaption;
    // The long caption follows as well, since identifyingName prefers it and would otherwise keep
    // giving the record's name.
    longCaption = caption;
    captionLabel.setText (caption, juce::dontSendNotification);
    fitCaptionFont();
}

juce::String ParameterControl::currentValueText() const
{
    return parameter != nullptr ? parameter->getCurrentValueAsText().substring (0, valueTextLength) : juce::String();
}

// Replaces the hooks and inputs taken from the record, so an owner has to list all the parameters
// its text reads. An empty function removes that hook.
void ParameterControl::setTextHooks (std::function<juce::String()> textOfValue,
                                     std::function<float (const juce::String&)> parseText,
                                     std::vector<juce::AudioProcessorParameter*> textInputs)
{
    valueTextFunction = std::move (textOfValue);
    textToValueFunction = std::move (parseText);
    // Null entries are dropped because each input is dereferenced when it is watched.
    textInputs.erase (std::remove (textInputs.begin(), textInputs.end(), nullptr), textInputs.end());
    valueTextInputs = std::move (textInputs);
    // Forgetting everything stops the old inputs from waking the control, but it also drops the
    // control's own parameter, which is therefore watched again.
    valueWake.forgetAll();
    if (parameter != nullptr)
        valueWake.watch (*parameter);
    for (auto* input : valueTextInputs)
        valueWake.watch (*input);
    // No normalised value is -1, so this marks the cached text as stale. It has to precede
    // refreshValueText, which could otherwise keep the text made by the old hook.
    valueTextOf = -1.0f;
    wakeRefresh();
    refreshValueText();
    repaint();
}
} // namespace vantorel
