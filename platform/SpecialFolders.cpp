#include "platform/SpecialFolders.h"

namespace vantorel::platform
{
namespace
{
// An empty path, a relative one or the root itself would put our files at the top of the
// filesystem, so none of them counts as a folder we may use.
bool isUsableFolder (const juce::String& path)
{
   #if JUCE_WINDOWS
    return path.isNotEmpty() && juce::File::isAbsolutePath (path);
   #else
    // JUCE also counts "~..." as absolute, and with an empty home that is the root again.
    return path.startsWithChar ('/') && juce::File (path).getFullPathName() != "/";
   #endif
}

juce::File folderOrNothing (const juce::File& folder)
{
    return isUsableFolder (folder.getFullPathName()) ? folder : juce::File();
}

juce::File absoluteFolderFromEnvironment (const char* name)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (name, {});
    return isUsableFolder (value) ? juce::File (value) : juce::File();
}

// JUCE derives its user folders from the home folder; with HOME empty it would quietly
// resolve "~/.config" to "/.config".
bool homeIsUsable()
{
    return isUsableFolder (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
}

juce::File specialFolder (juce::File::SpecialLocationType type, const char* environmentOverride)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto fromEnvironment = absoluteFolderFromEnvironment (environmentOverride);

    if (fromEnvironment != juce::File())
        return fromEnvironment;

    if (! homeIsUsable())
        return {};
   #else
    juce::ignoreUnused (environmentOverride);
   #endif

    return folderOrNothing (juce::File::getSpecialLocation (type));
}
} // namespace

juce::File userAppDataFolder()
{
    return specialFolder (juce::File::userApplicationDataDirectory, "XDG_CONFIG_HOME");
}

juce::File documentsFolder()
{
    return specialFolder (juce::File::userDocumentsDirectory, "XDG_DOCUMENTS_DIR");
}
} // namespace vantorel::platform
