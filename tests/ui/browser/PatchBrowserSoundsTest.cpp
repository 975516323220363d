/*
 * Checks how the patch browser picks, loads, steps through and saves sounds, working on the sound
 * files that the fixture sets up. Tests act through row selection, dialogs and footer clicks, then
 * compare the browser's fields with what reached the recorded callbacks, such as loadedStates,
 * auditions, changedCalls and log. Those records gather over a whole test, so a test clears one
 * before it looks for silence or counts afresh. Rows of the list and indexes into library.sounds
 * are separate numberings, translated by rowOf and soundIndexOf, and a filter changes the rows.
 */
#include "BrowserTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatchBrowserSounds = BrowserTest;

TEST_F (PatchBrowserSounds, APlainSelectionLoadsAndAuditionsTheSound)
{
    // An audition is recorded as note number and length: octave 8 gives 12 * (8 + 1) = 108, and
    // 0.5 seconds gives 500 milliseconds. Octave 0 further down gives 12, so the lowest setting is
    // not note 0.
    browser->previewOctave = 8;
    browser->previewSeconds = 0.5f;
    selectSound ("Big Pad");

    ASSERT_EQ (loadedStates.size(), 1);
    EXPECT_TRUE (loadedStates[0].contains ("level"));
    EXPECT_EQ (soundNames, juce::StringArray ("Big Pad"));
    EXPECT_TRUE (browser->hasLoadedSound);
    EXPECT_EQ (browser->loadedShelf + "/" + browser->loadedFolder + "/" + browser->loadedName, "User/Pads/Big Pad");
    EXPECT_EQ (browser->currentSoundName(), "Big Pad");
    ASSERT_EQ (auditions.size(), 1u);
    EXPECT_EQ (auditions[0], std::make_pair (108, 500));

    browser->previewOctave = 0;
    browser->auditionSelected();
    EXPECT_EQ (auditions.back().first, 12);
}

TEST_F (PatchBrowserSounds, ShiftAndCtrlChangeTheSelectionWithoutLoading)
{
    selectSound ("Acid");
    // Shift picks from the anchor to the clicked row and leaves the anchor on Acid; only the
    // current row moves on to Deep.
    selectSound ("Deep", PatchBrowser::modifierShift);
    EXPECT_EQ (browser->picked.size(), 4u); // Acid, airy, Big Pad, Deep
    EXPECT_EQ (browser->currentRow, rowOf ("Deep"));
    EXPECT_EQ (browser->anchorRow, rowOf ("Acid"));

    selectSound ("Lead", PatchBrowser::modifierCtrl);
    EXPECT_EQ (browser->picked.size(), 5u);
    selectSound ("Lead", PatchBrowser::modifierCtrl); // off again, still current
    EXPECT_EQ (browser->picked.size(), 4u);
    EXPECT_EQ (browser->currentRow, rowOf ("Lead"));

    // Shift alone replaces the picks with the range; shift with ctrl adds it.
    selectSound ("Piano", PatchBrowser::modifierShift);
    EXPECT_EQ (browser->picked.size(), 2u); // Lead, Piano
    // The ctrl clicks moved the anchor to Lead, so this range runs Lead, Piano, Soft Pad, Sub
    // Bass. Lead and Piano are picked already and a sound is picked once at most, which makes 4
    // and not 6.
    selectSound ("Sub Bass", PatchBrowser::modifierShift | PatchBrowser::modifierCtrl);
    EXPECT_EQ (browser->picked.size(), 4u);

    EXPECT_EQ (loadedStates.size(), 1); // only the first, plain click loaded
    EXPECT_EQ (browser->targetSounds(), browser->picked);

    const auto before = browser->picked;
    // A row past the end of the list leaves the picks as they are instead of clearing them.
    browser->selectRow (99, 0);
    EXPECT_EQ (browser->picked, before);
}

TEST_F (PatchBrowserSounds, AShiftClickWithoutAnAnchorIsAPlainOne)
{
    // With no click before it there is no range to span, so the sound becomes the only pick and,
    // unlike a shift click with an anchor, is loaded too.
    selectSound ("Piano", PatchBrowser::modifierShift);
    EXPECT_EQ (browser->picked, std::vector<int> { soundIndexOf ("Piano") });
    EXPECT_EQ (loadedStates.size(), 1);
}

