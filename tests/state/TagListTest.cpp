/*
 * Checks how tag text is split into a list, how two lists merge, and how the list is kept in
 * tags.txt. The rule tests work on plain values, while the file tests use the library fixture and
 * compare exact bytes on disk.
 */
#include "state/TagList.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;

// The first spelling of a tag wins. " Warm | warm, Dark,," gives Warm and Dark: warm repeats Warm,
// and the empty pieces after the last commas fall away.
TEST (TagListRule, SplitsTrimsAndDropsRepeatsIgnoringCase)
{
    const std::pair<const char*, juce::StringArray> cases[] = {
        {"", {}},
        {" | , ,| ", {}},
        {"Warm", {"Warm"}},
        {" Warm | warm, Dark,,", {"Warm", "Dark"}},
        {"dark|Dark|DARK|Big", {"dark", "Big"}},
        {"Lo-Fi,Big Room|  Wide ", {"Lo-Fi", "Big Room", "Wide"}},
        {"\"quoted,not\"", {"\"quoted", "not\""}}, // no quoting
    };

    for (const auto& [text, tags] : cases)
        EXPECT_EQ (ps::parseTagList (text), tags) << text;
}

// Unlike splitting, merging keeps dark beside Dark. New tags go to the end in their given order,
// and the second dark is dropped because the first has just been added.
TEST (TagListRule, MergeComparesWithLetterCase)
{
    juce::StringArray vocabulary{"Dark", "Warm"};
    ps::mergeTags (vocabulary, {"dark", "Warm", "Big", "dark"});
    EXPECT_EQ (vocabulary, juce::StringArray ({"Dark", "Warm", "dark", "Big"}));
}

class TagListFile : public PatchLibraryTest
{
};

TEST_F (TagListFile, SavesOneTagALineWithCrLfAndNoFinalLineEnd)
{
    const auto file = expectedLibraryFolder().getChildFile ("tags.txt");

    ASSERT_TRUE (ps::saveTagList ({"Warm", "Big"})); // the library folder is made when missing
    EXPECT_EQ (bytesOf (file), "Warm\r\nBig");

    // An empty list still leaves a file, of zero length, rather than removing it.
    ASSERT_TRUE (ps::saveTagList ({}));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (bytesOf (file), "");

    ASSERT_TRUE (ps::saveTagList ({juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")), "Lo-Fi"}));
    EXPECT_EQ (bytesOf (file), "Caf\xc3\xa9\r\nLo-Fi");
    EXPECT_EQ (leftoverTemporaryFiles (expectedLibraryFolder()), 0);
}

TEST_F (TagListFile, AFailedSaveKeepsTheOldFile)
{
    const auto file = expectedLibraryFolder().getChildFile ("tags.txt");
    // A folder standing where the file belongs makes the save fail, and it must still be there
    // afterwards.
    file.createDirectory();
    EXPECT_FALSE (ps::saveTagList ({"Warm"}));
    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (log.lineCount(), 0); // reported by the result alone
}

TEST_F (TagListFile, ReadsAnyLineEndAndSeparator)
{
    const auto file = expectedLibraryFolder().getChildFile ("tags.txt");
    EXPECT_TRUE (ps::readTagListFile().isEmpty()); // missing

    // Repeats are dropped across lines too: warm on the second line gives way to Warm on the
    // first, and the blank line adds no tag.
    writeFile (file, "Warm\r\nwarm,Big\r\n\r\n");
    EXPECT_EQ (ps::readTagListFile(), juce::StringArray ({"Warm", "Big"}));

    writeFile (file, "One\nTwo\rThree|Four");
    EXPECT_EQ (ps::readTagListFile(), juce::StringArray ({"One", "Two", "Three", "Four"}));
}
} // namespace
