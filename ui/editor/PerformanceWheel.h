#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The performance strip's pitch and modulation wheels. A vertical drag moves the value over the
// wheel's height; the pitch wheel springs back to its centre when released, the modulation
// wheel stays where it is left and returns to 0 on a double-click. The modulation wheel can
// store a rest position in a parameter (through its right-click menu), which it marks at both
// edges. Values leave the wheel only through onValueChanged. Message thread only.

namespace vantorel
{
class PerformanceWheel : public juce::Component, private juce::Timer
{
public:
    enum Kind
    {
        pitch = 0,
        modulation = 1
    };

    explicit PerformanceWheel (int kind);
    ~PerformanceWheel() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Clamped to 0..1; an unchanged value does nothing.
    void setValue (float newValue);
    float getValue() const noexcept { return value; }

    // The stored rest position (modulation wheel only); null for none.
    void setStoredRest (juce::RangedAudioParameter* parameter);
    juce::RangedAudioParameter* getRestParameter() const noexcept { return restParameter; }

    // The rest-position pop-up; buildRestMenu is what it shows, handleRestMenuResult its answer.
    void showRestMenu();
    juce::PopupMenu buildRestMenu() const;
    void handleRestMenuResult (int result);

    // Where the return is heading while the timer runs; exposed so tests step it.
    bool isReturning() const noexcept { return isTimerRunning(); }
    void stepReturn() { timerCallback(); }

    std::function<void (float value)> onValueChanged;

    const int kind;

private:
    void timerCallback() override;
    void startReturn();

    juce::RangedAudioParameter* restParameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> restAttachment;
    float value;
    bool dragging = false;
    float dragStartValue = 0.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PerformanceWheel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceWheel)
};

// The strip of the embedded wheel picture the wheels draw, decoded once per process; invalid
// when the resource is missing. Decoding takes tens of milliseconds, so a start begins it on a
// thread of its own (prepareWheelPictureInBackground, any number of calls) and the first paint
// takes the result, waiting for it if it is still being made.
juce::Image wheelPicture();
void prepareWheelPictureInBackground();
} // namespace vantorel
