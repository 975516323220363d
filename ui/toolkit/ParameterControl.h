#pragma once

#include "ui/panel/PickerCatalogues.h"
#include "ui/toolkit/ControlSpec.h"
#include "ui/toolkit/ControlTickers.h"
#include "ui/toolkit/DragValueBubble.h"
#include "ui/routing/RouteQueries.h"
#include "ui/toolkit/RoutableSlider.h"
#include "ui/toolkit/SwitchStack.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VantorelProcessor;

// The one control every panel uses to show and edit a parameter, built from a ControlSpec: a
// knob, a pie dial, a list-box stepper, a painted field, a text button or a switch stack,
// depending on the record's kind and the parameter. Message thread only.

namespace vantorel
{
class StepperBubble;

struct ChoiceList
{
    juce::StringArray names;
    std::vector<float> values; // normalised, one per name
};

// " · " (a space, U+00B7, a space): choices are grouped at it and drawn in two lines.
const juce::String& choicePrefixSeparator();

// How long the value label stays after a press or value change, and a value-on-hover field's
// value after the pointer left.
constexpr double valueLabelShowMs = 900.0;
constexpr std::uint32_t valueRevealMs = 2000;

// The choices a parameter's value texts form: runs of equal texts over 513 samples, kept when
// there are 2 to 48 runs of at least 4 samples each; empty otherwise.
ChoiceList deriveChoices (const juce::RangedAudioParameter& parameter);
// The choice list regrouped by the text before " · ": prefixes in natural order, each followed by
// its choices in the order they had.
ChoiceList groupedByPrefix (const ChoiceList& list);
// The index of the choice value nearest to x, the lower index on a tie; 0 for an empty list.
int nearestChoice (const std::vector<float>& values, float x);
// 0..7 for "macro1".."macro8", else -1.
int macroIndexOf (const juce::String& parameterId);
// startDepth moved by a vertical drag: one span (pixels, clamped to +-span) changes it by 2, the
// whole bipolar range; upward drags (negative pixels) raise it; the result stays in -1..1.
float depthFromDrag (float startDepth, float dragPixels, float span);

class ParameterControl;
struct RingGeometry;
// The painters of a control's modulation cues (ParameterControlPainting.h).
void paintFieldModulation (ParameterControl& control, juce::Graphics& g, juce::Rectangle<float> field);
float ghostValue (const ParameterControl& control);
RingGeometry ringGeometry (const ParameterControl& control);

class ParameterControl : public juce::Component, public juce::DragAndDropTarget, public juce::TooltipClient
{
public:
    struct StepperGeometry
    {
        juce::Rectangle<int> text, leftArrow, rightArrow, field;
        juce::Rectangle<float> outline, inner;
    };

    struct PositionIndicator
    {
        juce::Rectangle<float> track, thumb;
    };

    ParameterControl (juce::AudioProcessorValueTreeState& state, const ControlSpec& spec);
    ~ParameterControl() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void usePlainCase();

    // The control's name while its caption is not on show (knobs without a caption, bare value
    // fields, named switches); empty while the caption names it.
    juce::String getTooltip() override;
    juce::String identifyingName() const;

    // Layout geometry shared by painting and mouse handling.
    juce::Rectangle<int> fieldBounds() const;
    StepperGeometry stepperGeometry() const;
    PositionIndicator positionIndicator (const StepperGeometry& geometry) const;
    float textInset (juce::Rectangle<int> field) const;
    float currentTextInset (juce::Rectangle<int> field) const;
    void drawChoiceText (juce::Graphics& g, juce::Rectangle<float> area) const;

    // One refresh of hover, value text, cross-fade, stepper bubble and routes.
    void refreshFrame (juce::Point<int> mouseOnScreen);
    // Whether the last refresh left something moving or pointer-bound: hover, a fade, a pending
    // reveal, a stepper bubble, routes. A control that wants no frames sleeps until woken.
    bool wantsFrames() const noexcept { return framesWanted; }
    // One step of the modulation ghost (the ghost ticker's frame); false once there is no ghost
    // to move (no routes, or not shown).
    bool advanceGhost();

