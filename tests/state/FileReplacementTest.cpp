#include "state/FileReplacement.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;
using namespace vantorel::test;

class FileReplacement : public PatchLibraryTest
{
protected:
    void SetUp() override
    {
        PatchLibraryTest::SetUp();
        folder = expectedLibraryFolder().getChildFile ("writes");
        folder.createDirectory();
    }

    juce::File folder;
};

TEST (CrLfLineEnds, EveryLineEndBecomesOneCrLf)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"a", "a"},
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"}, // already CR LF: not doubled
        {"a\rb", "a\r\nb"},   // a lone CR is a line end too
        {"a\r\n\nb\n", "a\r\n\r\nb\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (withCrLfLineEnds (input).toStdString(), std::string (expected)) << input;
}

TEST_F (FileReplacement, WritesTheWholeTextAndReplacesTheOldFileByRenaming)
{
    const auto target = folder.getChildFile ("notes.txt");
    writeFile (target, "old contents");

    // A reader that opened the old file keeps reading the old bytes: the new file is a new
    // file renamed over the name, never the old one truncated and rewritten.
    juce::FileInputStream reader (target);
    ASSERT_TRUE (reader.openedOk());
    const auto oldIdentity = target.getFileIdentifier();

    ASSERT_TRUE (replaceFileWithText (target, "new\r\ncontents"));

    EXPECT_EQ (bytesOf (target), "new\r\ncontents");
    EXPECT_NE (target.getFileIdentifier(), oldIdentity);
    EXPECT_EQ (reader.readEntireStreamAsString(), "old contents");
    EXPECT_EQ (leftoverTemporaryFiles (folder), 0);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (FileReplacement, AFailedReplacementLeavesTheTargetAndNoTemporaryFile)
{
    // A folder where the file should go cannot be replaced by a file.
    const auto blocked = folder.getChildFile ("blocked.xml");
    blocked.createDirectory();
    writeFile (blocked.getChildFile ("inside.txt"), "kept");

    EXPECT_FALSE (replaceFileWithText (blocked, "text"));
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (bytesOf (blocked.getChildFile ("inside.txt")), "kept");
    EXPECT_EQ (leftoverTemporaryFiles (folder), 0);

    // A missing folder is not made.
    const auto nowhere = folder.getChildFile ("missing").getChildFile ("file.txt");
    EXPECT_FALSE (replaceFileWithText (nowhere, "text"));
    EXPECT_FALSE (nowhere.getParentDirectory().exists());

    EXPECT_FALSE (replaceFileWithText (juce::File(), "text"));
}

TEST_F (FileReplacement, WritesUtf8WithoutAByteOrderMarkAndNamesTakenLiterally)
{
    const juce::File target (folder.getFullPathName() + "/~tilde.txt");
    ASSERT_TRUE (replaceFileWithText (target, juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9"))));
    EXPECT_EQ (bytesOf (target), "caf\xc3\xa9");
    EXPECT_TRUE (target.isAChildOf (folder));

    ASSERT_TRUE (replaceFileWithText (target, {}));
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);
}
} // namespace
