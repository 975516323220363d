#include "VirtualDisplay.h"

#include "BrowserTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

class PatchBrowserNotes : public BrowserTest
{
protected:
    // Before the fixture starts JUCE, so its first window goes to the private display.
    static void SetUpTestSuite() { ensureVirtualDisplay(); }

    // The notes field needs a real window to hold the keyboard focus.
    void showOnDesktop()
    {
        window.setSize (1012, 640);
        window.addAndMakeVisible (*browser);
        browser->setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        settle();
    }

    // Lets the X server's focus and expose events arrive.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (200); }

    // Shows the browser in a window, selects the sound and types into its focused notes field.
    void typeNotes (const juce::String& sound, const juce::String& text)
    {
        showOnDesktop();
        selectSound (sound);
        focusNotes();
        ASSERT_TRUE (browser->notesEditor.hasKeyboardFocus (true));
        browser->notesEditor.insertTextAtCaret (text);
    }

    void focusNotes()
    {
        for (int attempt = 0; attempt < 20 && ! browser->notesEditor.hasKeyboardFocus (true); ++attempt)
        {
            window.toFront (true);
            browser->notesEditor.grabKeyboardFocus();
            settle();
        }
    }

    void TearDown() override
    {
        window.removeFromDesktop();
        BrowserTest::TearDown();
    }

    juce::Component window;
};

juce::String notesOnDisk (const juce::File& file)
{
    return juce::String (bytesOf (file));
}

TEST_F (PatchBrowserNotes, TypedNotesAreKeptWhenTheEditorClosesWithTheFieldFocused)
{
    if (! ensureVirtualDisplay())
        GTEST_SKIP() << "no virtual display";

    typeNotes ("Lead", "warm and round");
    browser.reset(); // the editor closing at once, the field still focused
    EXPECT_TRUE (notesOnDisk (userFolder ("Lead.vantorelpatch")).contains ("warm and round"));
}

TEST_F (PatchBrowserNotes, TypedNotesAreKeptWhenTheBrowserIsTakenOffTheEditorFirst)
{
    if (! ensureVirtualDisplay())
        GTEST_SKIP() << "no virtual display";

    typeNotes ("Lead", "second take");
    window.removeChildComponent (browser.get()); // the loss of focus is reported later, if at all
    browser.reset();
    EXPECT_TRUE (notesOnDisk (userFolder ("Lead.vantorelpatch")).contains ("second take"));
}

TEST_F (PatchBrowserNotes, TypingIsWrittenToItsOwnSoundBeforeTheSelectionMoves)
{
    // The field's reports would come after the click that selects another sound or reloads.
    selectSound ("Lead");
    browser->notesEditor.insertTextAtCaret ("first thoughts");
    selectSound ("Big Pad");
    EXPECT_TRUE (notesOnDisk (userFolder ("Lead.vantorelpatch")).contains ("first thoughts"));
    EXPECT_FALSE (notesOnDisk (userFolder ("Pads/Big Pad.vantorelpatch")).contains ("first thoughts"));
    EXPECT_TRUE (browser->notesEditor.getText().isEmpty());

    browser->notesEditor.insertTextAtCaret ("before the rescan");
    browser->rescan();
    EXPECT_TRUE (notesOnDisk (userFolder ("Pads/Big Pad.vantorelpatch")).contains ("before the rescan"));

    selectSound ("airy");
    browser->notesEditor.insertTextAtCaret ("gone with it");
    runDialog (PatchBrowser::dialogDeleteSounds);
    selectSound ("Lead");
    EXPECT_FALSE (notesOnDisk (userFolder ("Lead.vantorelpatch")).contains ("gone with it"));
}

TEST_F (PatchBrowserNotes, NotesAreWrittenWhenTheFieldLosesTheFocus)
{
    if (! ensureVirtualDisplay())
        GTEST_SKIP() << "no virtual display";

    typeNotes ("Big Pad", "for the bridge");
    browser->grabKeyboardFocus();
    settle(); // the field reports the loss of focus asynchronously
    EXPECT_TRUE (notesOnDisk (userFolder ("Pads/Big Pad.vantorelpatch")).contains ("for the bridge"));

    // Without a current sound the field is read-only and keeps nothing.
    browser->selectedFolder = "Factory/Keys";
    browser->applyFilter();
    EXPECT_EQ (browser->notesSound, -1);
    EXPECT_TRUE (browser->notesEditor.isReadOnly());
    EXPECT_TRUE (browser->notesEditor.getText().isEmpty());
}
} // namespace
