/*
 * Exercises the folder operations of a library held in memory: lookup, unique names, adding,
 * renaming and removing. The fixture builds two shelves and five sounds; the sounds name their
 * folder by text, not by pointer, so a rename or removal has to change the tree and the sounds
 * together. Each test checks both sides. Refused calls show in the return value and in the log,
 * while a path that is merely missing changes nothing and logs nothing.
 */
#include "state/PatchLibrary.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;

// Takes the children by value and moves them in, so nested calls can build a tree from the leaves
// up.
PatchFolder node (const juce::String& name, std::vector<PatchFolder> children = {})
{
    return {name, std::move (children)};
}

// The folder is the path below the shelf, without the shelf's name; left empty, the sound lies
// directly in the shelf.
PatchEntry sound (const juce::String& name, const juce::String& shelf, const juce::String& folder = {})
{
    PatchEntry entry;
    entry.name = name;
    entry.shelf = shelf;
    entry.folder = folder;
    return entry;
}

juce::StringArray namesOf (const std::vector<PatchFolder>& nodes)
{
    juce::StringArray names;

    for (const auto& n : nodes)
        names.add (n.name);

    return names;
}

// Writes "User/Drums/Kicks:B" for a filed sound and "User:E" for one directly in its shelf.
juce::StringArray pathsOf (const std::vector<PatchEntry>& sounds)
{
    juce::StringArray paths;

    for (const auto& s : sounds)
        paths.add (s.folderPath() + ":" + s.name);

    return paths;
}

class PatchLibraryModel : public testing::Test
{
protected:
    void SetUp() override
    {
        // "Drumsets" begins with "Drums", so comparing bare prefixes would catch the wrong folder.
        // "keys" is there for the tests of letter case.
        library.folders = {
            node ("Factory", {node ("Bass", {node ("Sub")}), node ("Keys")}),
            node ("User", {node ("Drums", {node ("Kicks")}), node ("Drumsets"), node ("keys")})};
        library.sounds = {sound ("A", "User", "Drums"), sound ("B", "User", "Drums/Kicks"),
                          sound ("C", "User", "Drumsets"), sound ("D", "Factory", "Bass"),
                          sound ("E", "User")};
        // Messages are counted from here, so a test that expects no log line covers just its own
        // calls.
        log.start();
    }

    PatchLibrary library;
    LogCapture log;
};

TEST_F (PatchLibraryModel, FindFolderWalksExactNames)
{
    // A null name means that no folder may be found. Letter case must match, and a trailing slash
    // is forgiven while a leading one is not.
    const std::pair<const char*, const char*> cases[] = {
        {"User", "User"},
        {"User/Drums/Kicks", "Kicks"},
        {"Factory/Bass/Sub", "Sub"},
        {"User/keys", "keys"},
        {"", nullptr},
        {"user", nullptr},
        {"User/Drums/Snares", nullptr},
        {"User/", "User"},
        {"/User", nullptr},
    };

    for (const auto& [path, name] : cases)
    {
        const auto* found = ps::findFolder (library.folders, path);

        if (name == nullptr)
            EXPECT_EQ (found, nullptr) << path;
        else
            EXPECT_EQ (found != nullptr ? found->name : juce::String ("<none>"), name) << path;
    }
}

TEST_F (PatchLibraryModel, UniqueNamesIgnoreLetterCaseAmongSiblings)
{
    // Each row is parent, proposal, result. The proposal is trimmed, an empty one becomes "New
    // Folder", and a clash keeps the proposed spelling and adds a number. An empty parent stands
    // for the row of shelves, which is why "user" clashes with "User".
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"User", "Keys", "Keys 2"}, // "keys" is there
        {"User", "  Beats ", "Beats"}, {"User", "", "New Folder"},
        {"User", "   ", "New Folder"}, {"User", "drums", "drums 2"},
        {"", "user", "user 2"},        {"User/Missing", "Drums", "Drums"}, // no parent: no siblings
    };

    for (const auto& [parent, proposal, expected] : cases)
        EXPECT_EQ (ps::uniqueFolderName (library, parent, proposal), expected) << parent << " " << proposal;

    // The first call takes "New Folder", so the blank name in the next one has to move on to "New
    // Folder 2".
    library.addFolder ("User", "");
    EXPECT_EQ (library.addFolder ("User", " "), "User/New Folder 2");
    library.addFolder ("User", "Keys 2");
    // "keys" blocks the plain name and the folder just added blocks number 2, so counting goes on
    // to 3.
    EXPECT_EQ (ps::uniqueFolderName (library, "User", "Keys"), "Keys 3");
}

TEST_F (PatchLibraryModel, AddFolderAppendsAUniqueChild)
{
    EXPECT_EQ (library.addFolder ("User/Drums", "Snares"), "User/Drums/Snares");
    EXPECT_EQ (namesOf (ps::findFolder (library.folders, "User/Drums")->children),
               juce::StringArray ({"Kicks", "Snares"}));
    // An empty parent makes a new shelf.
    EXPECT_EQ (library.addFolder ("", "Presets"), "Presets");
    // A missing parent gives an empty path, just as a refusal does, but without a log line.
    EXPECT_EQ (library.addFolder ("User/Nowhere", "X"), "");
    EXPECT_EQ (log.lineCount(), 0);
}

