/*
 * Tests how factory sounds are read from a resource table and installed as patch files below the
 * Factory folder, with a marker file recording the installed version. Most tests build a small
 * bank in memory, prepare files on disk, run an install and then check the returned count, the
 * files and the log. Installing also retires patch files that the bank does not hold, so what is
 * on the shelf beforehand matters as much as the bank. The last tests cover the decision whether
 * an install is due and the install that runs in the background.
 */
#include "state/FactoryInstaller.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;

// Builds a complete patch document with the given line end at every break. The same call with CR
// LF therefore yields the exact bytes expected on disk for a sound that went into the bank with
// LF. The category is the last part of the path, so "Factory/Percussion/Kick" gives "Kick". Name
// and path go in unescaped and must hold no characters special to XML.
juce::String factoryPatch (const juce::String& name, const juce::String& path, const char* lineEnd = "\n")
{
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + lineEnd + lineEnd +
           "<VANTORELPATCH version=\"1\" name=\"" + name + "\" path=\"" + path + "\" category=\"" +
           path.fromLastOccurrenceOf ("/", false, false) + "\" author=\"Bench\" description=\"\" notes=\"\"" +
           lineEnd + "    rating=\"0\" favourite=\"0\" tags=\"Dark|Analog\">" + lineEnd + "  <STATE>" +
           lineEnd + "    <PARAMS stateVersion=\"5\"/>" + lineEnd + "  </STATE>" + lineEnd +
           "</VANTORELPATCH>" + lineEnd;
}

// A small bank: two sounds with LF line ends, one already with CR LF.
FactoryResourceList smallBank()
{
    // The order of the entries counts: tests address them by index, with "Kick 1" at 1, and expect
    // the sounds to be read in the same order.
    FactoryResourceList bank;
    bank.add ("Deep Sub.vantorelpatch", factoryPatch ("Deep Sub", "Factory/Bass"));
    bank.add ("Kick 1.vantorelpatch", factoryPatch ("Kick 1", "Factory/Percussion/Kick"));
    bank.add ("Glass.vantorelpatch", factoryPatch ("Glass", "Factory/Pad", "\r\n"));
    return bank;
}

// Adds paths inside the Factory folder to the shared fixture, which supplies the library folders,
// the file helpers and the log capture.
class FactoryInstaller : public PatchLibraryTest
{
protected:
    // An empty string stands for the Factory folder itself, which several tests use to create or
    // delete the whole shelf.
    juce::File factory (const juce::String& relative) const
    {
        return expectedPatchFolder().getChildFile ("Factory").getChildFile (relative);
    }

    juce::File marker() const { return factory (".installed"); }
};

