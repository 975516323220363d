#pragma once

#include "ui/toolkit/DragPointer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

class VantorelProcessor;

// The base of the drawer's routing pages: one painted component whose subclass describes its
// clickable parts as a flat list of items (value bars, chips, toggles, invisible buttons), most
// bound to parameters. The base hit-tests them, drags values with the shared drag feel, resets,
// opens typed entry, toggles, turns a dropped modulation source into a route, refreshes from the
// model on its timer and paints every item kind in one look. Message thread only.

namespace vantorel
{
class RoutingPage : public juce::Component,
                    public juce::DragAndDropTarget,
                    public juce::Timer
{
public:
    enum ItemKind : int
    {
        valueItem = 0,
        chipItem = 1,
        toggleItem = 2,
        buttonItem = 3
    };

    enum ValueStyle : int
    {
        noText = 0,
        percent = 1,
        pan = 2,
        parameterText = 3,
        bipolarPercent = 4,
        wideSemitones = 5,
        semitones = 6
    };

    // A parameter joined to a hidden slider, whose attachment writes it and tells the host.
    struct ParamBinding
    {
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        juce::RangedAudioParameter* parameter = nullptr;
        juce::String destinationId; // the modulation destination the parameter stands for, or empty

        float normalisedValue() const;
        void setNormalisedValue (float v);
        juce::String currentText() const;
        float valueForText (const juce::String& text) const;
        float defaultValue() const;

        ~ParamBinding();
    };

    struct Item
    {
        std::int32_t kind = valueItem;
        juce::Rectangle<float> bounds;
        ParamBinding* binding = nullptr;
        juce::uint32 colour = 0;
        juce::String label;
        std::int32_t style = noText;
        std::int32_t id = -1;
        bool on = false;
        float value = 0.0f;
        bool valueInside = false;
        bool bare = false;
        bool centredText = false;
    };

    explicit RoutingPage (VantorelProcessor& processor);
    ~RoutingPage() override;

    // Binds a parameter with its hidden slider child of parent; an unknown id leaves it empty.
    static void bindParameter (ParamBinding& binding, juce::Component& parent,
                               juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

    //==============================================================================
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void timerCallback() override;

    //==============================================================================
    const std::vector<Item>& getItems() const noexcept { return items; }
    int itemIndexAt (juce::Point<float> point) const;
    int indexOfItemId (int id) const;
    int itemIdAt (int index) const;
    const Item* itemWithId (int id) const;
    int hoveredItemId() const;
    juce::String itemValueText (const Item& item) const;
    // Where a value item's text is drawn: its box (inside the bar or the text column), the bounds
    // of the text at its natural width (wider than the box when it must be squeezed) and the
    // justification. The marks on the bar never cross the text.
    struct ValueTextLayout
    {
        juce::String text;
        juce::Rectangle<float> box, textBounds;
        juce::Justification justification = juce::Justification::centred;
        // x of the fill's moving end inside the bar; the text keeps to one side of it. Negative
        // without a fill.
        float fillEdge = -1.0f;
    };
    ValueTextLayout valueTextLayout (const Item& item) const;
    float itemValue (const Item& item) const;
    ParamBinding& bindingFor (const juce::String& parameterId);
    juce::TextEditor* valueEntryBox() const noexcept { return valueEditor.get(); }

    // The value typed text stands for in a style (the pan, semitone and percent rules).
    static float valueForTypedText (const juce::String& text, int style);
    // The text a value shows in a style; parameter texts come from the item's binding.
    static juce::String styleText (float value, int style);

protected:
    virtual void layoutItems (juce::Rectangle<float> area) = 0;
    virtual void paintItems (juce::Graphics&) {}
    virtual void itemClicked (int) {}
    virtual bool setItemValue (int, float) { return false; }
    virtual float itemDefaultValue (int) { return 0.0f; }
    // True when the model changed what the page shows: the whole page is painted again.
    virtual bool refreshFromModel() { return false; }
    // What moves on its own at every tick (an animation); only these areas are painted again.
    virtual void addAnimatedAreas (juce::RectangleList<int>&) const {}

    int addValueItem (juce::Rectangle<float> bounds, ParamBinding* binding, juce::uint32 colour, int id, int style);
    int addModelValueItem (juce::Rectangle<float> bounds, float value, juce::uint32 colour, int id, int style);
    int addChipItem (juce::Rectangle<float> bounds, const juce::String& label, int id, bool on, juce::uint32 colour);
    int addToggleItem (juce::Rectangle<float> bounds, const juce::String& label, ParamBinding* binding,
                       juce::uint32 colour);
    int addButtonItem (juce::Rectangle<float> bounds, int id);
    void setValueInside (int index);
    void setBare (int index);
    void setCentredText (int index);
    bool storeItemValue (int id, float value);

    void commitItemValue (int id, ParamBinding* binding, float value);
    void resetItem (juce::Point<float> point);
    void openTypedValue (int index);

    juce::Rectangle<float> paintTitledPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title);
    void drawCaption (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                      juce::Justification justification, juce::Colour colour);
    void drawDividerAbove (juce::Graphics& g, juce::Rectangle<float> area);
    void drawDividerLeftOf (juce::Graphics& g, juce::Rectangle<float> area);

    std::unique_ptr<juce::TextEditor> valueEditor;
    int editingItemId = -1;
    juce::AudioProcessorValueTreeState& state;
    VantorelProcessor& processor;
    std::vector<Item> items;
    std::map<juce::String, std::unique_ptr<ParamBinding>> bindings;
    std::vector<float> lastValues;
    int hoverIndex = -1;
    int dropIndex = -1;
    int pressIndex = -1;
    int dragIndex = -1;
    float dragStartValue = 0.0f;
    DragPointer dragPointer;
    bool pressInside = true;

private:
    bool validIndex (int index) const noexcept { return index >= 0 && index < (int) items.size(); }
    int appendItem (Item item);
    void setItemFlag (int index, bool Item::*flag);
    void updateDropTarget (juce::Point<int> position);
    void paintChip (juce::Graphics& g, const Item& item, int index);
    void paintValue (juce::Graphics& g, const Item& item, int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingPage)
};

// The bar and the inner track of a value item (the text column taken off the bar).
juce::Rectangle<float> routingValueBar (const RoutingPage::Item& item);
juce::Rectangle<float> routingValueTrack (const RoutingPage::Item& item);
} // namespace vantorel
