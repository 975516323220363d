/*
 * Drives one settings dialog through its own mouse and key callbacks, with no window on screen,
 * and checks what it reports, shows, lays out and paints. User actions leave through callbacks the
 * tests connect, and the show functions bring a state back in without reporting it. The fixture
 * fixes theme and size, which puts the 656 by 340 panel at (180, 198); positions are mostly given
 * relative to that corner. The library test also works on real patch folders, which it empties
 * before and after.
 */
#include "state/PatchPaths.h"
#include "tests/ui/settings/SettingsTestSupport.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/toolkit/Theme.h"

#include <gtest/gtest.h>

namespace vantorel::test
{
namespace
{
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position)
{
    return settingsMouseAt (component, position);
}

// Allows one step per channel for rounding when colours are blended. The channels are promoted to
// int before the subtraction, so a negative difference does not wrap.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1
           && std::abs (a.getBlue() - b.getBlue()) <= 1 && std::abs (a.getAlpha() - b.getAlpha()) <= 1;
}

// JUCE is declared before the dialog, so it is running before the dialog is built and until after
// it is destroyed.
struct SettingsDialogTest : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    SettingsDialog dialog;

    SettingsDialogTest()
    {
        applyTheme ("dark");
        dialog.setSize (1016, 736);
        dialog.show();
    }

    // Asked afresh on each call, so it follows the panel after a resize.
    juce::Point<int> panelOrigin() const { return dialog.panelBounds().getPosition(); }
};
} // namespace

TEST_F (SettingsDialogTest, RowsInShortAndNarrowRectanglesNeverGoNegative)
{
    auto& row = dialog.keyboardRow;
    // The buttons start 44 below the top of the row, at y 64, but this row ends at y 60, so their
    // height is cut to 0 instead of becoming -4.
    row.layout ({10, 20, 300, 40});
    EXPECT_EQ (row.divider, juce::Rectangle<int> (10, 30, 300, 1));
    EXPECT_EQ (row.caption.getBounds(), juce::Rectangle<int> (10, 40, 300, 16));
    EXPECT_EQ (row.onButton.getHeight(), 0);
    EXPECT_EQ (row.offButton.getHeight(), 0);

    // With 4 pixels at each side and 8 between the buttons, 150 leaves 134, or 67 each. The second
    // one starts at 4 + 67 + 8 = 79.
    row.layout ({0, 0, 150, 204});
    EXPECT_EQ (row.onButton.getBounds(), juce::Rectangle<int> (4, 44, 67, 28));
    EXPECT_EQ (row.offButton.getBounds(), juce::Rectangle<int> (79, 44, 67, 28));

    // Here the side margins alone exceed the width of 4, and the caption would start at y 20 in a
    // row 5 high, so both sizes stop at 0.
    row.layout ({0, 0, 4, 5});
    EXPECT_EQ (row.onButton.getWidth(), 0);
    EXPECT_EQ (row.caption.getHeight(), 0);
}

