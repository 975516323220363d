/*
 * Checks how the editor's own state is read and stored: zoom, drawer page, theme and keyboard
 * switch in the sound's state tree, and preferences in the settings file. The theme and the
 * keyboard switch can live in both places, and the tests fix which one wins. Reads must turn
 * missing or out-of-range values into usable ones, and a null settings pointer must be accepted.
 * The last two tests cover the drawer's page logic, which needs neither a processor nor a file:
 * the route highlight flag and the slide between pages.
 */
#include "processor/SettingsStore.h"
#include "processor/VantorelProcessor.h"
#include "ui/editor/UiState.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
// The real processor's state tree and the shared settings file that a plug-in instance holds.
struct UiState : public ::testing::Test
{
    // Must precede the processor, so that JUCE is started before it and shut down after it.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor { static_cast<VantorelProcessor*> (createPluginFilter()) };
    // Held for the whole test; SetUp checks that userSettings() is available under it.
    std::shared_ptr<juce::PropertiesFile> held = acquirePluginSettings();

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer unchecked.
        ASSERT_NE (userSettings(), nullptr);
        // The file outlives a test run, so keys left by an earlier test or run would replace the
        // defaults that these tests expect.
        for (auto* key : { uikeys::theme, uikeys::maxFps, uikeys::trails, uikeys::mouseSensitivity,
                           uikeys::standaloneComputerKeyboard, uikeys::windowWidth, uikeys::windowHeight })
            userSettings()->removeValue (key);
    }

    juce::ValueTree& tree() { return processor->getParameterState().state; }
};

TEST_F (UiState, SoundPropertiesAreSavedAndRestoredWithTheSound)
{
    // The values differ from the defaults of 100 and enabled, and the settings pointer is null, so
    // only the state tree can carry them across.
    storeZoomPercent (tree(), 125);
    storeDrawerPage (tree(), 5);
    storeThemeId (tree(), nullptr, "night");
    storeComputerKeyboardEnabled (tree(), nullptr, false);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    std::unique_ptr<VantorelProcessor> other { static_cast<VantorelProcessor*> (createPluginFilter()) };
    auto& restored = other->getParameterState().state;
    // The fresh processor must still read defaults; otherwise the checks after loading would prove
    // nothing.
    EXPECT_EQ (readZoomPercent (restored), 100);
    EXPECT_TRUE (readComputerKeyboardEnabled (restored, nullptr));

    other->setStateInformation (saved.getData(), (int) saved.getSize());
    auto& loaded = other->getParameterState().state;
    EXPECT_EQ (readZoomPercent (loaded), 125);
    EXPECT_EQ (readDrawerPage (loaded), 5);
    EXPECT_EQ (initialThemeId (loaded, nullptr), "night");
    EXPECT_FALSE (readComputerKeyboardEnabled (loaded, nullptr));
}

TEST_F (UiState, ZoomAndDrawerPageReadOnlyWhatTheEditorSupports)
{
    // Zoom accepts just 100 and 125 and falls back to 100, not to the nearest: 150 gives 100. Text
    // is converted first, so "125" counts as 125.
    const std::pair<juce::var, int> zooms[] = { { {}, 100 }, { 100, 100 }, { 125, 125 }, { 150, 100 },
                                                { "125", 125 }, { -125, 100 } };
    for (const auto& [stored, expected] : zooms)
    {
        tree().setProperty (uikeys::zoomPercent, stored, nullptr);
        EXPECT_EQ (readZoomPercent (tree()), expected) << stored.toString();
    }
    // Storing applies the same rule, so an unsupported zoom never enters the sound.
    storeZoomPercent (tree(), 150);
    EXPECT_EQ ((int) tree()[uikeys::zoomPercent], 100);

    // Pages clamp to 0 to 6 instead of falling back: 9 becomes 6 and -3 becomes 0.
    const std::pair<juce::var, int> pages[] = { { {}, 0 }, { 4, 4 }, { 6, 6 }, { 9, 6 }, { -3, 0 }, { "2", 2 } };
    for (const auto& [stored, expected] : pages)
    {
        tree().setProperty (uikeys::drawerPage, stored, nullptr);
        EXPECT_EQ (readDrawerPage (tree()), expected) << stored.toString();
    }
}

