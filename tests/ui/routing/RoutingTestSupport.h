#pragma once

#include "processor/VantorelProcessor.h"
#include "ui/toolkit/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace vantorel::test
{
// A real processor as a host makes it, in the "dark" theme.
class RoutingTest : public ::testing::Test
{
protected:
    void SetUp() override { applyTheme ("dark"); }

    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor { static_cast<VantorelProcessor*> (createPluginFilter()) };
};

// A mouse event at a position in the component's coordinates, pressed at downAt.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                      juce::Point<float> downAt = { -1.0f, -1.0f }, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const auto down = downAt.x < 0.0f ? position : downAt;
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, down, now, clicks, downAt.x >= 0.0f };
}

// The saved state's ROUTE element of a source and destination, as the host stores it.
inline std::unique_ptr<juce::XmlElement> savedState (VantorelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline const juce::XmlElement* findRoute (const juce::XmlElement& state, const juce::String& source,
                                          const juce::String& destination)
{
    const juce::XmlElement* found = nullptr;
    std::function<void (const juce::XmlElement&)> walk = [&] (const juce::XmlElement& e) {
        if (e.hasTagName ("ROUTE") && e.getStringAttribute ("source") == source
            && e.getStringAttribute ("dest") == destination)
            found = &e;
        for (auto* child : e.getChildIterator())
            walk (*child);
    };
    walk (state);
    return found;
}
} // namespace vantorel::test
