#include "state/FactoryResources.h"

#include "PatchLibraryTestSupport.h"
#include "state/FactoryInstaller.h"

#include "VantorelTestResources.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;
namespace generated = vantorel::testresources;

// The fixture files, compiled in by the same generator and build function as the factory bank.
const GeneratedResourceTable& generatedTable()
{
    static const GeneratedResourceTable table (generated::namedResourceList, generated::originalFilenames,
                                               generated::namedResourceListSize, generated::getNamedResource);
    return table;
}

std::string fixtureBytes (const char* filename)
{
    return bytesOf (juce::File (VANTOREL_TEST_RESOURCE_DIR).getChildFile (filename));
}

struct GeneratedSound
{
    const char* resourceName;
    const char* filename;
    const char* soundName;
    const char* path;
};

// In byte order of the file names: digits come before capitals.
const GeneratedSound generatedSounds[] = {
    {"_808_Kick_vantorelpatch", "808 Kick.vantorelpatch", "808 Kick", "Factory/Percussion/Kick"},
    {"Aa_Lead_vantorelpatch", "Aa Lead.vantorelpatch", "Aa Lead", "Factory/Lead"},
    {"Glass_Pad_vantorelpatch", "Glass Pad.vantorelpatch", "Glass Pad", "Factory/Pad/Evolving"},
};

TEST (GeneratedResourceTable, ListsEveryFileInSortedOrderWithItsBytes)
{
    const auto& table = generatedTable();
    ASSERT_EQ (table.size(), 3);

    for (int i = 0; i < table.size(); ++i)
    {
        const auto& sound = generatedSounds[i];
        EXPECT_STREQ (table.resourceName (i), sound.resourceName);
        EXPECT_STREQ (table.originalFilename (i), sound.filename);

        // The in-memory table names its resources as the generator does.
        EXPECT_EQ (FactoryResourceList::resourceNameFor (sound.filename), sound.resourceName);

        int size = -1;
        const char* data = table.getNamedResource (sound.resourceName, size);
        ASSERT_NE (data, nullptr) << sound.resourceName;
        EXPECT_EQ (std::string (data, (size_t) size), fixtureBytes (sound.filename)) << sound.filename;
    }

    for (int index : {-1, 3})
    {
        EXPECT_EQ (table.resourceName (index), nullptr);
        EXPECT_EQ (table.originalFilename (index), nullptr);
    }
}

TEST (GeneratedResourceTable, NamesOutsideTheTableFindNothing)
{
    // "Aa" and "BB" hash alike, so the generated lookup on its own hands out "Aa Lead" here.
    const char* const hashTwin = "BB_Lead_vantorelpatch";
    int size = -1;
    ASSERT_NE (generated::getNamedResource (hashTwin, size), nullptr);

    const auto& table = generatedTable();

    for (const char* name : {hashTwin, "Aa Lead.vantorelpatch", "Aa_Lead", "", static_cast<const char*> (nullptr)})
    {
        size = -1;
        EXPECT_EQ (table.getNamedResource (name, size), nullptr) << (name != nullptr ? name : "null");
        EXPECT_EQ (size, 0);
    }

    // A build without resources, and a table handed a null list, are empty.
    const GeneratedResourceTable empty;
    const GeneratedResourceTable nullList (nullptr, generated::originalFilenames,
                                           generated::namedResourceListSize, generated::getNamedResource);

    for (const auto* other : {&empty, &nullList})
    {
        EXPECT_EQ (other->size(), 0);
        EXPECT_EQ (other->resourceName (0), nullptr);
        EXPECT_EQ (other->originalFilename (0), nullptr);
        size = -1;
        EXPECT_EQ (other->getNamedResource ("Aa_Lead_vantorelpatch", size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

using FactoryInstallerWithGeneratedTable = PatchLibraryTest;

TEST_F (FactoryInstallerWithGeneratedTable, InstallsEveryGeneratedSoundIntoTheFactoryShelf)
{
    const auto& table = generatedTable();
    const auto sounds = ps::factorySounds (table);
    ASSERT_EQ (sounds.size(), 3u);

    for (size_t i = 0; i < sounds.size(); ++i)
    {
        EXPECT_EQ (sounds[i].name, generatedSounds[i].soundName);
        EXPECT_EQ (sounds[i].path, generatedSounds[i].path);
    }

    EXPECT_EQ (ps::installFactorySounds (table), 3);

    // The fixtures already have CR LF line ends, so they are installed byte for byte.
    for (const auto& sound : generatedSounds)
    {
        const auto file = expectedPatchFolder().getChildFile (sound.path).getChildFile (sound.filename);
        EXPECT_EQ (bytesOf (file), fixtureBytes (sound.filename)) << file.getFullPathName();
    }

    EXPECT_TRUE (ps::isFactoryMarkerCurrent());
    EXPECT_EQ (ps::installFactorySoundsIfStale (table), 0);
    EXPECT_EQ (log.lineCount(), 1); // "Installed 3 factory sound(s)"
}
} // namespace
