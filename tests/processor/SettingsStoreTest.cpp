/*
 * Tests where the settings file lives, how it is shared and locked, and what happens when it can't
 * be read or saved. Most tests take the shared plugin file through acquirePluginSettings and then
 * compare three views of it: the object in memory, the pointer userSettings returns and the XML on
 * disk. The file, the held instance and the standalone pointer are global state, so each test
 * releases what it took before the next one starts.
 */
#include "processor/SettingsStore.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace vantorel;
using vantorel::test::setEnvironment;
using vantorel::test::temporaryHome;

// Spelled out here instead of being taken from settingsFileOptions, so that a wrong location in
// the options shows up.
juce::File expectedSettingsFile()
{
    return temporaryHome().getChildFile ("config").getChildFile ("Vantorel").getChildFile ("Vantorel.settings");
}

// Parses the file itself, so the result can't come from a PropertiesFile's memory. A missing file,
// broken XML and an absent key all give an empty string.
juce::String valueOnDisk (const juce::String& key)
{
    if (auto xml = juce::parseXML (expectedSettingsFile()))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

    return {};
}

TEST (SettingsStore, OptionsPutOneXmlFileBesideTheLogsSavedOnEveryChange)
{
    const auto options = settingsFileOptions();

    EXPECT_EQ (options.getDefaultFile(), expectedSettingsFile());
    EXPECT_EQ (options.applicationName, "Vantorel");
    EXPECT_EQ (options.filenameSuffix, ".settings");
    EXPECT_EQ (options.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.doNotSave);
    // With zero, JUCE saves during the change itself instead of starting a timer. The tests that
    // read the disk straight after setValue rely on this.
    EXPECT_EQ (options.millisecondsBeforeSaving, 0);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.processLock, &settingsProcessLock());
    EXPECT_EQ (&settingsProcessLock(), &settingsProcessLock());
}

TEST (SettingsStore, ProcessLockExcludesOtherProcessesUsingTheSameName)
{
    // Locks are per process, so only another process can show the name is shared.
    const juce::InterProcessLock::ScopedLockType held (settingsProcessLock());
    ASSERT_TRUE (held.isLocked());

    const pid_t child = ::fork();

    // The child must leave through _exit. Returning would run the rest of the test suite a second
    // time in the forked process.
    if (child == 0)
    {
        juce::InterProcessLock sameName ("VANTOREL.settings");
        // The control: if the child can take this lock but not the other, the refusal comes from
        // the shared name and not from locking being broken in the child. A timeout of 0 tries
        // once without waiting.
        juce::InterProcessLock otherName ("VANTOREL.settings-control");
        const bool gotSame = sameName.enter (0);
        const bool gotOther = otherName.enter (0);
        ::_exit (! gotSame && gotOther ? 0 : 1);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    // The exit code is only valid if the child ended by itself and not through a signal.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);
}

TEST (SettingsStore, PluginFileIsNullUntilHeldAndSharedWhileHeld)
{
    // A PropertiesFile is a JUCE timer and change broadcaster, so the message manager has to exist
    // before it and outlive it. Being declared first, it is destroyed last.
    const juce::ScopedJuceInitialiser_GUI gui;
    EXPECT_EQ (userSettings(), nullptr);
    EXPECT_EQ (standaloneSettings(), nullptr);
    EXPECT_FALSE (isRunningStandalone());

    {
        auto first = acquirePluginSettings();
        auto second = acquirePluginSettings();
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first, second);
        EXPECT_EQ (userSettings(), first.get());
        EXPECT_EQ (standaloneSettings(), nullptr);

        first->setValue ("uiTheme", "Night");
        // One holder remains, so the shared file must stay in use.
        first.reset();
        EXPECT_EQ (userSettings(), second.get());
    }

    // The last holder is gone: nothing is in use until the next editor creates a new file.
    EXPECT_EQ (userSettings(), nullptr);
    auto next = acquirePluginSettings();
    EXPECT_EQ (next->getValue ("uiTheme"), "Night");
}

