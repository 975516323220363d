#include "processor/SettingsStore.h"

#include "platform/SpecialFolders.h"
#include "state/BoundedXml.h"

#include <atomic>
#include <mutex>

namespace vantorel
{
namespace
{
std::atomic<bool> runningStandalone { false };
std::atomic<juce::PropertiesFile*> standaloneFile { nullptr };

struct SharedPluginSettings
{
    std::mutex lock;
    std::weak_ptr<juce::PropertiesFile> file;
};

SharedPluginSettings& sharedPluginSettings()
{
    static SharedPluginSettings shared;
    return shared;
}

// Before JUCE reads the file: one it could not read safely goes aside, so it is neither read
// nor lost when the settings are next saved. An empty file reads as no settings. Callers hold
// the settings lock over this and JUCE's read, so another instance's save cannot slip between.
void setAsideUnreadableFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() == 0 || parseBoundedXmlFile (file) != nullptr)
        return;

    const auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    if (! file.moveFileTo (aside))
        file.deleteFile();
}
} // namespace

juce::PropertiesFile::Options settingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vantorel";
    options.filenameSuffix = ".settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = &settingsProcessLock();

   #if JUCE_LINUX || JUCE_BSD
    // JUCE would pick a hidden folder in home; an absolute folder name takes its place, so the
    // file sits in the same "Vantorel" folder as the logs.
    const auto base = platform::userAppDataFolder();

    if (base != juce::File())
        options.folderName = base.getChildFile ("Vantorel").getFullPathName();
    else
        options.doNotSave = true; // never write settings relative to the filesystem root
   #endif

    return options;
}

juce::InterProcessLock& settingsProcessLock()
{
    static juce::InterProcessLock lock ("VANTOREL.settings");
    return lock;
}

juce::PropertiesFile* userSettings()
{
    if (auto* own = standaloneFile.load())
        return own;

    auto& shared = sharedPluginSettings();
    const std::lock_guard<std::mutex> guard (shared.lock);

    // The processors' strong references keep the object alive after this one is dropped.
    return shared.file.lock().get();
}

juce::PropertiesFile* standaloneSettings()
{
    return runningStandalone.load() ? standaloneFile.load() : nullptr;
}

bool isRunningStandalone()
{
    return runningStandalone.load();
}

void setRunningStandalone (bool isStandalone)
{
    runningStandalone.store (isStandalone);
}

void setStandaloneSettings (juce::PropertiesFile* settings)
{
    standaloneFile.store (settings);
}

std::shared_ptr<juce::PropertiesFile> acquirePluginSettings()
{
    auto& shared = sharedPluginSettings();
    const std::lock_guard<std::mutex> guard (shared.lock);

    if (auto existing = shared.file.lock())
    {
        reloadSettings (*existing);
        return existing;
    }

    // A new file reads itself from disk as it is made.
    const auto options = settingsFileOptions();
    const juce::InterProcessLock::ScopedLockType fileLock (settingsProcessLock());
    setAsideUnreadableFile (options.getDefaultFile());
    auto created = std::make_shared<juce::PropertiesFile> (options);
    shared.file = created;
    return created;
}

bool reloadSettings (juce::PropertiesFile& settings)
{
    const juce::InterProcessLock::ScopedLockType fileLock (settingsProcessLock());
    setAsideUnreadableFile (settings.getFile());
    return settings.reload();
}
} // namespace vantorel
