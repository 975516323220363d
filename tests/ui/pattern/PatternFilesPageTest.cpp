/*
 * Exercises the pattern page's file handling: export, import, file drops, and the picker that
 * saves, loads, renames and deletes user patterns. The tests drive the page's own methods, then
 * compare places that have to agree: the processor's sequence, the page's state and the files on
 * disk. Exports go into the temporary home, picker saves into the user pattern folder. Where a
 * test sets the picker's category by hand, it calls refreshPatternList() before reading the rows.
 */
#include "PatternTestSupport.h"

#include "TestEnvironment.h"
#include "state/FactoryPatterns.h"
#include "state/PatternDocument.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatternFilesPage = PatternPageTest;

TEST_F (PatternFilesPage, ExportAndImportRoundTripAPatternFile)
{
    // A note is start, length, pitch and level, with times in ticks; 1260 ticks are a sixteenth,
    // so the second note starts on the third sixteenth.
    setPattern ({ { 0, 1260, 48, 0.8f }, { 2520, 2520, 55, 0.5f } });
    page->pattern.lanes[2] = { { 0, 0.25f, 1, 0.0f }, { 5040, 0.75f, 2, 0.0f } };
    page->commitPattern();
    page->setParameterValue ("seq-gate", 0.3f);

    // The .txt ending is deliberate: the export has to replace it, giving
    // Exported.vantorelpattern, and leave nothing under the chosen name.
    const auto chosen = temporaryHome().getChildFile ("Exported.txt");
    page->exportPatternTo (chosen);
    const auto written = temporaryHome().getChildFile ("Exported.vantorelpattern");
    ASSERT_TRUE (written.existsAsFile()) << "the extension is forced";
    EXPECT_FALSE (chosen.exists());

    // This is a copy, so clearing the pattern below does not change what the import is compared
    // with.
    const auto saved = processor->getSequence();
    setPattern ({});
    // Moving the gate away from 0.3 proves that the import restores the parameter from the file,
    // not just the notes and lanes.
    page->setParameterValue ("seq-gate", 0.9f);
    ASSERT_TRUE (processor->getSequence().notes.empty());

    ASSERT_TRUE (page->importPatternFile (written));
    EXPECT_TRUE (processor->getSequence() == saved);
    EXPECT_TRUE (page->pattern == saved);
    EXPECT_NEAR (page->parameterValue ("seq-gate"), 0.3f, 1.0e-4f);
    // The pattern takes its name from the file name without the extension.
    EXPECT_EQ (page->currentPatternName, "Exported");
    written.deleteFile();
}

TEST_F (PatternFilesPage, ExportAsksAboutTheFileItWritesNotTheOneChosen)
{
    const auto target = temporaryHome().getChildFile ("Keep.vantorelpattern");
    // Valid JSON that is no pattern document, so a declined export (text unchanged) and an
    // accepted one (isPatternDocument) cannot be confused.
    ASSERT_TRUE (target.replaceWithText ("{\"keep\": true}"));

    juce::File asked;
    bool answer = false;
    // The handler captures both locals by reference and replies before it returns. Setting answer
    // later therefore changes the next reply without installing a new handler, and the result can
    // be checked right after the export call.
    page->onConfirmOverwrite = [&] (const juce::File& file, std::function<void (bool)> reply)
    {
        asked = file;
        reply (answer);
    };

    // The chosen name does not exist, but the name written does: the page asks for that one.
    setPattern ({ { 0, 1260, 48, 0.8f } });
    page->exportPatternTo (temporaryHome().getChildFile ("Keep.txt"));
    EXPECT_EQ (asked, target);
    EXPECT_EQ (target.loadFileAsString(), "{\"keep\": true}") << "declined: untouched";

    answer = true;
    page->exportPatternTo (temporaryHome().getChildFile ("Keep.txt"));
    EXPECT_TRUE (isPatternDocument (readPatternFile (target)));

    // A new name is written without a question.
    asked = juce::File();
    // The handler is still installed and asked has just been reset, so an empty file afterwards
    // shows that no question was put. The name has no extension here; the export appends it.
    page->exportPatternTo (temporaryHome().getChildFile ("Fresh"));
    EXPECT_EQ (asked, juce::File());
    EXPECT_TRUE (temporaryHome().getChildFile ("Fresh.vantorelpattern").existsAsFile());
    target.deleteFile();
    temporaryHome().getChildFile ("Fresh.vantorelpattern").deleteFile();
}

TEST_F (PatternFilesPage, DroppedFilesApplyTheFirstGoodPatternWithinTheLimits)
{
    // The two good files differ in note count and pitch (one note at 48, two at 60), so the
    // sequence after the drop tells which of them was applied.
    setPattern ({ { 0, 1260, 48, 0.8f } });
    page->exportPatternTo (temporaryHome().getChildFile ("Second"));
    setPattern ({ { 0, 1260, 60, 0.8f }, { 1260, 1260, 60, 0.8f } });
    page->exportPatternTo (temporaryHome().getChildFile ("Third"));
    setPattern ({});

    const auto junk = temporaryHome().getChildFile ("First.vantorelpattern");
    ASSERT_TRUE (junk.replaceWithText ("not json"));
    // Nested past the reader's depth limit: refused before JUCE's parser sees it.
    const auto deep = temporaryHome().getChildFile ("Deep.vantorelpattern");
    ASSERT_TRUE (deep.replaceWithText (juce::String::repeatedString ("[", 5000) + juce::String::repeatedString ("]", 5000)));

    // Both unusable files come first, so the drop has to get past two failures before it reaches
    // Second. Third follows to show that loading stops at the first success and neither merges nor
    // overwrites.
    juce::StringArray files { deep.getFullPathName(), junk.getFullPathName(),
                              temporaryHome().getChildFile ("Second.vantorelpattern").getFullPathName(),
                              temporaryHome().getChildFile ("Third.vantorelpattern").getFullPathName() };
    EXPECT_TRUE (page->isInterestedInFileDrag (files));
    EXPECT_FALSE (page->isInterestedInFileDrag ({ "/tmp/a.txt" }));

    // Entering the drag sets the hover flag and the drop itself must clear it; no drag-exit call
    // is made in between.
    page->fileDragEnter (files, 10, 10);
    EXPECT_TRUE (page->fileDragHover);
    page->filesDropped (files, 10, 10);
    EXPECT_FALSE (page->fileDragHover);

    const auto notes = processor->getSequence().notes;
    ASSERT_EQ (notes.size(), 1u) << "the second file, and only it";
    EXPECT_EQ (notes[0].pitch, 48);
    EXPECT_EQ (page->currentPatternName, "Second");

    for (auto name : { "First", "Deep", "Second", "Third" })
        temporaryHome().getChildFile (juce::String (name) + ".vantorelpattern").deleteFile();
}