    // Edits.
    void stepBy (int delta);
    int currentChoiceIndex() const;
    void selectNextChoice();
    void resetToDefault();
    void openSelection (juce::Rectangle<int> anchor);
    // Typed entry over area (an empty area: the field, or a box centred in the control).
    void openTypedValue (juce::Rectangle<int> area);
    // The value bubble while the knob is pressed or dragged.
    void showValueBubble (const juce::MouseEvent& e);

    // The text the control shows for its value: the list box's, the button's, or the value text.
    juce::String shownValueText() const;
    const ChoiceList& getChoices() const noexcept { return choices; }
    const PickerCategory& getChoiceCategory() const noexcept { return choiceCategory; }
    ControlStyle getStyle() const noexcept { return style; }
    ControlStepping getStepping() const noexcept { return stepping; }
    const juce::String& getCaption() const noexcept { return caption; }
    const juce::String& getLongCaption() const noexcept { return longCaption; }
    int getMacroIndex() const noexcept { return macroIndex; }
    bool isPlainCase() const noexcept { return plainCase; }
    bool isInStrip() const noexcept { return inStrip; }
    bool isBubbleShown() const noexcept { return bubbleShown; }
    juce::String getDestinationId() const { return destinationId; }
    float getGhostValue() const noexcept { return ghostValue; }
    const std::vector<ParameterRoute>& getRoutes() const noexcept { return routes; }
    const juce::String& getShownSourceId() const noexcept { return shownSourceId; }

    juce::Label& getCaptionLabel() noexcept { return captionLabel; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }
    RoutableSlider* getSlider() const noexcept { return slider.get(); }
    juce::TextButton* getButton() const noexcept { return button.get(); }
    SwitchStack* getSwitchStack() const noexcept { return switchStack.get(); }
    juce::ComboBox* getCombo() const noexcept { return combo.get(); }
    juce::TextButton* getDecrementButton() const noexcept { return decrementButton.get(); }
    juce::TextButton* getIncrementButton() const noexcept { return incrementButton.get(); }
    juce::TextEditor* getValueEntry() const noexcept { return valueEntry.get(); }
    DragValueBubble* getValueBubble() const noexcept { return valueBubble.get(); }
    bool isDropHover() const noexcept { return dropHover; }
    VantorelProcessor* getProcessor() const noexcept { return processor; }

    // Set by owners between construction and the first layout.
    int fieldSlot = -1;
    bool fieldAtTop = false;
    int captionIndent = 0;
    std::function<void()> onPress;
    std::function<void()> onReset;
    // Around the selection panel's list: a pick (before the choice is written) and the list's
    // closing (after a pick or without one).
    std::function<void()> onSelectionPick;
    std::function<void()> onSelectionDismiss;

    // Texts an owner shows and parses over the control's own: an empty text, or a negative or
    // missing parse, leaves the control's own in place.
    // `textInputs` are the parameters the text reads besides this control's own; the text is asked
    // for again only when one of them, the control's value or the tempo moved.
    void setTextHooks (std::function<juce::String()> textOfValue, std::function<float (const juce::String&)> parseText,
                       std::vector<juce::AudioProcessorParameter*> textInputs);

    // Read by owners.
    int sizeClass = 0;
    juce::RangedAudioParameter* parameter = nullptr;
    ControlKind kind = ControlKind::Knob;

private:
    friend class StepperBubble;
    friend class ControlTicker;
    friend class GhostTicker;

    void applySpec (juce::AudioProcessorValueTreeState& state, const ControlSpec& spec);
    void buildChoices (const ControlSpec& spec);
    void buildKnob (juce::AudioProcessorValueTreeState& state, const ControlSpec& spec);
    void buildStepper();
    void buildToggle (juce::AudioProcessorValueTreeState& state);
    void buildNamedSwitch (juce::AudioProcessorValueTreeState& state);
    void refreshMacroCaption();
    void fitCaptionFont();
    void refreshCaptionHook (juce::AudioProcessorValueTreeState& state, const ControlSpec::TextHook hook,
                             const juce::String& recordCaption);
    void applySteppingValue (float value);
    juce::String currentValueText() const;
    bool isOnScreen() const;
    bool mouseOverSelfOrChild() const;
    void driveStepperBubble (bool pointedAt, bool occluded, juce::Point<int> mouse, const StepperGeometry& geometry);
    void refreshRoutes();
    void refreshValueText();
    bool valueTextInputsMoved();
    void refreshKnobHover();
    void stepValueLabelFade();
    bool beginKnobDepthDrag();
    void knobDepthDrag (const juce::MouseEvent& e);
    void openKnobRouteMenu();
    void paintField (juce::Graphics& g);
    void paintStepperChrome (juce::Graphics& g);
    void paintKnobModulation (juce::Graphics& g);
    friend void paintFieldModulation (ParameterControl&, juce::Graphics&, juce::Rectangle<float>);
    friend float ghostValue (const ParameterControl&);
    friend RingGeometry ringGeometry (const ParameterControl&);

