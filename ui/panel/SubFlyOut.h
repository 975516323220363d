#pragma once

#include "ui/panel/PanelAudit.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/ParameterControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The sub-oscillator's eleven extra settings in a panel that unfolds under the rack's
// sub-oscillator block while the pointer rests on it, and folds away after it leaves. It places,
// shows and hides itself on every frame, and dims its controls while the sub-oscillator is off.
// Folded away with the pointer off the block, its frames stop; the pointer's next move over the
// anchor starts them again. Message thread only.

namespace vantorel
{
class Section;

class SubFlyOut : public juce::Component, public FrameTimer, public audit::OwnsParameters
{
public:
    explicit SubFlyOut (juce::AudioProcessorValueTreeState& state);
    ~SubFlyOut() override;

    // The component under which the sub-oscillator block is looked for (the rack).
    juce::Component* anchor = nullptr;

    juce::StringArray ownedParameterIds() const override { return ownedIds; }
    void paint (juce::Graphics& g) override;
    void resized() override;
    void onFrame() override;

    int panelHeight() const;
    // The block the panel unfolds under, in the parent's coordinates; empty when there is none.
    juce::Rectangle<int> anchorBlock() const;

    // Seams for tests: the frame period, the pointer's screen position (the main mouse source's,
    // which is already in logical, scale-corrected coordinates), whether a button is down and
    // whether a component counts as showing.
    int framePeriodMs = 0; // 0: the frame timer's period
    std::function<juce::Point<float>()> pointerOnScreen;
    std::function<bool()> buttonDown;
    std::function<bool (const juce::Component&)> showingTest;

    const std::vector<std::unique_ptr<ParameterControl>>& getMainControls() const noexcept { return mainControls; }
    const std::vector<std::unique_ptr<ParameterControl>>& getRouteControls() const noexcept { return routeControls; }
    bool isOpen() const noexcept { return open; }
    float getLevel() const noexcept { return level; }
    int getHoverTime() const noexcept { return hoverTime; }
    int getLeaveTime() const noexcept { return leaveTime; }

private:
    // Starts the frames again when the pointer moves over the anchor.
    struct Waker : public juce::MouseListener
    {
        SubFlyOut& owner;
        explicit Waker (SubFlyOut& o) : owner (o) {}
        void mouseEnter (const juce::MouseEvent&) override { owner.wake(); }
        void mouseMove (const juce::MouseEvent&) override { owner.wake(); }
        void mouseDrag (const juce::MouseEvent&) override { owner.wake(); }
    };

    void wake();
    void listenToAnchor();

    struct DimLink
    {
        ParameterControl* control;
        juce::RangedAudioParameter* parameter;
        int choices;
        std::uint32_t mask;
    };

    void refreshDimming();
    void close();

    std::vector<std::unique_ptr<ParameterControl>> mainControls;
    std::vector<std::unique_ptr<ParameterControl>> routeControls;
    juce::StringArray ownedIds;
    std::atomic<float>* subOnValue = nullptr;
    mutable juce::Component::SafePointer<Section> chevronSection; // found once, not every frame
    bool subOffShown = false;
    bool open = false;
    float level = 0.0f;
    int hoverTime = 0;
    int leaveTime = 0;
    Waker waker{*this};
    juce::Component::SafePointer<juce::Component> listenedAnchor;
    std::vector<DimLink> dimLinks;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> dimAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubFlyOut)
};
} // namespace vantorel