TEST_F (UiState, TheSettingsThemeWinsOverTheSoundsUnlessEmpty)
{
    auto* settings = userSettings();
    // With the key in neither place the built-in theme is used.
    EXPECT_EQ (initialThemeId (tree(), settings), "dark");

    tree().setProperty (uikeys::theme, "sound-theme", nullptr);
    EXPECT_EQ (initialThemeId (tree(), settings), "sound-theme");
    settings->setValue (uikeys::theme, "");
    EXPECT_EQ (initialThemeId (tree(), settings), "sound-theme");
    settings->setValue (uikeys::theme, "setting-theme");
    EXPECT_EQ (initialThemeId (tree(), settings), "setting-theme");
    // Without a settings file the sound's theme decides, even though the settings hold another.
    EXPECT_EQ (initialThemeId (tree(), nullptr), "sound-theme");

    // Stored in both, and on disk at once for the other instances.
    storeThemeId (tree(), settings, "dark");
    EXPECT_EQ (tree()[uikeys::theme].toString(), "dark");
    // A new PropertiesFile loads from disk, so it sees what has been written and not what the
    // shared object merely holds in memory.
    juce::PropertiesFile fromDisk (settingsFileOptions());
    EXPECT_EQ (fromDisk.getValue (uikeys::theme), "dark");
}

TEST_F (UiState, TheStandaloneKeyboardSettingOverridesTheSound)
{
    // A separate settings object plays the standalone application's; passing null instead plays
    // the plug-in.
    juce::PropertiesFile standalone (settingsFileOptions());
    standalone.removeValue (uikeys::standaloneComputerKeyboard);

    tree().setProperty (uikeys::computerKeyboardEnabled, false, nullptr);
    EXPECT_FALSE (readComputerKeyboardEnabled (tree(), &standalone)); // no key: the sound decides

    standalone.setValue (uikeys::standaloneComputerKeyboard, true);
    EXPECT_TRUE (readComputerKeyboardEnabled (tree(), &standalone));
    EXPECT_FALSE (readComputerKeyboardEnabled (tree(), nullptr)); // in a plug-in

    // With settings present, the switch goes to both places.
    storeComputerKeyboardEnabled (tree(), &standalone, false);
    EXPECT_FALSE ((bool) tree()[uikeys::computerKeyboardEnabled]);
    // The default passed is true, so reading false proves that the key exists.
    EXPECT_FALSE (standalone.getBoolValue (uikeys::standaloneComputerKeyboard, true));
    storeComputerKeyboardEnabled (tree(), nullptr, true);
    EXPECT_TRUE ((bool) tree()[uikeys::computerKeyboardEnabled]);
    // The store with a null pointer changed the sound alone; the standalone value stays as it was.
    EXPECT_FALSE (standalone.getBoolValue (uikeys::standaloneComputerKeyboard, true));
}

