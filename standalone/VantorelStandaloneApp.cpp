#include "standalone/VantorelStandaloneApp.h"

#include "platform/TimerSlack.h"
#include "processor/SettingsStore.h"
#include "standalone/ScaleOption.h"
#include "state/FactoryInstaller.h"
#include "ui/editor/PerformanceWheel.h"
#include "ui/editor/VantorelEditor.h"
#include "ui/toolkit/Fonts.h"

VantorelStandaloneApp::VantorelStandaloneApp()
{
    // The user settings are the file the plug-in shares; the all-users file is never opened.
    properties.setStorageParameters (vantorel::settingsFileOptions());
}

VantorelStandaloneApp::~VantorelStandaloneApp()
{
    mainWindow.reset();
}

const juce::String VantorelStandaloneApp::getApplicationName()
{
    return "Vantorel";
}

const juce::String VantorelStandaloneApp::getApplicationVersion()
{
    return "1.0.2";
}

bool VantorelStandaloneApp::moreThanOneInstanceAllowed()
{
    return true;
}

void VantorelStandaloneApp::initialise (const juce::String& commandLine)
{
    // Before the framework's timer thread starts (it inherits the slack): its waits and the
    // message thread's may then fall in with other wake-ups. A millisecond is well inside a frame.
    vantorel::platform::setThreadTimerSlack (std::chrono::milliseconds (1));
    // Nothing below touches a font until the editor is made, which waits for the faces.
    vantorel::prepareTypefacesInBackground();
    vantorel::prepareWheelPictureInBackground();
    vantorel::setRunningStandalone (true);

    if (const auto scale = vantorel::scaleFromCommandLine (commandLine))
        juce::Desktop::getInstance().setGlobalScaleFactor ((float) *scale);

    // With the settings' save delay of 0 the file is rewritten at once.
    auto* settings = userSettings();
    settings->removeValue (filterStateKey);
    vantorel::setStandaloneSettings (settings);

    // A first start installs the factory sounds behind the window; the browser lists them once
    // they are written.
    auto window = std::make_shared<juce::Component::SafePointer<VantorelStandaloneWindow>>();
    vantorel::patchstorage::installFactorySoundsInBackground ([window] (int) {
        if (auto* w = window->getComponent(); w != nullptr && w->pluginHolder != nullptr)
            if (auto* editor = dynamic_cast<VantorelEditor*> (w->pluginHolder->processor->getActiveEditor()))
                editor->rescanLibrary();
    });

    // The window makes the holder, which makes the processor (from its init patch, as there is
    // no stored state left), opens the devices and starts the audio callback.
    mainWindow = std::make_unique<VantorelStandaloneWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings);
    *window = mainWindow.get();
    mainWindow->setVisible (true);
}

void VantorelStandaloneApp::shutdown()
{
    // A start without an editor may leave the faces' thread running.
    vantorel::awaitTypefaces();
    // A first start quit at once still leaves a whole factory shelf behind.
    vantorel::patchstorage::waitForBackgroundInstall();
    // The window stores its position, stops the audio, deletes the editor and the holder (and
    // with it the processor, after the holder stored the audio set-up).
    mainWindow.reset();

    // Closing with the close button stored the processor state; no later run may restore it.
    userSettings()->removeValue (filterStateKey);
    properties.saveIfNeeded();

    vantorel::setStandaloneSettings (nullptr);
    vantorel::setRunningStandalone (false);
}

juce::PropertiesFile* VantorelStandaloneApp::userSettings()
{
    auto* settings = properties.getUserSettings();

    // JUCE 7 also opens the all-users file as the user file's fallback. With the shared options
    // that is the same file read a second time, so a key removed from the user settings would
    // still read back from the stale copy; nothing is ever read through it.
    settings->setFallbackPropertySet (nullptr);
    return settings;
}

void VantorelStandaloneApp::anotherInstanceStarted (const juce::String&)
{
}

namespace vantorel
{
juce::JUCEApplicationBase* createApplication()
{
    return new VantorelStandaloneApp();
}
} // namespace vantorel