TEST_F (PatchLibraryModel, AddFolderRefusesTheFactoryShelfAndNamesThatAreNotOneFolder)
{
    const auto before = library.folders.size();
    const std::pair<const char*, const char*> cases[] = {
        {"Factory", "Refusing to add a folder to the factory folder Factory"},
        {"Factory/Bass", "Refusing to add a folder to the factory folder Factory/Bass"},
    };

    for (const auto& [parent, message] : cases)
    {
        // Restarted for each row, so the message found must come from this call.
        log.start();
        EXPECT_EQ (library.addFolder (parent, "Mine"), "") << parent;
        EXPECT_TRUE (log.contains (message)) << parent;
    }

    // Separators would name two levels, dots are steps, and "?" leaves nothing once made a legal
    // file name.
    for (const auto* name : {"a/b", "..", ".", "a\\b", "?"})
    {
        log.start();
        EXPECT_EQ (library.addFolder ("User", name), "") << name;
        EXPECT_TRUE (log.contains ("Refusing the folder name " + juce::String (name).trim() +
                                   ": it is not one folder name"))
            << name;
    }

    EXPECT_EQ (library.folders.size(), before);
    EXPECT_EQ (namesOf (ps::findFolder (library.folders, "User")->children),
               juce::StringArray ({"Drums", "Drumsets", "keys"}));
    EXPECT_EQ (ps::findFolder (library.folders, "Factory/Bass")->children.size(), 1u);
}

TEST_F (PatchLibraryModel, RenameFolderRefilesTheSoundsInAndBelowIt)
{
    // A moves from "Drums" to "Beats" and B from "Drums/Kicks" to "Beats/Kicks". C stays in
    // "Drumsets", and the renamed folder keeps its position among its siblings.
    EXPECT_EQ (library.renameFolder ("User/Drums", "Beats"), "User/Beats");
    EXPECT_EQ (namesOf (ps::findFolder (library.folders, "User")->children),
               juce::StringArray ({"Beats", "Drumsets", "keys"}));
    EXPECT_EQ (pathsOf (library.sounds), juce::StringArray ({"User/Beats:A", "User/Beats/Kicks:B",
                                                             "User/Drumsets:C", "Factory/Bass:D", "User:E"}));
    EXPECT_EQ (library.sounds[1].shelf, "User");
    EXPECT_EQ (library.sounds[1].folder, "Beats/Kicks");

    // Its own name counts as a sibling; a missing folder changes nothing.
    EXPECT_EQ (library.renameFolder ("User/Beats", "Beats"), "User/Beats 2");
    EXPECT_EQ (library.renameFolder ("User/Missing", "X"), "User/Missing");
    EXPECT_EQ (log.lineCount(), 0);
}

TEST_F (PatchLibraryModel, RenameFolderRefusesShelvesFactoryFoldersAndBadNames)
{
    // For the Factory shelf the message speaks of a factory folder, not of a shelf, so the factory
    // rule is the one that answers there.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"User", "Mine", "Refusing to rename the shelf User"},
        {"Factory", "Mine", "Refusing to rename the factory folder Factory"},
        {"Factory/Bass", "Low", "Refusing to rename the factory folder Factory/Bass"},
        {"User/Drums", "../Drums", "Refusing the folder name ../Drums: it is not one folder name"},
        {"User/Drums", "..", "Refusing the folder name ..: it is not one folder name"},
    };

    const auto folders = library.folders.size();
    const auto soundPaths = pathsOf (library.sounds);

    for (const auto& [path, name, message] : cases)
    {
        log.start();
        // A refused rename returns the path it was given, so a caller can go on using the result.
        EXPECT_EQ (library.renameFolder (path, name), path) << path;
        EXPECT_TRUE (log.contains (message)) << path << "\n" << log.text();
    }

    EXPECT_EQ (library.folders.size(), folders);
    EXPECT_EQ (namesOf (library.folders), juce::StringArray ({"Factory", "User"}));
    EXPECT_EQ (pathsOf (library.sounds), soundPaths);
}

TEST_F (PatchLibraryModel, RemoveFolderTakesItsSoundsAlong)
{
    library.removeFolder ("User/Drums");
    EXPECT_EQ (namesOf (ps::findFolder (library.folders, "User")->children),
               juce::StringArray ({"Drumsets", "keys"}));
    // A and B go with the folder and the one below it; C survives because its folder merely begins
    // with the same letters.
    EXPECT_EQ (pathsOf (library.sounds), juce::StringArray ({"User/Drumsets:C", "Factory/Bass:D", "User:E"}));

    // A path whose parent is missing, or a name nobody has, changes nothing.
    library.removeFolder ("User/Missing/Deeper");
    library.removeFolder ("User/Missing");
    EXPECT_EQ (library.sounds.size(), 3u);
    EXPECT_EQ (log.lineCount(), 0);
}

TEST_F (PatchLibraryModel, RemoveFolderRefusesShelvesAndTheFactoryShelf)
{
    for (const auto* path : {"User", "Factory", "Factory/Bass"})
    {
        log.start();
        library.removeFolder (path);
        EXPECT_EQ (log.lineCount(), 1) << path;
    }

    // The log was last restarted for the final path of the loop, so this message must stay in step
    // with the last entry of that list.
    EXPECT_TRUE (log.contains ("Refusing to remove the factory folder Factory/Bass"));
    EXPECT_NE (ps::findFolder (library.folders, "Factory/Bass"), nullptr);
    EXPECT_NE (ps::findFolder (library.folders, "User"), nullptr);
    EXPECT_EQ (library.sounds.size(), 5u);
}
} // namespace