TEST_F (UiState, PreferencesDefaultAndClamp)
{
    EXPECT_EQ (readFrameRateIndex (nullptr), 1);
    EXPECT_TRUE (readTrails (nullptr));
    EXPECT_EQ (readMouseMode (nullptr), 1);
    EXPECT_EQ (readWindowSize (nullptr), juce::Point<int>());
    EXPECT_EQ (storeFrameRateIndex (nullptr, 5), 2); // nothing to write, still clamped

    // With the keys removed in SetUp, an existing file must give the same defaults as no file.
    auto* settings = userSettings();
    EXPECT_EQ (readFrameRateIndex (settings), 1);
    EXPECT_TRUE (readTrails (settings));
    EXPECT_EQ (readMouseMode (settings), 1);
    EXPECT_EQ (readWindowSize (settings), juce::Point<int>());

    // Frame rates have indexes 0 to 2 and mouse modes 0 to 3; values outside are clamped on
    // reading, so 7 reads as 2.
    const std::pair<int, int> frameRates[] = { { 0, 0 }, { 2, 2 }, { 7, 2 }, { -1, 0 } };
    for (const auto& [stored, expected] : frameRates)
    {
        settings->setValue (uikeys::maxFps, stored);
        EXPECT_EQ (readFrameRateIndex (settings), expected) << stored;
    }
    const std::pair<int, int> mouseModes[] = { { 0, 0 }, { 3, 3 }, { 9, 3 }, { -2, 0 } };
    for (const auto& [stored, expected] : mouseModes)
    {
        settings->setValue (uikeys::mouseSensitivity, stored);
        EXPECT_EQ (readMouseMode (settings), expected) << stored;
    }

    EXPECT_EQ (storeMouseMode (settings, 2), 2); // QUICK
    EXPECT_EQ (settings->getIntValue (uikeys::mouseSensitivity), 2);
    EXPECT_EQ (storeFrameRateIndex (settings, -4), 0);
    // The fallback of 1 differs from the expected 0, so a key that was never written would show.
    EXPECT_EQ (settings->getIntValue (uikeys::maxFps, 1), 0);
    storeTrails (settings, false);
    EXPECT_FALSE (readTrails (settings));
    storeWindowSize (settings, { 1270, 920 });
    EXPECT_EQ (readWindowSize (settings), juce::Point<int> (1270, 920));

    juce::PropertiesFile fromDisk (settingsFileOptions());
    EXPECT_EQ (fromDisk.getIntValue (uikeys::mouseSensitivity), 2);
    EXPECT_FALSE (fromDisk.getBoolValue (uikeys::trails, true));
}

TEST (DrawerPages, OnlyTheSourcesPageHighlightsRoutes)
{
    // The flag is global and may be left on by another test. Page 3 turns it off, so the first
    // step's change is certain.
    highlightSourceRoutesFor (3);
    // The result says whether the flag changed, not whether it is on: a second 0 returns false
    // with the flag still on, and -1 after 1 changes nothing.
    const std::pair<int, bool> steps[] = { { 0, true }, { 0, false }, { 1, true }, { -1, false }, { 0, true }, { 6, true } };
    for (const auto& [page, changed] : steps)
    {
        EXPECT_EQ (highlightSourceRoutesFor (page), changed) << page;
        EXPECT_EQ (sourceRoutesHighlighted.load(), page == 0) << page;
    }
}

TEST (DrawerPages, SlidesComeFromTheSideOfTheNewPage)
{
    // From, to, direction. Moving to a higher page gives 1, to a lower one -1; with no page before
    // (-1), or the same page, nothing slides.
    const int directions[][3] = { { 1, 4, 1 }, { 4, 1, -1 }, { -1, 2, 0 }, { 3, 3, 0 }, { 6, 0, -1 } };
    for (const auto& d : directions)
        EXPECT_EQ (drawerSlideDirection (d[0], d[1]), d[2]) << d[0] << " to " << d[1];

    struct Frame
    {
        double ms;
        float offset, alpha;
        bool finished;
    };
    // The slide lasts 190 ms and eases out with the square of the time left. At 95 ms half is
    // left, 0.5 squared is 0.25, so the offset is 14 x 0.25 = 3.5 and alpha is 0.75. Times outside
    // the range hold the first or last frame.
    const Frame frames[] = { { 0.0, 14.0f, 0.0f, false },  { 95.0, 3.5f, 0.75f, false }, { 190.0, 0.0f, 1.0f, true },
                             { 400.0, 0.0f, 1.0f, true }, { -5.0, 14.0f, 0.0f, false } };
    for (const auto& f : frames)
    {
        const auto frame = drawerSlideFrame (f.ms, drawerSlideDistance);
        EXPECT_NEAR (frame.offset, f.offset, 1.0e-4f) << f.ms;
        EXPECT_NEAR (frame.alpha, f.alpha, 1.0e-4f) << f.ms;
        EXPECT_EQ (frame.finished, f.finished) << f.ms;
    }
    // A negative distance mirrors the offset for the opposite direction.
    EXPECT_NEAR (drawerSlideFrame (95.0, -drawerSlideDistance).offset, -3.5f, 1.0e-4f);
}
} // namespace
} // namespace vantorel