    std::function<juce::String()> valueTextFunction;
    std::function<float (const juce::String&)> textToValueFunction;
    std::unique_ptr<juce::ParameterAttachment> valueTextAttachment;
    std::unique_ptr<juce::ParameterAttachment> captionAttachment;
    bool captionShowsValue = false;
    bool hoverValueShown = false;
    std::unique_ptr<juce::TextEditor> valueEntry;
    std::vector<ParameterRoute> routes;
    std::uint64_t routesCounter = 0;
    juce::String routesSourceId;
    VantorelProcessor* processor = nullptr;
    juce::String destinationId;
    int stepCount = 0;
    std::unique_ptr<juce::ParameterAttachment> steppingAttachment;
    bool dropHover = false;
    int dragSteps = 0;
    float dragStartPlain = 0.0f;
    float dragStartValue = 0.0f;
    bool valueDragActive = false;
    bool depthDragActive = false;
    bool depthDragMoved = false;
    float depthDragStart = 0.0f;
    juce::String shownSourceId;
    float shownAmount = 0.0f;
    int destinationIndex = -1;
    float ghostValue = 0.0f;
    float ghostPeak = 0.0f;
    std::uint32_t ghostPeakTime = 0;
    bool valueOnHover = false;
    bool levelBar = false;
    bool hovered = false;
    std::uint32_t revealUntil = 0;
    ControlStyle style = ControlStyle::Knob;
    ControlStepping stepping = ControlStepping::Continuous;
    bool mediumSize = false;
    bool labelled = false;
    bool compact = false;
    bool inStrip = false;
    juce::String offName, onName, buttonText;
    int macroIndex = -1;
    juce::Colour macroCaptionInk; // the caption colour last set, so a tick sets it only on a change
    juce::String caption, longCaption;
    juce::Label captionLabel;
    juce::Label valueLabel;
    bool plainCase = false;
    std::unique_ptr<DragValueBubble> valueBubble;
    bool pressed = false;
    std::unique_ptr<RoutableSlider> slider;
    std::unique_ptr<juce::TextButton> button;
    std::unique_ptr<SwitchStack> switchStack;
    std::unique_ptr<juce::ComboBox> combo;
    std::unique_ptr<juce::TextButton> decrementButton, incrementButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachment;
    std::unique_ptr<juce::ParameterAttachment> comboAttachment;
    std::unique_ptr<juce::ParameterAttachment> dimmingAttachment;
    ChoiceList choices;
    bool valueLabelHeld = false;
    double valueLabelUntil = 0.0;
    double lastFadeTime = 0.0;
    float valueLabelFade = 0.0f;
    juce::String valueText;
    float valueTextOf = -1.0f; // the normalised value valueText was made from; -1 = none yet
    std::vector<juce::AudioProcessorParameter*> valueTextInputs; // what a custom text reads besides the value
    std::vector<float> valueTextInputsOf;
    double valueTextTempoOf = -1.0;
    bool valueTextSeen = false;
    // Wakes the control's refresh when the parameter, or an input of its custom text, moves.
    ParameterWake valueWake;
    bool framesWanted = true;
    bool tickerAwake = false, ghostAwake = false;
    void wakeRefresh();
    bool stepperHovered = false;
    int stepperHoverPart = -1;
    bool bubbleShown = false;
    PickerCategory choiceCategory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterControl)
};
} // namespace vantorel
