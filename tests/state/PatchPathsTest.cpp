#include "state/PatchPaths.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;

class PatchPaths : public PatchLibraryTest
{
};

TEST_F (PatchPaths, TheLibraryLivesInTheDocumentsFolder)
{
    EXPECT_FALSE (expectedPatchFolder().exists());
    EXPECT_EQ (ps::patchFolder(), expectedPatchFolder());
    EXPECT_TRUE (expectedPatchFolder().isDirectory());

    EXPECT_EQ (ps::libraryFolder(), expectedLibraryFolder());
    EXPECT_EQ (ps::tagListFile(), expectedLibraryFolder().getChildFile ("tags.txt"));
    EXPECT_EQ (ps::factoryNotesFile(), expectedLibraryFolder().getChildFile ("factory-notes.xml"));
}

TEST_F (PatchPaths, FolderPathsMapComponentByComponentAndNeverLeaveThePatchFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"User", "User"},
        {"User/Drums/Kicks", "User/Drums/Kicks"},
        {"User//Drums/", "User/Drums"},   // empty components are skipped
        {"User/Dr:u\"ms?", "User/Drums"}, // each component made a legal file name
        {"User/a\\b", "User/ab"},
        {"", ""},
        {"User/../../../etc", "User/etc"}, // steps are never taken
        {"./User/.", "User"},
        {"User/..:", "User"}, // ".." once made legal
        {"~", "~"},           // a name, not the home folder
        {"User/~root/x", "User/~root/x"},
        {"User/...", "User/..."},
    };

    for (const auto& [path, expected] : cases)
    {
        const auto folder = ps::folderFor (path);
        // Built by text: getChildFile would read "~" as the home folder.
        const auto wanted = juce::String (expected).isEmpty()
                                ? expectedPatchFolder()
                                : juce::File (expectedPatchFolder().getFullPathName() + "/" + expected);
        EXPECT_EQ (folder.getFullPathName(), wanted.getFullPathName()) << path;
        EXPECT_TRUE (folder == expectedPatchFolder() || folder.isAChildOf (expectedPatchFolder())) << path;
    }

    EXPECT_FALSE (ps::folderFor ("User/Drums").exists()); // nothing is created
    EXPECT_EQ (ps::relativePath (expectedPatchFolder().getChildFile ("User/Drums/Kicks")),
               "User/Drums/Kicks");
}

TEST (PatchPathRules, SafeRelativePaths)
{
    const std::pair<const char*, bool> cases[] = {
        {"User", true},
        {"User/Drums/Kicks", true},
        {"Factory/Percussion/Kick", true},
        {"User/...", true},
        {"User/.hidden", true},
        {"User/~", true},
        {"User/Dr:ums", true}, // legal once made a file name
        {"", false},
        {"/", false},
        {"/User", false},
        {"User/", false},
        {"User//Drums", false},
        {".", false},
        {"..", false},
        {"User/.", false},
        {"User/../Factory", false},
        {"User/..:", false},
        {"User/:", false},
        {"User/a\\b", false},
        {"User/\\", false},
    };

    for (const auto& [path, safe] : cases)
        EXPECT_EQ (ps::isSafeRelativePath (path), safe) << path;
}

TEST (PatchPathRules, FolderNamesAndShelves)
{
    EXPECT_TRUE (ps::isSafeFolderName ("Drums"));
    EXPECT_TRUE (ps::isSafeFolderName ("New Folder 2"));

    for (const auto* name : {"", ".", "..", "a/b", "a\\b", "/", "?", ".:"})
        EXPECT_FALSE (ps::isSafeFolderName (name)) << name;

    EXPECT_TRUE (ps::isInFactoryShelf ("Factory"));
    EXPECT_TRUE (ps::isInFactoryShelf ("Factory/Bass/Sub"));
    EXPECT_FALSE (ps::isInFactoryShelf ("Factory2/Bass"));
    EXPECT_FALSE (ps::isInFactoryShelf ("User/Factory"));
    EXPECT_FALSE (ps::isInFactoryShelf ("factory")); // another folder where names keep their case

    EXPECT_EQ (ps::patchFileNameFor ("Bass: \"One\"?"), "Bass One.vantorelpatch");
    EXPECT_EQ (ps::patchFileNameFor ("a/b\\c|d"), "abcd.vantorelpatch");
}

TEST_F (PatchPaths, FileForPrefersTheLegalFileNameThenTheNameInsideTheFiles)
{
    const auto drums = expectedPatchFolder().getChildFile ("User/Drums");
    auto entry = userSound ("Kick: Big?", "Drums");

    // Not there yet: the file it will be.
    EXPECT_EQ (ps::fileFor (entry), drums.getChildFile ("Kick Big.vantorelpatch"));

    // A file whose file name differs from its name is found by its "name" attribute, with case.
    const auto renamedOutside = writeFile (drums.getChildFile ("something else.vantorelpatch"),
                                           patchDocument ("name=\"Kick: Big?\""));
    writeFile (drums.getChildFile ("other.vantorelpatch"), patchDocument ("name=\"kick: big?\""));
    EXPECT_EQ (ps::fileFor (entry), renamedOutside);

    entry.name = "KICK: BIG?";
    EXPECT_EQ (ps::fileFor (entry), drums.getChildFile ("KICK BIG.vantorelpatch"));

    // The expected file name wins whatever its "name" says.
    entry.name = "Kick: Big?";
    const auto expected =
        writeFile (drums.getChildFile ("Kick Big.vantorelpatch"), patchDocument ("name=\"x\""));
    EXPECT_EQ (ps::fileFor (entry), expected);

    // A name that begins with "~" is a file in the folder, not in the home folder.
    EXPECT_EQ (ps::fileFor (userSound ("~root")).getParentDirectory(),
               expectedPatchFolder().getChildFile ("User"));
}

// Without a documents folder nothing is built on an empty base: no "/Vantorel" at the root.
TEST_F (PatchPaths, WithoutADocumentsFolderEverythingIsUnavailable)
{
    const auto rootLibrary = juce::File ("/Vantorel");
    const bool existedBefore = rootLibrary.exists();
    const SavedFolderEnvironment restore;
    setEnvironment ("XDG_DOCUMENTS_DIR", "relative/path");
    setEnvironment ("HOME", "");

    EXPECT_EQ (ps::libraryFolder(), juce::File());
    EXPECT_EQ (ps::patchFolder(), juce::File());
    EXPECT_EQ (ps::folderFor ("User/Drums"), juce::File());
    EXPECT_EQ (ps::fileFor (userSound ("Pad")), juce::File());
    EXPECT_EQ (ps::tagListFile(), juce::File());
    EXPECT_EQ (ps::factoryNotesFile(), juce::File());
    EXPECT_TRUE (log.contains ("Patch folder is unavailable: there is no documents folder"));

    if (! existedBefore)
    {
        EXPECT_FALSE (rootLibrary.exists());
    }
}
} // namespace