TEST_F (PatchBrowserSounds, StepSoundWrapsAndStartsOverWhenTheLoadedSoundIsHidden)
{
    selectSound ("Sub Bass"); // the last row
    browser->stepSound (+1);
    EXPECT_EQ (browser->currentRow, 0);
    EXPECT_EQ (browser->loadedName, "Acid");
    browser->stepSound (-1);
    EXPECT_EQ (browser->loadedName, "Sub Bass");

    auditions.clear();
    // The loaded Sub Bass is a factory sound, so this filter hides it and leaves no row to step
    // from. The step then lands on row 0 even when going backwards: -1 gives airy, not the last
    // user sound.
    browser->selectedFolder = "User";
    browser->applyFilter();
    browser->stepSound (-1);
    EXPECT_EQ (browser->currentRow, 0);
    EXPECT_EQ (browser->loadedName, "airy");
    EXPECT_TRUE (auditions.empty()); // stepping never auditions
}

TEST_F (PatchBrowserSounds, SaveInPlaceOnlyForAnEditedUserSound)
{
    EXPECT_EQ (browser->currentSoundName(), "Init Patch");
    EXPECT_FALSE (browser->canSaveInPlace());

    selectSound ("Sub Bass");
    browser->setEdited (true);
    EXPECT_FALSE (browser->canSaveInPlace()); // a factory sound

    selectSound ("Lead");
    browser->setEdited (false); // the editor does this once the sound is applied
    changedCalls = 0;
    // Only a change of the flag is reported, so the second call with the same value leaves
    // changedCalls at 1.
    browser->setEdited (true);
    browser->setEdited (true);
    EXPECT_EQ (changedCalls, 1);
    EXPECT_TRUE (browser->canSaveInPlace());

    // The note is set on the entry in memory only. Finding it on disk later shows that saving in
    // place writes the entry's details along with the new state.
    auto& lead = browser->library.sounds[(size_t) soundIndexOf ("Lead")];
    lead.notes = "kept";
    capturedState = "<PARAMS><PARAM id=\"level\" value=\"0.75\"/></PARAMS>";
    browser->saveInPlace();
    EXPECT_FALSE (browser->edited);
    EXPECT_TRUE (patchstorage::readPatchState (lead).contains ("0.75"));

    // A separate load from disk, so the check does not lean on the browser's own copy. The rating
    // of 3 is not touched here and has to survive the rewrite.
    const auto reread = patchstorage::load ({});
    const auto found = std::find_if (reread.sounds.begin(), reread.sounds.end(),
                                     [] (const PatchEntry& s) { return s.name == "Lead"; });
    ASSERT_NE (found, reread.sounds.end());
    EXPECT_EQ (found->notes, "kept");
    EXPECT_EQ (found->rating, 3);

    // With nothing loaded the sound counts as edited, yet there is no file to save over, so the
    // flag alone does not allow saving in place.
    browser->clearLoadedSound();
    EXPECT_EQ (browser->currentSoundName(), "Init Patch");
    EXPECT_TRUE (browser->edited);
    EXPECT_FALSE (browser->canSaveInPlace());
}

TEST_F (PatchBrowserSounds, SaveAsIntoAFactoryFolderGoesToTheSamePlaceOnTheUserShelf)
{
    // The shelf is swapped and the path below it kept, so Factory/Bass/Sub becomes User/Bass/Sub.
    // The typed name is trimmed before it names the file, and the last folder, Sub, becomes the
    // category.
    browser->selectedFolder = "Factory/Bass/Sub";
    browser->applyFilter();
    runDialog (PatchBrowser::dialogSaveAs, "  Rumble ");

    const auto file = userFolder ("Bass/Sub").getChildFile ("Rumble.vantorelpatch");
    ASSERT_TRUE (file.existsAsFile());
    const auto index = browser->findLoadedSound();
    ASSERT_GE (index, 0);
    const auto& stored = browser->library.sounds[(size_t) index];
    EXPECT_EQ (stored.folderPath(), "User/Bass/Sub");
    EXPECT_EQ (stored.category, "Sub");
    EXPECT_EQ (stored.author, "You");
    EXPECT_NE (patchstorage::findFolder (browser->library.folders, "User/Bass/Sub"), nullptr);

    // Each folder on the way down has to be open, or the new sound's folder would stay hidden in
    // the tree.
    for (const auto* path : { "User", "User/Bass", "User/Bass/Sub" })
        EXPECT_TRUE (browser->expandedFolders.contains (path)) << path;

    EXPECT_EQ (soundNames.strings.getLast(), "Rumble");
    EXPECT_FALSE (browser->edited);
}

