#pragma once

#include "standalone/VantorelStandaloneWindow.h"

#include <memory>

// The standalone program's application object. It binds the settings file that the plug-in
// shares, applies "--scale=", and starts every run from the init patch: the processor state
// JUCE's window stores on close ("filterState") is removed before the processor exists and
// again at shutdown. The audio set-up, the window position and the editor's own settings persist.
class VantorelStandaloneApp : public juce::JUCEApplication
{
public:
    VantorelStandaloneApp();
    ~VantorelStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    VantorelStandaloneWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    static constexpr const char* filterStateKey = "filterState";

private:
    juce::PropertiesFile* userSettings();

    juce::ApplicationProperties properties;
    std::unique_ptr<VantorelStandaloneWindow> mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorelStandaloneApp)
};

namespace vantorel
{
juce::JUCEApplicationBase* createApplication();
} // namespace vantorel