// Covers the table alone, without the library fixture, since no lookup here touches the patch
// folders.
TEST (FactoryResourceTable, NamesFollowTheGeneratorsRuleAndLookupsOfUnknownNamesFail)
{
    EXPECT_EQ (FactoryResourceList::resourceNameFor ("Warm Pad.vantorelpatch"), "Warm_Pad_vantorelpatch");
    // Each space, bracket and dot turns into one underscore, so neighbours are not merged: " ("
    // and ")." each give two. A name that starts with a digit gets an extra underscore in front.
    EXPECT_EQ (FactoryResourceList::resourceNameFor ("808 Kick (Hard).vantorelpatch"),
               "_808_Kick__Hard__vantorelpatch");

    const auto bank = smallBank();
    ASSERT_EQ (bank.size(), 3);
    EXPECT_STREQ (bank.resourceName (1), "Kick_1_vantorelpatch");
    EXPECT_STREQ (bank.originalFilename (1), "Kick 1.vantorelpatch");

    // Starts at a value no lookup reports, so the check below proves that the size was written.
    int size = -1;
    EXPECT_NE (bank.getNamedResource ("Kick_1_vantorelpatch", size), nullptr);
    EXPECT_GT (size, 0);

    // The cast gives all three entries the same type, which the braced list needs to be deduced.
    // Unknown, empty and null names must fail alike.
    for (const char* name : {"Kick_2_vantorelpatch", "", static_cast<const char*> (nullptr)})
    {
        // Reset in each pass, because a failed lookup has to set the size to 0 and a zero left
        // from the pass before would hide one that did not.
        size = -1;
        EXPECT_EQ (bank.getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    // The compiled-in table (the font faces, and any factory sounds) keeps the same rules.
    const auto& builtIn = builtInFactoryResources();

    // Every name the table lists must also lead to data through the lookup by name. The number of
    // entries is left open, so the contents may change without touching this test.
    for (int i = 0; i < builtIn.size(); ++i)
    {
        ASSERT_NE (builtIn.resourceName (i), nullptr);
        ASSERT_NE (builtIn.originalFilename (i), nullptr);
        EXPECT_NE (builtIn.getNamedResource (builtIn.resourceName (i), size), nullptr);
    }

    for (const char* name : { "", static_cast<const char*> (nullptr) })
    {
        size = -1;
        EXPECT_EQ (builtIn.getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

// Reading drops entries that are no usable patch and keeps the order of the rest. A patch file
// name with bad content is logged, while another kind of file is passed over silently.
TEST_F (FactoryInstaller, ReadsSoundsFromTheTableAndLeavesOutTheBrokenOnes)
{
    auto bank = smallBank();
    bank.add ("Regular.ttf", juce::String ("not a patch at all"));         // skipped, no message
    bank.add ("No Path.vantorelpatch", factoryPatch ("No Path", ""));      // empty path
    bank.add ("No Name.vantorelpatch", factoryPatch ("", "Factory/Bass")); // empty name
    bank.add ("Garbage.vantorelpatch", juce::String ("<VANTORELPATCH name=\"x\" path"));     // not XML
    bank.add ("Other.vantorelpatch", juce::String ("<OTHER name=\"x\" path=\"Factory\"/>")); // another root
    // Both the file extension and the root tag differ in case from the usual form and are still
    // accepted. The entry also shows that a name and a path are enough for reading, with no STATE
    // inside.
    bank.add ("Lower.VANTORELPATCH", juce::String ("<vantorelpatch name=\"Lower\" path=\"Factory/Keys\"/>"));

    const auto sounds = ps::factorySounds (bank);
    // Three sounds come from the small bank, and "Lower" moves up to index 3 because the five
    // entries before it are left out.
    ASSERT_EQ (sounds.size(), 4u);
    EXPECT_EQ (sounds[0].name, "Deep Sub");
    EXPECT_EQ (sounds[0].path, "Factory/Bass");
    // The text is handed on exactly as stored, still with LF. Line ends change only when the sound
    // is installed.
    EXPECT_EQ (sounds[0].text, factoryPatch ("Deep Sub", "Factory/Bass"));
    EXPECT_EQ (sounds[3].name, "Lower");

    for (const auto* file :
         {"No Path.vantorelpatch", "No Name.vantorelpatch", "Garbage.vantorelpatch", "Other.vantorelpatch"})
        EXPECT_TRUE (log.contains ("Baked-in factory sound is not a patch: " + juce::String (file))) << file;

    // One line for each of the four broken patches, which also proves that the font file caused
    // none.
    EXPECT_EQ (log.lineCount(), 4);

    FactorySound sound;
    // A single read by resource name reports an unknown name through its result.
    EXPECT_FALSE (ps::readFactorySound (bank, "Missing_vantorelpatch", sound));
}

TEST_F (FactoryInstaller, AFirstInstallationWritesEverySoundAndTheMarker)
{
    EXPECT_EQ (ps::installFactorySounds (smallBank()), 3);

    // The parts of the sound's path become folders and its name becomes the file name, so
    // "Factory/Percussion/Kick" puts "Kick 1" two folders below the shelf.
    const auto sub = factory ("Bass/Deep Sub.vantorelpatch");
    const auto kick = factory ("Percussion/Kick/Kick 1.vantorelpatch");
    const auto glass = factory ("Pad/Glass.vantorelpatch");

    // Every line end CR LF, the ones that already were not doubled.
    EXPECT_EQ (bytesOf (sub), factoryPatch ("Deep Sub", "Factory/Bass", "\r\n").toStdString());
    EXPECT_EQ (bytesOf (kick), factoryPatch ("Kick 1", "Factory/Percussion/Kick", "\r\n").toStdString());
    EXPECT_EQ (bytesOf (glass), factoryPatch ("Glass", "Factory/Pad", "\r\n").toStdString());

    // Compares raw bytes, so the marker holds the bare version without a line end.
    EXPECT_EQ (bytesOf (marker()), "1.0.2");
    EXPECT_TRUE (ps::isFactoryMarkerCurrent());
    EXPECT_TRUE (log.contains ("Installed 3 factory sound(s)"));
    // A clean first install logs its summary and nothing for the single files.
    EXPECT_EQ (log.lineCount(), 1);
    EXPECT_EQ (leftoverTemporaryFiles (expectedPatchFolder()), 0);
}

// The shelf is brought back to exactly the bank's patch files. Anything a user saved there is
// removed, while other file types and patches outside the Factory folder stay.
TEST_F (FactoryInstaller, ReinstallingRetiresOldFilesAndRestoresChangedOnes)
{
    ps::installFactorySounds (smallBank());

    const auto dropped = writeFile (factory ("Bass/My Own.vantorelpatch"), patchDocument ("name=\"My Own\""));
    // Lies in a folder that no sound of the bank uses, so the retire step has to search the whole
    // shelf and not just the folders it writes to.
    const auto retired =
        writeFile (factory ("Lead/Old Lead.vantorelpatch"), patchDocument ("name=\"Old Lead\""));
    const auto notAPatch = writeFile (factory ("Bass/readme.txt"), "kept");
    const auto user = writeFile (expectedPatchFolder().getChildFile ("User/Mine.vantorelpatch"),
                                 patchDocument ("name=\"Mine\""));
    factory ("Pad/Glass.vantorelpatch").deleteFile();
    writeFile (factory ("Bass/Deep Sub.vantorelpatch"), "edited outside");
    // Restarts the capture, or the summary of the first install would satisfy the last check
    // below.
    log.start();

    // The count covers all sounds written, including "Kick 1", which was neither missing nor
    // changed.
    EXPECT_EQ (ps::installFactorySounds (smallBank()), 3);

    EXPECT_FALSE (dropped.exists());
    EXPECT_FALSE (retired.exists());
    EXPECT_TRUE (notAPatch.existsAsFile());
    EXPECT_TRUE (user.existsAsFile());
    EXPECT_TRUE (factory ("Pad/Glass.vantorelpatch").existsAsFile());
    EXPECT_EQ (bytesOf (factory ("Bass/Deep Sub.vantorelpatch")),
               factoryPatch ("Deep Sub", "Factory/Bass", "\r\n").toStdString());

    EXPECT_TRUE (log.contains ("Removed the retired factory sound " + dropped.getFullPathName()));
    EXPECT_TRUE (log.contains ("Removed the retired factory sound " + retired.getFullPathName()));
    EXPECT_TRUE (log.contains ("Removed 2 retired factory sound(s)"));
    EXPECT_TRUE (log.contains ("Installed 3 factory sound(s)"));
}

// With an empty bank every patch on the shelf counts as retired, yet no marker is written, so the
// shelf is not taken for an installed one.
TEST_F (FactoryInstaller, WithoutSoundsOnlyTheRetireStepRuns)
{
    ps::installFactorySounds (smallBank());
    // Removed first, so that finding no marker afterwards shows the call did not write one.
    marker().deleteFile();
    log.start();

    EXPECT_EQ (ps::installFactorySounds (FactoryResourceList()), 0);

    EXPECT_EQ (factory ("").findChildFiles (juce::File::findFiles, true, "*.vantorelpatch").size(), 0);
    EXPECT_FALSE (marker().exists());
    EXPECT_TRUE (log.contains ("Removed 3 retired factory sound(s)"));
    EXPECT_FALSE (log.contains ("Installed"));

    // And with no shelf at all nothing is made.
    factory ("").deleteRecursively();
    // The retire step must cope with a folder that does not exist and must not create it.
    EXPECT_EQ (ps::installFactorySounds (FactoryResourceList()), 0);
    EXPECT_FALSE (factory ("").exists());
}

// A path has to start with "Factory" and may contain no "..", "." or empty part. Bad sounds are
// skipped one by one, so the three good ones still count.
TEST_F (FactoryInstaller, SoundsFiledOutsideTheFactoryShelfAreRefused)
{
    auto bank = smallBank();
    bank.add ("Up.vantorelpatch", factoryPatch ("Up", "Factory/../User"));
    bank.add ("Dot.vantorelpatch", factoryPatch ("Dot", "Factory/./Bass"));
    bank.add ("Doubled.vantorelpatch", factoryPatch ("Doubled", "Factory//Bass"));
    bank.add ("Elsewhere.vantorelpatch", factoryPatch ("Mine", "User"));
    // Sits exactly where the sound "Mine" with the path "User" would land, so a missing refusal
    // would overwrite it.
    const auto mine =
        writeFile (expectedPatchFolder().getChildFile ("User/Mine.vantorelpatch"), "the user's own");

    EXPECT_EQ (ps::installFactorySounds (bank), 3);

    for (const auto* path : {"Factory/../User", "Factory/./Bass", "Factory//Bass", "User"})
        EXPECT_TRUE (log.contains ("Refusing to install a factory sound filed at " + juce::String (path)))
            << path;

    EXPECT_EQ (bytesOf (mine), "the user's own");
    // "Factory/../User" resolves to the User folder next to the shelf, so the file is looked for
    // there and in the folder above.
    EXPECT_FALSE (expectedPatchFolder().getChildFile ("User/Up.vantorelpatch").exists());
    EXPECT_FALSE (expectedPatchFolder().getChildFile ("Up.vantorelpatch").exists());
    EXPECT_EQ (bytesOf (marker()), "1.0.2"); // written even when some sounds failed
}

// Blocks two of the three sounds in different ways, which leaves "Kick 1" as the one that is
// counted.
TEST_F (FactoryInstaller, FailuresOfOneSoundDoNotStopTheOthers)
{
    ps::installFactorySounds (smallBank());
    factory ("Pad").deleteRecursively();
    // A file with the folder's name keeps the folder from being made, so "Glass" fails before
    // anything is written.
    writeFile (factory ("Pad"), "a file where the folder goes");
    factory ("Bass/Deep Sub.vantorelpatch").deleteFile();
    // A folder with the patch's own file name makes the write itself fail, which is logged with a
    // different message.
    factory ("Bass/Deep Sub.vantorelpatch").createDirectory();
    log.start();

    EXPECT_EQ (ps::installFactorySounds (smallBank()), 1);
    EXPECT_TRUE (log.contains ("Could not make the factory shelf " + factory ("Pad").getFullPathName()));
    EXPECT_TRUE (log.contains ("Could not install the factory sound " +
                               factory ("Bass/Deep Sub.vantorelpatch").getFullPathName()));
    EXPECT_TRUE (log.contains ("Installed 1 factory sound(s)"));
}

// "Precious" is not in the bank, so a search that went through the link would delete it as retired
// although it lies outside the shelf.
TEST_F (FactoryInstaller, TheRetireStepDoesNotFollowLinks)
{
    const auto elsewhere = temporaryHome().getChildFile ("elsewhere");
    const auto precious =
        writeFile (elsewhere.getChildFile ("Precious.vantorelpatch"), patchDocument ("name=\"Precious\""));
    factory ("").createDirectory();
    // Makes the link inside the shelf, pointing to the outer folder. The assertion is fatal
    // because without a link the test would prove nothing.
    ASSERT_TRUE (elsewhere.createSymbolicLink (factory ("Linked"), true));

    ps::installFactorySounds (smallBank());
    EXPECT_TRUE (precious.existsAsFile());
    elsewhere.deleteRecursively();
}

// One state of the marker file and whether it counts as current. An empty string means an empty
// file, which differs from having no file.
struct MarkerCase
{
    const char* description;
    const char* content; // null: no marker file
    bool current;
};

// Blanks and line ends around the version are ignored, but the rest must match in full: "1.0.20"
// starts with "1.0.2" and is still stale. A newer version is replaced just like an older one.
TEST_F (FactoryInstaller, OnlyAMarkerHoldingThisVersionIsCurrent)
{
    const MarkerCase cases[] = {
        {"exact", "1.0.2", true},    {"line end", "1.0.2\r\n", true}, {"blanks", "  1.0.2 \t", true},
        {"older", "1.0.1", false},   {"newer", "1.0.20", false},      {"empty", "", false},
        {"missing", nullptr, false},
    };

    for (const auto& c : cases)
    {
        // Each case starts from an empty library, or the marker written by the case before would
        // decide the result.
        expectedLibraryFolder().deleteRecursively();
        factory ("").createDirectory();

        if (c.content != nullptr)
            writeFile (marker(), c.content);

        EXPECT_EQ (ps::isFactoryMarkerCurrent(), c.current) << c.description;
        // A current marker skips the whole install, giving 0, even though this shelf holds no
        // sounds at all. The marker alone decides.
        EXPECT_EQ (ps::installFactorySoundsIfStale (smallBank()), c.current ? 0 : 3) << c.description;
        // A current marker keeps its own bytes, blanks included, since nothing rewrites it. Only
        // the chosen branch is evaluated, so the null content of the "missing" case never reaches
        // std::string.
        EXPECT_EQ (bytesOf (marker()), c.current ? std::string (c.content) : std::string ("1.0.2"))
            << c.description;
    }

    // A marker that is a folder is not current either.
    expectedLibraryFolder().deleteRecursively();
    // Exists under the right name but has no text to read, so existence alone must not be enough.
    marker().createDirectory();
    EXPECT_FALSE (ps::isFactoryMarkerCurrent());
}
TEST_F (FactoryInstaller, ABackgroundInstallRunsOnceAndReportsOnTheMessageThread)
{
    // Sets up the message manager, which the report needs in order to arrive on the message
    // thread.
    const juce::ScopedJuceInitialiser_GUI gui;
    // Minus one means not reported yet, as an install can also report 0.
    std::atomic<int> reported{-1};
    std::atomic<bool> onMessageThread{false};

    ASSERT_TRUE (ps::installFactorySoundsInBackground ([&] (int count) {
        // Stored before the count, because the count is what ends the wait below.
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        reported = count;
    }));
    // Meanwhile neither a second background install nor a library scan's install starts.
    EXPECT_FALSE (ps::installFactorySoundsInBackground ([] (int) { ADD_FAILURE() << "a second install ran"; }));
    // Returns 0 without installing, the same answer as for a current marker.
    EXPECT_EQ (ps::installFactorySoundsIfStale (smallBank()), 0);

    // Dispatches messages in slices of 20 ms so that the report can be delivered, and gives up
    // after 600 of them, about 12 seconds.
    for (int i = 0; i < 600 && reported < 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The background install takes no bank argument, so the count depends on the built-in one and
    // is only required to be positive.
    EXPECT_GT (reported.load(), 0);
    EXPECT_TRUE (onMessageThread.load());
    EXPECT_TRUE (ps::isFactoryMarkerCurrent());
    // The marker is current by now, so the call declines and its callback must not run.
    EXPECT_FALSE (ps::installFactorySoundsInBackground ([] (int) { ADD_FAILURE() << "nothing was stale"; }));
}
} // namespace
