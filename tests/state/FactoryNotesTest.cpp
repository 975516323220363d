/*
 * Checks how a user's notes on factory sounds are stored in factory-notes.xml and read back. The
 * write tests change one PatchEntry, pass it to writeFactoryNote and parse the file again, so the
 * checks look at what is on disk. Within a test the later steps build on the file left by the
 * earlier ones, so their order matters. The read test goes the other way: it writes XML by hand
 * and lets applyFactoryNotes change a list of entries.
 */
#include "state/FactoryNotes.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;

class FactoryNotes : public PatchLibraryTest
{
protected:
    juce::File notesFile() const { return expectedLibraryFolder().getChildFile ("factory-notes.xml"); }

    // Parses the file afresh on each call and hands the tree to the caller. An element pointer is
    // valid only while its tree lives, so a test that keeps an element also has to keep the root.
    std::unique_ptr<juce::XmlElement> notes() const { return juce::parseXML (notesFile()); }

    // Shelf, folder and name make up the key, here Factory/Bass/Deep Sub. The factory tags start
    // equal to the tags, so the entry has nothing to store until a test changes it.
    static PatchEntry factorySound (const juce::String& name = "Deep Sub")
    {
        PatchEntry entry;
        entry.name = name;
        entry.shelf = "Factory";
        entry.folder = "Bass";
        entry.tags = {"Dark", "Analog"};
        entry.factoryTags = entry.tags;
        return entry;
    }

    // The names come back in file order, so comparing the list also catches an attribute that
    // moved.
    static juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));

        return names;
    }
};

TEST_F (FactoryNotes, ARatingCreatesAnElementAndItsResetRemovesIt)
{
    auto sound = factorySound();
    sound.rating = 3;
    ASSERT_TRUE (ps::writeFactoryNote (sound));

    auto root = notes();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "FactoryNotes");
    ASSERT_EQ (root->getNumChildElements(), 1);

    const auto* element = root->getFirstChildElement();
    EXPECT_EQ (element->getTagName(), "Sound");
    // A new element gets these four attributes even where the value is still the default, but no
    // tags attribute, because the tags are unchanged.
    EXPECT_EQ (attributeNames (*element), juce::StringArray ({"key", "notes", "rating", "favourite"}));
    EXPECT_EQ (element->getStringAttribute ("key"), "Factory/Bass/Deep Sub");
    EXPECT_EQ (element->getStringAttribute ("notes"), "");
    EXPECT_EQ (element->getStringAttribute ("rating"), "3");
    EXPECT_EQ (element->getStringAttribute ("favourite"), "0");

    // The raw bytes are compared because parsing would hide the line ends. Searching backwards
    // from position 0 can match only at the very start, which makes this a prefix test.
    const auto bytes = bytesOf (notesFile());
    EXPECT_EQ (bytes.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
    EXPECT_TRUE (hasOnlyCrLfLineEnds (bytes));

    // With the rating back at 0 the entry has no note of any kind left, so its element goes while
    // the root stays.
    sound.rating = 0;
    ASSERT_TRUE (ps::writeFactoryNote (sound));
    root = notes();
    ASSERT_NE (root, nullptr); // written also when nothing is left
    EXPECT_EQ (root->getNumChildElements(), 0);
    EXPECT_EQ (leftoverTemporaryFiles (expectedLibraryFolder()), 0);
}

TEST_F (FactoryNotes, TagsAreStoredOnlyWhileTheyDifferFromTheFactoryTags)
{
    auto sound = factorySound();
    sound.tags = {"Dark", "Analog", "Warm"};
    ASSERT_TRUE (ps::writeFactoryNote (sound));
    EXPECT_EQ (notes()->getFirstChildElement()->getStringAttribute ("tags"), "Dark|Analog|Warm");

    sound.tags = {"Analog", "Dark"}; // the same tags in another order still differ
    ASSERT_TRUE (ps::writeFactoryNote (sound));
    EXPECT_EQ (notes()->getFirstChildElement()->getStringAttribute ("tags"), "Analog|Dark");

    // The favourite flag keeps the element alive here. Without it, equal tags would remove the
    // whole element and there would be nothing left to look for the attribute in.
    sound.tags = sound.factoryTags;
    sound.favourite = true;
    ASSERT_TRUE (ps::writeFactoryNote (sound));
    const auto root = notes();
    const auto* element = root->getFirstChildElement();
    EXPECT_FALSE (element->hasAttribute ("tags"));
    EXPECT_EQ (element->getStringAttribute ("favourite"), "1");

    sound.favourite = false;
    ASSERT_TRUE (ps::writeFactoryNote (sound));
    EXPECT_EQ (notes()->getNumChildElements(), 0);
}

