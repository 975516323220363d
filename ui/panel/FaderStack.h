#pragma once

#include "ui/editor/SectionSpec.h"
#include "ui/routing/RouteQueries.h"
#include "ui/toolkit/DragPointer.h"
#include "ui/toolkit/DragValueBubble.h"
#include "ui/toolkit/FrameTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VantorelProcessor;

// The oscillator's send faders: one thin vertical fader per send, with the routes that modulate
// it as coloured bars beside the track. Left drags set the value (with a value bubble), a right
// drag the depth of the source in play, a right click opens the route menu, Alt-click typed
// entry, Ctrl-click resets; dropped sources make routes. Message thread only.

namespace vantorel
{
class FaderStack : public juce::Component, public FrameTimer, public juce::DragAndDropTarget
{
public:
    struct Fader
    {
        juce::RangedAudioParameter* parameter = nullptr;
        juce::String label, name, destinationId, shownSource;
        bool bipolar = false;
        float shownValue = 0.0f, shownDepth = 0.0f;
        std::vector<ParameterRoute> routes;
    };

    FaderStack (juce::AudioProcessorValueTreeState& state, std::vector<SectionSend> sends);
    ~FaderStack() override;

    std::function<void()> onValueDragStart;

    int faderAt (juce::Point<float> p) const;
    void showValueBubble (int fader, juce::Point<int> screenPosition);
    void hideValueBubble() { valueBubble.reset(); }

    // Geometry of fader i.
    float columnWidth() const;
    juce::Rectangle<float> trackBounds (int i) const;
    juce::Rectangle<float> labelBounds (int i) const;
    juce::Rectangle<float> routeBarBounds (int i) const;
    float valueY (float v) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void onFrame() override;

    // Whether the frame work runs: the component is showing (tests replace it).
    std::function<bool()> showingTest;

    const std::vector<Fader>& getFaders() const noexcept { return faders; }
    int getHoverIndex() const noexcept { return hoverIndex; }
    int getDragIndex() const noexcept { return dragIndex; }
    int getDropIndex() const noexcept { return dropIndex; }
    DragValueBubble* getValueBubble() const noexcept { return valueBubble.get(); }
    juce::TextEditor* getValueEntry() const noexcept { return valueEntry.get(); }
    int getRepaintCount() const noexcept { return frameRepaints; }

private:
    void openTypedValue (int fader);
    void resetToDefault (int fader);
    juce::Point<int> bubblePosition (const juce::MouseEvent& e) const;
    juce::Rectangle<float> spanRect (int i, float from, float to, float inset) const;
    void paintRouteBar (juce::Graphics& g, int i, const ParameterRoute& route);
    bool highlighted (const Fader& fader) const;

    std::uint64_t lastMatrixCount = 0;
    juce::String lastActiveSource;
    int depthDragIndex = -1;
    juce::Point<int> depthDragDown;
    bool depthDragging = false;
    float depthDragStart = 0.0f;
    std::unique_ptr<juce::TextEditor> valueEntry;
    std::vector<Fader> faders;
    VantorelProcessor* processor = nullptr;
    int hoverIndex = -1, dragIndex = -1, dropIndex = -1;
    float dragStartValue = 0.0f;
    std::unique_ptr<DragValueBubble> valueBubble;
    DragPointer dragPointer;
    int frameRepaints = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaderStack)
};
} // namespace vantorel
