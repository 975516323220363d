#include "standalone/VantorelStandaloneWindow.h"

VantorelStandaloneWindow::VantorelStandaloneWindow (const juce::String& title,
                                                    juce::Colour backgroundColour,
                                                    juce::PropertySet* settings)
    // Settings not owned, no preferred device name or set-up, no channel configuration (the
    // holder follows the processor's buses).
    : juce::StandaloneFilterWindow (title, backgroundColour, settings, false, {}, nullptr, {})
{
}