TEST_F (SettingsDialogTest, ToggleRowsReportEveryClickAndShowWithoutReporting)
{
    std::vector<bool> seen;
    dialog.onComputerKeyboard = [&] (bool on) { seen.push_back (on); };
    auto& row = dialog.keyboardRow;
    ASSERT_TRUE (row.state);
    // The row is already on, yet this click is reported too, as is the second click on OFF.
    click (row.onButton);
    click (row.offButton);
    click (row.offButton);
    EXPECT_EQ (seen, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE (row.onButton.getToggleState());
    EXPECT_TRUE (row.offButton.getToggleState());

    // The count stays at 3: a state set from outside moves the buttons without calling back, so an
    // owner can answer a report without starting a loop.
    dialog.showComputerKeyboard (true);
    EXPECT_EQ (seen.size(), 3u);
    EXPECT_TRUE (row.onButton.getToggleState());
}

TEST_F (SettingsDialogTest, ReinstallTakesTwoClicksAndAPageSwitchDisarmsIt)
{
    int reinstalls = 0;
    dialog.onReinstallFactorySounds = [&] { ++reinstalls; };
    dialog.showPage (2);
    auto& row = dialog.reinstallRow;
    const auto face = [&] { return row.button.findColour (juce::TextButton::buttonColourId); };
    // The face colour tells the two states apart: alpha 140 while disarmed, full strength once a
    // click will really reinstall.
    EXPECT_EQ (face(), palette.accentWarm.withAlpha ((juce::uint8)140));

    click (row.button);
    EXPECT_EQ (reinstalls, 0);
    EXPECT_EQ (row.button.getButtonText(), "SURE?");
    EXPECT_EQ (face(), palette.accentWarm);

    // Closing and reopening keeps it armed; a tab switch does not.
    dialog.close();
    dialog.show();
    EXPECT_TRUE (row.armed);
    click (row.button);
    EXPECT_EQ (reinstalls, 1);
    EXPECT_EQ (row.button.getButtonText(), "REINSTALL");
    EXPECT_EQ (face(), palette.accentWarm.withAlpha ((juce::uint8)140));

    // This click arms the row and the tab switches disarm it, so the last click only arms it again
    // and the count stays at 1.
    click (row.button);
    click (*dialog.pageTabs[0]);
    click (*dialog.pageTabs[2]);
    click (row.button);
    EXPECT_EQ (reinstalls, 1);

    int rescans = 0;
    // Rescanning asks for no confirmation, so two clicks make two calls and the button text stays
    // as it was.
    dialog.onRescanLibrary = [&] { ++rescans; };
    click (dialog.rescanRow.button);
    click (dialog.rescanRow.button);
    EXPECT_EQ (rescans, 2);
    EXPECT_EQ (dialog.rescanRow.button.getButtonText(), "RESCAN");

    dialog.showReinstallResult (12);
    EXPECT_EQ (row.caption.getText(), "Wrote 12 factory sound(s) over the Factory bank.");
    dialog.showReinstallResult (0);
    EXPECT_EQ (row.caption.getText(), "Nothing written - this build has no factory sounds baked in.");
}

TEST_F (SettingsDialogTest, ChoicesReportAndOnlyTheInterfaceSizeCloses)
{
    std::vector<int> sizes, rates, modes;
    dialog.onInterfaceSize = [&] (int p) { sizes.push_back (p); };
    dialog.onFrameRate = [&] (int i) { rates.push_back (i); };
    dialog.onMouseMode = [&] (int i) { modes.push_back (i); };

    // Mouse mode and frame rate report the index of the button, while the interface size further
    // down reports a percentage: its button 1 gives 125.
    click (*dialog.mouseButtons[3]);
    EXPECT_EQ (modes, std::vector<int>{3});
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_FALSE (dialog.mouseButtons[3]->getToggleState()); // only the owner shows a choice

    dialog.showPage (1);
    click (*dialog.frameRateButtons[2]);
    EXPECT_EQ (rates, std::vector<int>{2});
    EXPECT_TRUE (dialog.isVisible());
    dialog.showFrameRate (2);
    EXPECT_TRUE (dialog.frameRateButtons[2]->getToggleState());
    EXPECT_FALSE (dialog.frameRateButtons[0]->getToggleState());

    dialog.showPage (0);
    click (*dialog.interfaceSizeButtons[1]);
    EXPECT_EQ (sizes, std::vector<int>{125});
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (dialog.interfaceSizeButtons[1]->getToggleState());
}

TEST_F (SettingsDialogTest, EscapeAndPressesOutsideThePanelClose)
{
    // Only a plain Escape closes. With Shift held, the key is returned as not handled and the
    // dialog stays open.
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog.isVisible());

    dialog.show();
    // (300, 200) lies within the 656 by 340 panel. The later press at (5, 5) is left of and above
    // its corner at (180, 198), so it lands on the surroundings and closes the dialog.
    dialog.mouseDown (mouseAt (dialog, panelOrigin() + juce::Point<int> (300, 200)));
    EXPECT_TRUE (dialog.isVisible());
    dialog.mouseDown (mouseAt (dialog, {5, 5}));
    EXPECT_FALSE (dialog.isVisible());

    dialog.show();
    click (dialog.closeButton);
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (SettingsDialogTest, PagesShowTheirOwnRowsAndThePanelStaysCentred)
{
    // One built-in theme: no theme choice at all.
    EXPECT_FALSE (dialog.themeCaption.isVisible());
    for (auto* b : dialog.themeButtons)
        EXPECT_FALSE (b->isVisible());
    EXPECT_TRUE (dialog.mouseCaption.isVisible());
    EXPECT_FALSE (dialog.libraryCounts.isVisible());

    const auto o = panelOrigin();
    EXPECT_EQ (o, juce::Point<int> ((1016 - 656) / 2, (736 - 340) / 2));
    // The buttons are 142 wide with a gap of 8: 344 + 142 + 8 = 494, where the OFF button starts.
    EXPECT_EQ (dialog.keyboardRow.onButton.getBounds(), juce::Rectangle<int> (o.x + 344, o.y + 136, 142, 28));
    EXPECT_EQ (dialog.keyboardRow.offButton.getBounds(), juce::Rectangle<int> (o.x + 494, o.y + 136, 142, 28));
    // Each button takes 67 plus a gap of 8, so the third starts 150 further right. Four of them
    // with three gaps fill 292, the 300 wide column less 4 at each side.
    EXPECT_EQ (dialog.mouseButtons[2]->getBounds(), juce::Rectangle<int> (o.x + 16 + 4 + 150, o.y + 184, 67, 28));

    dialog.showPage (1);
    EXPECT_FALSE (dialog.mouseCaption.isVisible());
    EXPECT_TRUE (dialog.trailsRow.caption.isVisible());
    // Same column, but the step is 92 + 8 = 100, so the second button starts 100 further right.
    EXPECT_EQ (dialog.frameRateButtons[1]->getBounds(), juce::Rectangle<int> (o.x + 16 + 4 + 100, o.y + 124, 92, 28));
    EXPECT_EQ (dialog.pageTabs[1]->getToggleState(), true);

    dialog.showPage (2);
    EXPECT_EQ (dialog.reinstallRow.divider, juce::Rectangle<int> (o.x + 16, o.y + 162, 300, 1));
    EXPECT_EQ (dialog.openFolderRow.button.getBounds(), juce::Rectangle<int> (o.x + 344, o.y + 208, 142, 28));

    // The larger dialog moves the panel to (307, 290), and the close button must keep its offset
    // from the panel's corner.
    dialog.setSize (1270, 920);
    EXPECT_EQ (panelOrigin(), juce::Point<int> ((1270 - 656) / 2, (920 - 340) / 2));
    EXPECT_EQ (dialog.closeButton.getBounds().getPosition(), panelOrigin() + juce::Point<int> (614, 22));
}

TEST_F (SettingsDialogTest, LibraryCountsNestedSoundFilesOfEachShelf)
{
    const auto root = patchstorage::patchFolder();
    const auto factory = root.getChildFile ("Factory"), user = root.getChildFile ("User");
    // The shelves are folders on disk that outlive the dialog, so files left there earlier would
    // spoil the counts.
    factory.deleteRecursively();
    user.deleteRecursively();

    EXPECT_EQ (dialog.libraryCounts.getText(), ""); // not counted before LIBRARY is shown
    dialog.showPage (2);
    EXPECT_EQ (dialog.libraryCounts.getText(), "FACTORY  0      USER  0");

    factory.getChildFile ("Bass/Deep/a.vantorelpatch").create();
    factory.getChildFile ("b.vantorelpatch").create();
    factory.getChildFile ("notes.txt").create();
    // A folder does not count even with the patch extension, nor does the text file, which leaves
    // 2 for Factory. The hidden file in User does count.
    factory.getChildFile ("Folder.vantorelpatch").createDirectory();
    user.getChildFile ("Mine/.hidden.vantorelpatch").create();
    // Leaving the page and coming back makes it count again; the files created above are not
    // noticed by themselves.
    dialog.showPage (0);
    dialog.showPage (2);
    EXPECT_EQ (dialog.libraryCounts.getText(), "FACTORY  2      USER  1");

    user.getChildFile ("c.vantorelpatch").create();
    click (dialog.rescanRow.button); // recounts even with nothing connected
    EXPECT_EQ (dialog.libraryCounts.getText(), "FACTORY  2      USER  2");

    factory.deleteRecursively();
    user.deleteRecursively();
}

TEST_F (SettingsDialogTest, PaintsScrimPanelAndDividersHeadless)
{
    dialog.showPage (2);
    // At scale 1 a pixel of the image has the same coordinates as the dialog, so the layout
    // figures can be used directly.
    const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), false, 1.0f);
    const auto o = panelOrigin();

    // Alpha 0x8c is 140 of 255. The snapshot starts out transparent, so the scrim's own colour can
    // be read back unblended.
    EXPECT_TRUE (near (image.getPixelAt (4, 4), juce::Colour (0x8c000000u))) << image.getPixelAt (4, 4).toString();
    // x 320 lies between the columns, as the left one ends at 316 and the right buttons start at
    // 344, so nothing covers the panel's fill here.
    EXPECT_TRUE (near (image.getPixelAt (o.x + 320, o.y + 150), palette.controlFill));
    EXPECT_TRUE (near (image.getPixelAt (o.x + 330, o.y + 306), palette.outline));       // footer line
    EXPECT_TRUE (near (image.getPixelAt (o.x + 200, o.y + 162), palette.outline));       // reinstall divider
    EXPECT_TRUE (near (image.getPixelAt (o.x + 360, o.y + 174), palette.outline));       // open-folder divider
    // Two pixels below the divider the fill is back, which shows that the line is thin. The
    // caption starts only 10 below the divider, so it does not reach this point.
    EXPECT_TRUE (near (image.getPixelAt (o.x + 200, o.y + 164), palette.controlFill));
}
} // namespace vantorel::test