TEST_F (PatternFilesPage, PickerListsSavesLoadsAndDeletes)
{
    // Nothing has been saved yet, so the full list is exactly the factory patterns and USER, the
    // last category, has no rows.
    page->openPatternPicker();
    EXPECT_EQ (page->categories[0], "ALL");
    EXPECT_EQ (page->categories[page->categories.size() - 1], "USER");
    EXPECT_EQ ((int) page->patternList.size(), (int) factoryPatterns().size());

    page->selectedCategory = page->categories.indexOf ("USER");
    page->refreshPatternList();
    EXPECT_TRUE (page->visibleRows.empty());
    // With no visible row the selection is -1, which is not a valid index into patternList.
    EXPECT_EQ (page->selectedPattern, -1);

    setPattern ({ { 0, 1260, 50, 0.8f } });
    // Action 1 names a new save and action 2, used further down, a rename. The surrounding spaces
    // are trimmed on commit, so both the pattern name and the file name are "My Beat".
    page->beginNameEntry (1);
    page->nameEditor.setText ("  My Beat  ");
    page->commitNameEntry();
    EXPECT_EQ (page->currentPatternName, "My Beat");
    EXPECT_TRUE (userPatternFolder().getChildFile ("My Beat.vantorelpattern").existsAsFile());
    ASSERT_EQ (page->visibleRows.size(), 1u);

    // Load a factory pattern, then the user one back.
    page->selectedCategory = 0;
    page->refreshPatternList();
    // selectedPattern indexes the whole patternList, not the visible rows.
    page->selectedPattern = 0;
    page->loadSelectedPattern();
    EXPECT_EQ (page->currentPatternName, factoryPatterns()[0].name);
    EXPECT_TRUE (page->pattern == processor->getSequence());

    // User patterns are listed after the factory ones, so the single saved pattern is the last
    // entry.
    page->selectedPattern = (int) page->patternList.size() - 1;
    page->loadSelectedPattern();
    ASSERT_EQ (processor->getSequence().notes.size(), 1u);
    EXPECT_EQ (processor->getSequence().notes[0].pitch, 50);

    // Factory rows cannot be renamed or deleted.
    page->selectedPattern = 0;
    page->beginNameEntry (2);
    // Zero means that no name entry is pending: the request was turned down before it began.
    EXPECT_EQ (page->pendingNameAction, 0);
    page->deleteSelectedPattern();
    // The extra one is "My Beat"; a factory delete that went through would bring the count down to
    // the factory size.
    EXPECT_EQ ((int) page->patternList.size(), (int) factoryPatterns().size() + 1);

    page->selectedPattern = (int) page->patternList.size() - 1;
    page->deleteSelectedPattern();
    EXPECT_FALSE (userPatternFolder().getChildFile ("My Beat.vantorelpattern").exists());

    // Empty names save nothing but still show the user patterns.
    page->selectedCategory = 0;
    page->savePatternAs ({});
    EXPECT_EQ (page->categories[page->selectedCategory], "USER");
}

// Renames a pattern to a name that differs from another file's only in case, which works only
// where file names are case sensitive.
TEST_F (PatternFilesPage, RenameSelectsTheFileThePlatformNames)
{
    setPattern ({ { 0, 1260, 50, 0.8f } });
    page->openPatternPicker();
    page->savePatternAs ("groove");
    page->savePatternAs ("Beat");
    // The pattern being renamed is also the current one, so currentPatternName has to follow the
    // rename to "Groove".
    page->currentPatternName = "Beat";

    page->selectedCategory = page->categories.indexOf ("USER");
    page->refreshPatternList();
    // The entry is searched by name so that the test does not depend on how the list is sorted.
    for (int i = 0; i < (int) page->patternList.size(); ++i)
        if (page->patternList[(size_t) i].name == "Beat")
            page->selectedPattern = i;

    // On this platform "Groove" and "groove" are two files: the rename goes ahead and the
    // selection is the renamed file, not the other one that matches ignoring case.
    page->renamePattern ("Groove");
    const auto renamed = userPatternFolder().getChildFile ("Groove.vantorelpattern");
    ASSERT_TRUE (renamed.existsAsFile());
    EXPECT_TRUE (userPatternFolder().getChildFile ("groove.vantorelpattern").existsAsFile());
    // Stops the test here if nothing is selected, since -1 cast to size_t would index far outside
    // the list.
    ASSERT_GE (page->selectedPattern, 0);
    EXPECT_EQ (page->patternList[(size_t) page->selectedPattern].file, renamed);
    EXPECT_EQ (page->currentPatternName, "Groove");

    // Onto another existing file: refused.
    page->renamePattern ("groove");
    EXPECT_TRUE (renamed.existsAsFile());
}
} // namespace
