/*
 * Clicks through the settings dialog of an open editor and checks where each choice ends up. Frame
 * rate, mouse sensitivity, trails and theme go to the settings file, which is read back from disk,
 * while the computer keyboard and the zoom are looked up in the processor's state. Some choices
 * also change globals at once, and these outlive an editor, so a test that changes them must put
 * them back.
 */
#include "processor/SettingsStore.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/settings/SettingsTestSupport.h"
#include "ui/editor/UiState.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/toolkit/DragPointer.h"
#include "ui/toolkit/FrameTimer.h"

namespace vantorel::test
{
namespace
{
// What another process would read: the settings file as it stands on disk.
juce::var onDisk (const char* key)
{
    auto* settings = userSettings();
    // A fresh object loads the file again, so a value that was changed only in memory would not
    // show up here.
    juce::PropertiesFile fresh (settings->getFile(), settingsFileOptions());
    return fresh.getValue (key);
}

// Starts each test without the four stored choices, so that an editor opened afterwards shows its
// defaults whatever an earlier test wrote.
struct EditorSettings : public EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        const auto held = acquirePluginSettings();
        for (const char* key : {uikeys::maxFps, uikeys::mouseSensitivity, uikeys::trails, uikeys::theme})
            held->removeValue (key);
    }
};
} // namespace

TEST_F (EditorSettings, TheDialogIsAHiddenOverlayOverTheWholeEditor)
{
    auto& e = open();
    auto* dialog = e.getSettingsDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getParentComponent(), &e);
    // The dialog exists from the start as a child of the editor; showing it only makes it visible
    // and brings it forward.
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_EQ (dialog->getBounds(), e.getLocalBounds());
    EXPECT_TRUE (dialog->frameRateButtons[1]->getToggleState()); // defaults shown
    EXPECT_TRUE (dialog->mouseButtons[1]->getToggleState());

    e.showSettings();
    EXPECT_TRUE (dialog->isVisible());
    // Above everything but the always-on-top resize corner.
    EXPECT_GT (e.getIndexOfChildComponent (dialog), e.getIndexOfChildComponent (e.findChildWithID ("canvas")));
}

TEST_F (EditorSettings, RowsWriteTheSettingsFileAtOnce)
{
    auto& e = open();
    auto& dialog = *e.getSettingsDialog();
    ASSERT_NE (userSettings(), nullptr);
    e.showSettings();

    click (*dialog.mouseButtons[0]);
    // The file holds the index of the button, not the sensitivity, which is looked up in
    // mouseSensitivities.
    EXPECT_EQ ((int)onDisk (uikeys::mouseSensitivity), 0);
    EXPECT_TRUE (dialog.mouseButtons[0]->getToggleState());
    EXPECT_FALSE (dialog.mouseButtons[1]->getToggleState());
    EXPECT_FLOAT_EQ (mouseSensitivity, mouseSensitivities[0].sensitivity); // drags follow at once

    dialog.showPage (1);
    click (*dialog.frameRateButtons[2]);
    EXPECT_EQ ((int)onDisk (uikeys::maxFps), 2);
    EXPECT_EQ (frameRateIndex, 2);
    EXPECT_TRUE (dialog.frameRateButtons[2]->getToggleState());

    click (dialog.trailsRow.offButton);
    EXPECT_FALSE ((bool)onDisk (uikeys::trails));
    EXPECT_FALSE (drawTrails);
    click (dialog.trailsRow.onButton);
    EXPECT_TRUE ((bool)onDisk (uikeys::trails));

    e.setTheme ("no such theme");
    // An unknown name is not stored as given: both the file and the state end up with "dark".
    EXPECT_EQ (onDisk (uikeys::theme).toString(), "dark");
    EXPECT_EQ (state().getProperty (uikeys::theme).toString(), "dark");

    dialog.showPage (0);
    click (dialog.keyboardRow.offButton);
    // The fallback is true, so this passes only if the click really stored false.
    EXPECT_FALSE ((bool)state().getProperty (uikeys::computerKeyboardEnabled, true));
    e.toggleComputerKeyboard(); // Alt+K's path shows back on the row
    EXPECT_TRUE (dialog.keyboardRow.onButton.getToggleState());

    // A new editor shows what was chosen.
    editor.reset();
    auto& again = open();
    EXPECT_TRUE (again.getSettingsDialog()->frameRateButtons[2]->getToggleState());
    EXPECT_TRUE (again.getSettingsDialog()->mouseButtons[0]->getToggleState());
    // The global would still hold the right number from the click, so it is spoilt first; only a
    // value applied while opening can bring it back.
    mouseSensitivity = 0.0f;
    editor.reset();
    open();
    EXPECT_FLOAT_EQ (mouseSensitivity, mouseSensitivities[0].sensitivity); // and from the file
    // These globals are shared by the whole test process, so they go back to index 1 and trails on
    // for the tests that follow.
    applyMouseMode (1);
    frameRateIndex = 1;
    drawTrails = true;
}

TEST_F (EditorSettings, InterfaceSizeResizesTheEditorAndIsKeptWithTheSound)
{
    auto& e = open();
    auto& dialog = *e.getSettingsDialog();
    e.showSettings();

    click (*dialog.interfaceSizeButtons[1]);
    // 125 % of the 1016 by 736 editor: 1016 * 1.25 = 1270 and 736 * 1.25 = 920.
    EXPECT_EQ (e.getWidth(), 1270);
    EXPECT_EQ (e.getHeight(), 920);
    EXPECT_EQ ((int)state().getProperty (uikeys::zoomPercent), 125);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (dialog.getBounds(), e.getLocalBounds());
    // The 656 by 340 panel keeps its size and is centred anew, at 307, 290.
    EXPECT_EQ (dialog.panelBounds().getPosition(), juce::Point<int> ((1270 - 656) / 2, (920 - 340) / 2));

    // Choosing a size closed the dialog, so it is opened again for the next choice.
    e.showSettings();
    click (*dialog.interfaceSizeButtons[0]);
    EXPECT_EQ (e.getWidth(), 1016);
    EXPECT_EQ (e.getHeight(), 736);
    EXPECT_EQ ((int)state().getProperty (uikeys::zoomPercent), 100);
}
} // namespace vantorel::test

namespace vantorel::test
{
TEST_F (EditorSettings, ReinstallWritesTheFactoryBankAndRecounts)
{
    auto& e = open();
    auto& dialog = *e.getSettingsDialog();
    e.showSettings();
    dialog.showPage (2);
    click (dialog.reinstallRow.button);
    click (dialog.reinstallRow.button);

    const auto caption = dialog.reinstallRow.caption.getText();
    ASSERT_TRUE (caption.startsWith ("Wrote ")) << caption;
    // The count is read from the caption instead of being fixed here, so the test doesn't depend
    // on the size of the bank. The digits after "Wrote " are parsed and the words behind them
    // ignored.
    const int written = caption.fromFirstOccurrenceOf ("Wrote ", false, false).getIntValue();
    EXPECT_GT (written, 0);
    // Only the start is compared, as the number of user sounds may vary.
    EXPECT_TRUE (dialog.libraryCounts.getText().startsWith ("FACTORY  " + juce::String (written) + "      USER  "))
        << dialog.libraryCounts.getText();
}
} // namespace vantorel::test