TEST_F (PatchBrowserSounds, SaveAsWithNothingLoadedOrSelectedGoesOnTheUserShelf)
{
    // An empty name falls back to New Sound. Directly on the shelf there is no folder to name the
    // category, so it becomes User.
    runDialog (PatchBrowser::dialogSaveAs, "");
    const auto index = browser->findLoadedSound();
    ASSERT_GE (index, 0);
    EXPECT_EQ (browser->library.sounds[(size_t) index].name, "New Sound");
    EXPECT_EQ (browser->library.sounds[(size_t) index].folderPath(), "User");
    EXPECT_EQ (browser->library.sounds[(size_t) index].category, "User");
    EXPECT_EQ (browser->currentRow, rowOf ("New Sound"));
}

TEST_F (PatchBrowserSounds, SaveAsOverASoundOfTheSameNameReplacesIt)
{
    browser->selectedFolder = "User/Pads";
    browser->applyFilter();
    const auto before = browser->library.sounds.size();
    runDialog (PatchBrowser::dialogSaveAs, "Big Pad");

    EXPECT_EQ (browser->library.sounds.size(), before);
    const auto& replaced = browser->library.sounds[(size_t) soundIndexOf ("Big Pad")];
    // The new sound takes over nothing from the one it replaces: Big Pad wore the tag Wide before
    // and now wears none.
    EXPECT_EQ (replaced.author, "You");
    EXPECT_EQ (replaced.rating, 0);
    EXPECT_TRUE (replaced.tags.isEmpty());
}

TEST_F (PatchBrowserSounds, NothingIsStoredWhenTheInstrumentGivesNoState)
{
    // An empty capture ends the save before the library changes, and the reason goes to the log.
    capturedState = {};
    const auto before = browser->library.sounds.size();
    runDialog (PatchBrowser::dialogSaveAs, "Ghost");
    EXPECT_EQ (browser->library.sounds.size(), before);
    EXPECT_TRUE (log.contains ("Nothing was stored: the patch could not be read out of the instrument"));
}

TEST_F (PatchBrowserSounds, AnUnreadableSoundIsNotLoaded)
{
    // The file is overwritten after the browser has listed it, so the row is still there and the
    // failure shows only when the sound is read for loading.
    writeFile (userFolder ("Lead.vantorelpatch"), patchDocument ("name=\"Lead\"", "", "VANTORELPATCH"));
    selectSound ("Lead");
    EXPECT_TRUE (loadedStates.isEmpty());
    EXPECT_FALSE (browser->hasLoadedSound);
    EXPECT_TRUE (log.contains ("Could not read the patch for Lead"));
}

TEST_F (PatchBrowserSounds, FavouritesOfFactorySoundsGoToTheNotesFileOnly)
{
    const auto factoryFile = expectedPatchFolder().getChildFile ("Factory/Bass/Sub Bass.vantorelpatch");
    // Comparing raw bytes would catch even a rewrite that leaves the meaning of the file
    // unchanged.
    const auto bytes = bytesOf (factoryFile);

    selectSound ("Sub Bass");
    clickAt (*browser, browser->footerButtons[PatchBrowser::actionFavourite].getCentre());

    EXPECT_TRUE (browser->library.sounds[(size_t) soundIndexOf ("Sub Bass")].favourite);
    EXPECT_EQ (bytesOf (factoryFile), bytes);
    EXPECT_TRUE (juce::String (bytesOf (expectedLibraryFolder().getChildFile ("factory-notes.xml"))).contains ("Sub Bass"));
}

TEST_F (PatchBrowserSounds, ALoadRunningAlreadyIsNotStartedAgain)
{
    int nested = 0;
    // The callback asks for another load while the first is still running. If that request were
    // not dropped, each load would call back here again without end.
    browser->onLoadPatch = [&] (const juce::String&)
    {
        ++nested;
        browser->loadSelectedSound();
    };

    selectSound ("Lead");
    EXPECT_EQ (nested, 1);
}
} // namespace
