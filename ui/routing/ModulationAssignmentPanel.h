#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class VantorelProcessor;

// The overlay listing one modulation source's routes over the dimmed editor: amount, range and
// curve are dragged in place, routes removed, new ones added from a grouped destination menu,
// and a macro switched between unipolar and bipolar. A click outside the card or Escape closes it.

namespace vantorel
{
struct AssignmentRow
{
    int destinationIndex = 0;
    juce::String destinationId;
    float amount = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float curve = 0.5f;
    int via = -1;

    bool operator== (const AssignmentRow& o) const noexcept
    {
        return destinationIndex == o.destinationIndex && destinationId == o.destinationId && amount == o.amount
               && minimum == o.minimum && maximum == o.maximum && curve == o.curve && via == o.via;
    }
    bool operator!= (const AssignmentRow& o) const noexcept { return ! (*this == o); }
};

class ModulationAssignmentPanel : public juce::Component, private juce::Timer
{
public:
    enum Part : int
    {
        amountPart = 0,
        minimumPart,
        maximumPart,
        curvePart,
        noPart
    };

    explicit ModulationAssignmentPanel (VantorelProcessor& processor);
    ~ModulationAssignmentPanel() override;

    // Opens on a source 0..51 (switching when already open); any other index closes.
    void showForSource (int sourceIndex);
    void close();

    int getSourceIndex() const noexcept { return sourceIndex; }
    const std::vector<AssignmentRow>& getRows() const noexcept { return rows; }

    // Geometry at the current size.
    juce::Rectangle<int> cardBounds() const;
    juce::Rectangle<int> rowBounds (int row) const;
    juce::Rectangle<int> valueCell (int row, int part) const;
    juce::Rectangle<int> removeCross (int row) const;
    juce::Rectangle<int> addButton() const;
    juce::Rectangle<int> polaritySwitch() const; // empty unless the source is a macro with a switch

    // The grouped destination menu of the add button; a result r >= 1 adds destination r - 1.
    juce::PopupMenu buildDestinationMenu() const;
    void applyDestinationResult (int result);
    static juce::String destinationGroup (const juce::String& destinationId);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // Public for tests: one tick of the refresh timer; true when it repainted.
    bool refreshTick();

private:
    void timerCallback() override;
    void rebuildRows();
    bool macroBipolar() const;
    juce::RangedAudioParameter* polarityParameter() const;
    void applyPart (int destinationIndex, int part, float value);
    float partValue (const AssignmentRow& row, int part) const;
    void offerDestinations();

    VantorelProcessor& processor;
    int sourceIndex = -1;
    juce::String sourceId;
    std::vector<AssignmentRow> rows;
    int dragRow = -1;
    int dragPart = noPart;
    float dragStartValue = 0.0f;
    int dragStartY = 0;
    bool lastBipolar = false;
    // The destination a drag edits, held from its press: a drag that removes its route never
    // goes on to edit the row that takes its place.
    int dragDestination = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationAssignmentPanel)
};
} // namespace vantorel
