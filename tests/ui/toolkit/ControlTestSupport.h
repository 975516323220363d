#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vantorel::test
{
// A press (or release) at a position in the component's own coordinates, as the framework would
// deliver it.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f,
             0.0f, &component, &component, now, position.toFloat(), now, clicks, false };
}

// A drag event at `position` of a press that began at `down`, both in the component's coordinates.
inline juce::MouseEvent dragAt (juce::Component& component, juce::Point<float> down, juce::Point<float> position,
                                juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, down, now, 1, position != down };
}

inline void click (juce::Component& component, juce::Point<int> position)
{
    component.mouseDown (mouseAt (component, position));
    component.mouseUp (mouseAt (component, position, juce::ModifierKeys()));
}

// What a host sees of the processor's parameters: every change and gesture.
struct HostRecorder : juce::AudioProcessorListener
{
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.push_back (index); }

    // The last value the host was told for the parameter, or -1.
    float lastValueOf (const juce::RangedAudioParameter& parameter) const
    {
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            if (it->first == parameter.getParameterIndex())
                return it->second;
        return -1.0f;
    }

    bool hadGestureOn (const juce::RangedAudioParameter& parameter) const
    {
        const auto has = [&parameter] (const std::vector<int>& v) {
            return std::find (v.begin(), v.end(), parameter.getParameterIndex()) != v.end();
        };
        return has (begins) && has (ends);
    }

    void clear()
    {
        changes.clear();
        begins.clear();
        ends.clear();
    }

    juce::AudioProcessor& processor;
    std::vector<std::pair<int, float>> changes;
    std::vector<int> begins, ends;
};
} // namespace vantorel::test
