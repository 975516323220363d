#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VantorelProcessor;

namespace vantorel
{
// The band between the rack and the performance strip: the strip of modulation-source chips on
// top, a row of page tabs below. The pages are the editor's; the drawer only reports the tab
// chosen. Every modulation-source drag of the editor starts here, so drop targets anywhere in
// the window take part in it; while one runs, draggedSourceId (the controls' painting) holds its id.
class DrawerTabs : public juce::Component, public juce::DragAndDropContainer
{
public:
    class ModulationSourceStrip;
    class SourceHandle;

    // initialPage is used as given (the editor clamps it).
    DrawerTabs (VantorelProcessor& processor, const juce::StringArray& captions, int initialPage);
    ~DrawerTabs() override;

    std::function<void (int page)> onPageChanged;
    std::function<void (int sourceIndex)> onShowAssignments;
    std::function<void (const juce::String& sourceId)> onRevealSource;
    std::function<void (int sourceIndex)> onShowSourceRoutes;

    // Selects the tab (clamped) and always reports it, also when it was already selected.
    void selectPage (int page);
    int getCurrentPage() const noexcept { return currentPage; }

    // Starts dragging a source, the id as the drag description; ignored while a drag runs.
    void beginSourceDrag (const juce::String& sourceId, juce::Component& source, const juce::Image& image);

    int getNumTabs() const noexcept { return tabs.size(); }
    juce::TextButton* getTab (int index) const noexcept { return tabs[index]; }
    ModulationSourceStrip* getStrip() const noexcept { return strip.get(); }

    // Vertical bands of the drawer at its current size.
    struct Bands
    {
        int stripHeight = 0;
        int rowTop = 0;
        int rowHeight = 0;
        int rowWidth = 0; // the tab row spans x 2 .. 2 + rowWidth
    };
    Bands bands() const noexcept;

    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails& details) override;

private:
    juce::OwnedArray<juce::TextButton> tabs;
    std::unique_ptr<ModulationSourceStrip> strip;
    int currentPage = 0;
    float wheelAccumulator = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawerTabs)
};

// The drawer tabs that host source editors, in the order the drawer hands their bounds to the
// strip (the strip orders its chips by the tabs' positions).
constexpr int sourcePageTabs[] = { 0, 3, 2, 4, 5 };
} // namespace vantorel
