#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// One page of an oscillator front, shown in place of the waveform display: a titled card with a
// close cross, an optional body, a row of column controls and small attached controls under
// them. The page lays its controls out but does not own them. Message thread only.

namespace vantorel
{
class Page : public juce::Component
{
public:
    explicit Page (juce::String title);
    ~Page() override;

    std::function<void()> onClose;

    void setBody (std::unique_ptr<juce::Component> newBody);
    juce::Component* getBody() const noexcept { return body.get(); }
    void setColumnControls (std::vector<juce::Component*> controls);
    void setAttachedControls (std::vector<juce::Component*> controls);
    const std::vector<juce::Component*>& getColumnControls() const noexcept { return columnControls; }
    const std::vector<juce::Component*>& getAttachedControls() const noexcept { return attachedControls; }
    const juce::String& getTitle() const noexcept { return title; }
    bool isCloseHovered() const noexcept { return closeHovered; }

    juce::Rectangle<int> closeBounds() const;
    juce::Rectangle<int> bodyBounds() const;
    juce::Rectangle<int> innerBounds() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void adopt (const std::vector<juce::Component*>& controls);

    juce::String title;
    std::unique_ptr<juce::Component> body;
    std::vector<juce::Component*> columnControls;
    std::vector<juce::Component*> attachedControls;
    bool closeHovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
} // namespace vantorel