TEST (SettingsStore, ValueIsOnDiskAtOnceAndOtherInstancesSeeItOnTheirNextAcquire)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    auto plugin = acquirePluginSettings();

    plugin->setValue ("uiMaxFps", 30);
    EXPECT_EQ (valueOnDisk ("uiMaxFps"), "30");

    // Another process (say the standalone program) changes the same file.
    juce::PropertiesFile other (settingsFileOptions());
    EXPECT_EQ (other.getIntValue ("uiMaxFps"), 30);
    other.setValue ("patternView", "grid");
    EXPECT_EQ (valueOnDisk ("patternView"), "grid");
    // The held instance still has its old copy in memory; the next acquire reloads that same
    // object, so pointers to it stay valid.
    EXPECT_FALSE (plugin->containsKey ("patternView"));

    auto again = acquirePluginSettings();
    EXPECT_EQ (again.get(), plugin.get());
    EXPECT_EQ (plugin->getValue ("patternView"), "grid");
    EXPECT_EQ (plugin->getIntValue ("uiMaxFps"), 30);
}

TEST (SettingsStore, AnUnreadableFileIsSetAsideBeforeJuceReadsIt)
{
    const char* unreadable[] = {
        // A processing instruction then text inside an element: JUCE's parser never returns.
        "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"w\"><W a=\"1\"<?xml x?>text"
        "<PROPERTIES><VAL\"/></PROPERTIES>\n",
        // Bytes that are not UTF-8: JUCE's reader steps by the lead byte, past the end of the file.
        "<PROPERTIES><!--\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff--></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"w\" val=\"\xff\"/></PROPERTIES>",
        "<?xml version=\"1.0\"?><!--\xf0",
    };
    const auto file = expectedSettingsFile();
    const auto aside = file.getSiblingFile ("Vantorel.settings.unreadable");
    const juce::ScopedJuceInitialiser_GUI gui;
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());

    // Each text is tried twice, once with nothing held, so the settings are made anew, and once
    // with a live instance that has to reload.
    for (const auto* bytes : unreadable)
        for (const bool alreadyHeld : { false, true })
        {
            // The texts contain no zero byte, so strlen gives their full length.
            const auto size = std::strlen (bytes);
            auto holder = alreadyHeld ? acquirePluginSettings() : nullptr;
            if (holder != nullptr)
                holder->setValue ("kept", 3);
            // Removes the copy from the round before, which could otherwise pass for this round's.
            aside.deleteFile();
            ASSERT_TRUE (file.replaceWithData (bytes, size));

            auto plugin = acquirePluginSettings(); // made anew, or reloaded
            juce::MemoryBlock moved;
            ASSERT_TRUE (aside.loadFileAsData (moved)) << bytes;
            EXPECT_EQ (moved, juce::MemoryBlock (bytes, size)) << bytes;
            EXPECT_FALSE (plugin->containsKey ("w")) << bytes;
            // A held instance keeps what it had in memory when the reload finds nothing readable,
            // hence 3. A new one starts empty and gives the default of 0.
            EXPECT_EQ (plugin->getIntValue ("kept"), alreadyHeld ? 3 : 0) << bytes;

            // The next change saves a readable file in its place.
            plugin->setValue ("after", alreadyHeld ? 2 : 1);
            // The two rounds store different values because the held instance has read the 1 saved
            // by the round before, and JUCE saves only when a value changes.
            EXPECT_EQ (valueOnDisk ("after"), alreadyHeld ? "2" : "1") << bytes;
        }
}

TEST (SettingsStore, StandalonePointerWinsOverThePluginFile)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    auto plugin = acquirePluginSettings();
    juce::PropertiesFile own (settingsFileOptions());

    setRunningStandalone (true);
    setStandaloneSettings (&own);
    EXPECT_TRUE (isRunningStandalone());
    EXPECT_EQ (userSettings(), &own);
    EXPECT_EQ (standaloneSettings(), &own);

    // The store holds a plain pointer to own, so it is cleared before own goes out of scope. Later
    // callers then get the plugin file again.
    setStandaloneSettings (nullptr);
    setRunningStandalone (false);
    EXPECT_EQ (userSettings(), plugin.get());
    EXPECT_EQ (standaloneSettings(), nullptr);
}

TEST (SettingsStore, WithoutAConfigFolderSettingsStayInMemory)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    setEnvironment ("HOME", "");
    setEnvironment ("XDG_CONFIG_HOME", nullptr);

    const auto options = settingsFileOptions();
    EXPECT_TRUE (options.doNotSave);
    // The default path may name something that already exists on the machine, so the test compares
    // before and after instead of expecting no file.
    const bool existedBefore = options.getDefaultFile().exists();

    auto plugin = acquirePluginSettings();
    plugin->setValue ("uiTrails", true);
    EXPECT_TRUE (plugin->getBoolValue ("uiTrails"));
    EXPECT_EQ (options.getDefaultFile().exists(), existedBefore);
}
} // namespace
