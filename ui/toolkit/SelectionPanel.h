#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The editor's one list pop-up: a canvas-sized overlay that grows out of an anchor rectangle,
// shows titled groups of choices, reports the picked item as one flat index and fades out.
// While closed it paints nothing and lets every click through. Message thread only.

namespace vantorel
{
class SelectionPanel : public juce::Component, private juce::Timer
{
public:
    struct Group
    {
        juce::String title;
        juce::StringArray items;
        std::vector<bool> enabled; // empty, or shorter than items: the rest are enabled
    };

    SelectionPanel();
    ~SelectionPanel() override;

    // The panel of the editor built last; null before an editor built one and after it is gone.
    static SelectionPanel* instance;

    // Refused (nothing changes, neither callback ever runs) while open or closing, or without
    // groups. requester, when given, is the component whose callbacks these are (see forget).
    void show (juce::Rectangle<int> anchorArea, bool groupedLayout, juce::String heading, std::vector<Group> choices,
               juce::String current, std::function<void (int)> pickCallback, std::function<void()> dismissCallback,
               juce::Colour fill, juce::Colour outline, const juce::Component* requester = nullptr);
    void dismiss();
    bool isOpen() const noexcept { return open; }
    bool isItemEnabled (int index) const;

    // A component that goes away while its pop-up is open: its callbacks are dropped and the
    // panel closes, so nothing calls into the deleted component.
    void forget (const juce::Component* requester);
    bool isShownFor (const juce::Component* requester) const noexcept;

    // Item columns the next grouped show uses; callers set it right before show, which consumes it.
    int requestedColumns = 1;

    // Layout of the current state, in the panel's coordinates.
    juce::Rectangle<float> panelBounds() const;
    juce::Rectangle<int> groupRowBounds (int index) const;
    juce::Rectangle<int> itemBounds (int visibleIndex) const;
    int itemColumns() const;
    int visibleRows() const;
    int capacity() const { return itemColumns() * visibleRows(); }
    int shownItemCount() const;
    int currentGroupIndex() const noexcept { return currentGroup; }
    int scrollPosition() const noexcept { return scrollOffset; }
    int hoveredItem() const noexcept { return hoverItem; }
    float openingProgress() const noexcept { return openProgress; }
    bool isClosing() const noexcept { return closing; }
    juce::Rectangle<int> lastPaintedArea() const noexcept { return paintedArea; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // One animation step at the given time on the high-resolution millisecond clock (the timer
    // runs it with the current time; tests drive it directly).
    void advanceTo (double nowMs);

private:
    void timerCallback() override;
    void repaintPanel();
    int currentItemCount() const;
    int groupAt (juce::Point<int> position) const;
    int itemAt (juce::Point<int> position) const;
    juce::Rectangle<float> targetBounds() const;

    std::function<void (int)> onPick;
    std::function<void()> onDismiss;
    juce::Rectangle<int> anchor;
    juce::String title;
    juce::String currentText;
    juce::Colour fillColour;    // default: fully transparent
    juce::Colour outlineColour; // transparent: the control accent
    std::vector<Group> groups;
    bool grouped = false;
    int columns = 1;
    bool open = false;
    bool closing = false;
    float openProgress = 0.0f;
    float fadeLevel = 1.0f;
    double lastTickMs = 0.0;
    juce::Rectangle<int> paintedArea;
    int currentGroup = 0;
    int hoverGroup = -1;
    int hoverItem = -1;
    int scrollOffset = 0;
    const juce::Component* requestedByAddress = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectionPanel)
};
} // namespace vantorel
