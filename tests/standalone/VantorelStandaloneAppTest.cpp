/*
 * Runs the standalone application object inside the test process, from initialise() with a command
 * line to shutdown(). The main test plants a stored processor state in the settings file, then
 * checks that start-up discards it, that the window, processor and editor are connected, and that
 * shutdown removes the state again while window and audio settings stay. The second test checks
 * that bad scale options change nothing.
 */
#include "standalone/VantorelStandaloneApp.h"

#include "processor/SettingsStore.h"
#include "processor/VantorelProcessor.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

namespace
{
// Each call reads the file afresh, so the checks see what has really been saved and not the
// application's copy in memory. A PropertiesFile writes pending changes when destroyed, so a value
// set on the temporary is on disk by the end of that statement.
std::unique_ptr<juce::PropertiesFile> settingsOnDisk()
{
    return std::make_unique<juce::PropertiesFile> (vantorel::settingsFileOptions());
}

// A stored processor state whose cutoff differs from the init patch, as JUCE's window leaves
// it under "filterState" when the program is closed.
juce::String storedStateWithLowCutoff()
{
    VantorelProcessor processor;
    processor.getParameterState().getParameter ("cutoff")->setValueNotifyingHost (0.125f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state.toBase64Encoding();
}

TEST (VantorelStandaloneApp, EveryRunStartsFromTheInitPatchWithTheSharedSettings)
{
    if (! vantorel::test::ensureVirtualDisplay())
        GTEST_SKIP() << "no virtual display";

    juce::ScopedJuceInitialiser_GUI gui;

    settingsOnDisk()->setValue (VantorelStandaloneApp::filterStateKey, storedStateWithLowCutoff());
    ASSERT_TRUE (settingsOnDisk()->containsKey (VantorelStandaloneApp::filterStateKey));

    VantorelStandaloneApp app;
    // Constructing the application does not yet count as running standalone; initialise() switches
    // that on and shutdown() switches it off.
    EXPECT_FALSE (vantorel::isRunningStandalone());

    app.initialise ("--other --scale=1.5 trailing");

    EXPECT_TRUE (vantorel::isRunningStandalone());
    ASSERT_NE (vantorel::standaloneSettings(), nullptr);
    EXPECT_EQ (vantorel::userSettings(), vantorel::standaloneSettings());
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.5f);
    EXPECT_FALSE (settingsOnDisk()->containsKey (VantorelStandaloneApp::filterStateKey));
    EXPECT_TRUE (vantorel::standaloneSettings()->getValue (VantorelStandaloneApp::filterStateKey).isEmpty());

    auto* window = app.getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), "Vantorel");

    auto* processor = dynamic_cast<VantorelProcessor*> (window->getAudioProcessor());
    ASSERT_NE (processor, nullptr);
    auto* cutoff = processor->getParameterState().getParameter ("cutoff");
    // The planted state held 0.125, so a default value here shows it was not restored.
    EXPECT_FLOAT_EQ (cutoff->getValue(), cutoff->getDefaultValue());
    EXPECT_EQ (processor->capturePatchXml(), processor->getInitPatchXml());

    // The window's content holds the processor's editor.
    auto* editor = processor->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (window->isParentOf (editor));

    // What the close button does before it asks the application to quit.
    window->pluginHolder->savePluginState();
    // The state is back on disk at this point, which gives shutdown() something to remove; the
    // check after it would otherwise prove nothing.
    EXPECT_TRUE (settingsOnDisk()->containsKey (VantorelStandaloneApp::filterStateKey));

    app.shutdown();

    EXPECT_EQ (app.getMainWindow(), nullptr);
    EXPECT_FALSE (vantorel::isRunningStandalone());
    EXPECT_EQ (vantorel::standaloneSettings(), nullptr);

    const auto after = settingsOnDisk();
    EXPECT_FALSE (after->containsKey (VantorelStandaloneApp::filterStateKey));
    EXPECT_TRUE (after->containsKey ("windowX"));
    EXPECT_TRUE (after->containsKey ("windowY"));
    EXPECT_TRUE (after->containsKey ("audioSetup") || after->containsKey ("shouldMuteInput"));
}

TEST (VantorelStandaloneApp, UnusableScaleOptionsLeaveTheScaleAlone)
{
    if (! vantorel::test::ensureVirtualDisplay())
        GTEST_SKIP() << "no virtual display";

    juce::ScopedJuceInitialiser_GUI gui;
    VantorelStandaloneApp app;
    // Infinity, zero and the upper-case spelling are all refused, so the desktop keeps JUCE's
    // default factor of 1.0.
    app.initialise ("--scale=inf --scale=0 --SCALE=2");
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
    app.shutdown();
}
} // namespace