TEST_F (FactoryNotes, UpdatesKeepOtherElementsAndAttributePlaces)
{
    writeFile (notesFile(), "<FactoryNotes>"
                            "<Sound favourite=\"1\" key=\"Factory/Bass/Deep Sub\" extra=\"x\" notes=\"old\"/>"
                            "<Sound key=\"Factory/Gone/Orphan\" notes=\"kept\"/>"
                            "</FactoryNotes>");
    auto sound = factorySound();
    sound.notes = "new";
    sound.tags = {"Wide"};
    ASSERT_TRUE (ps::writeFactoryNote (sound));

    const auto root = notes();
    ASSERT_EQ (root->getNumChildElements(), 2);
    const auto* element = root->getChildElement (0);
    // Attributes that were already there keep their places, the unknown extra included, and the
    // missing ones are added at the end.
    EXPECT_EQ (attributeNames (*element),
               juce::StringArray ({"favourite", "key", "extra", "notes", "rating", "tags"}));
    EXPECT_EQ (element->getStringAttribute ("notes"), "new");
    // The file said 1, but the entry is not a favourite, and the entry wins over what was stored.
    EXPECT_EQ (element->getStringAttribute ("favourite"), "0");
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("notes"), "kept");

    // Another sound's key is matched exactly, letter case counting.
    auto other = factorySound ("deep sub");
    other.rating = 1;
    ASSERT_TRUE (ps::writeFactoryNote (other));
    EXPECT_EQ (notes()->getNumChildElements(), 3);
}

// Every note the user made lives in this one file; a file we cannot read is kept, not replaced.
TEST_F (FactoryNotes, AnUnreadableFileIsMovedAsideBeforeANewOneIsWritten)
{
    // The first text is not well-formed XML. The second parses, but writing accepts only its own
    // root name.
    const juce::String cases[] = {
        "<FactoryNotes><Sound key=\"Factory/Bass/A\" notes=\"precious\"",    // cut short
        "<Notes><Sound key=\"Factory/Bass/A\" notes=\"precious\"/></Notes>", // another root
    };

    for (const auto& old : cases)
    {
        // Starting each case with an empty folder frees the set-aside name again and keeps the
        // file count below at two.
        expectedLibraryFolder().deleteRecursively();
        writeFile (notesFile(), old);
        log.start();

        auto sound = factorySound();
        sound.rating = 2;
        ASSERT_TRUE (ps::writeFactoryNote (sound)) << old;

        const auto aside = expectedLibraryFolder().getChildFile ("factory-notes-unreadable.xml");
        ASSERT_TRUE (aside.existsAsFile()) << old;
        EXPECT_EQ (aside.loadFileAsString(), old);
        EXPECT_TRUE (log.contains ("Moved the unreadable factory notes aside to " + aside.getFullPathName()));
        ASSERT_EQ (notes()->getNumChildElements(), 1);
        EXPECT_EQ (notes()->getFirstChildElement()->getStringAttribute ("rating"), "2");

        // A second unreadable file does not replace the first one set aside.
        writeFile (notesFile(), "garbage");
        ASSERT_TRUE (ps::writeFactoryNote (sound));
        EXPECT_EQ (aside.loadFileAsString(), old);
        // The wildcard finds the first file and one more, so the second was kept too, under
        // another name with the same beginning.
        EXPECT_EQ (expectedLibraryFolder().getNumberOfChildFiles (juce::File::findFiles,
                                                                  "factory-notes-unreadable*"),
                   2);
    }
}

TEST_F (FactoryNotes, ReadingAppliesElementsToFactorySoundsOnly)
{
    // Reading does not check the root name, unlike writing, which sets such a file aside.
    writeFile (notesFile(),
               "<AnyRoot>"
               "<Sound key=\"Factory/Bass/Deep Sub\" rating=\"9\" favourite=\"y\" tags=\"Big, big|Wide\"/>"
               "<Sound key=\"Factory/Bass/No Rating\" notes=\"n\"/>"
               "<Sound key=\"User/Mine\" notes=\"never applied\"/>"
               "<Sound key=\"Factory/Bass/Nobody\" notes=\"ignored\"/>"
               "</AnyRoot>");

    std::vector<PatchEntry> sounds{factorySound(), factorySound ("No Rating"), userSound ("Mine"),
                                   factorySound ("Untouched")};
    sounds[1].rating = 4;
    sounds[1].notes = "from the file";
    sounds[3].notes = "file notes";

    ps::applyFactoryNotes (sounds);

    // Loose values are brought into shape: rating 9 becomes 5, y counts as true, and "Big,
    // big|Wide" is split at the comma and the bar, with big dropped as a repeat of Big.
    EXPECT_EQ (sounds[0].rating, 5);
    EXPECT_TRUE (sounds[0].favourite);
    EXPECT_EQ (sounds[0].tags, juce::StringArray ({"Big", "Wide"}));
    EXPECT_EQ (sounds[0].factoryTags, juce::StringArray ({"Dark", "Analog"}));
    EXPECT_EQ (sounds[0].notes, ""); // no "notes" attribute: empty notes

    EXPECT_EQ (sounds[1].rating, 4); // no "rating": the file's rating stays
    EXPECT_EQ (sounds[1].notes, "n");
    EXPECT_EQ (sounds[1].tags, juce::StringArray ({"Dark", "Analog"}));

    EXPECT_EQ (sounds[2].notes, "");
    EXPECT_EQ (sounds[3].notes, "file notes");

    // An unreadable file changes nothing and logs nothing.
    writeFile (notesFile(), "<FactoryNotes><Sound key=\"Factory/Bass/Deep Sub\" notes=\"x\"");
    // Had the cut-off element been applied, the first entry's notes would now be x instead of
    // empty.
    auto untouched = sounds;
    log.start();
    ps::applyFactoryNotes (untouched);
    EXPECT_EQ (untouched[0].notes, sounds[0].notes);
    EXPECT_EQ (log.lineCount(), 0);
}
} // namespace
