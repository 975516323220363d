/*
 * Creates a fresh folder under /tmp, points HOME and the XDG variables into it, and deletes it at
 * the end. One function-local static holds the path: makeTemporaryHome fills it, and temporaryHome
 * gives an empty juce::File before that.
 */
#include "TestEnvironment.h"

#include <cstdlib>

namespace vantorel::test
{
namespace
{
juce::File& homeStorage()
{
    static juce::File home;
    return home;
}
} // namespace

juce::File temporaryHome()
{
    return homeStorage();
}

void setEnvironment (const char* name, const char* value)
{
    if (value == nullptr)
        ::unsetenv (name);
    else
        ::setenv (name, value, 1);
}

// Called once by the test main before anything else runs.
void makeTemporaryHome()
{
    // A writable array, since mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/vantorel-test-XXXXXX";
    const char* made = ::mkdtemp (pattern);
    homeStorage() = juce::File (juce::String (made != nullptr ? made : "/tmp"));
    const auto home = homeStorage();
    home.getChildFile ("config").createDirectory();
    home.getChildFile ("data").createDirectory();
    home.getChildFile ("Documents").createDirectory();

    setEnvironment ("HOME", home.getFullPathName().toRawUTF8());
    setEnvironment ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName().toRawUTF8());
    setEnvironment ("XDG_DATA_HOME", home.getChildFile ("data").getFullPathName().toRawUTF8());
    setEnvironment ("XDG_DOCUMENTS_DIR", home.getChildFile ("Documents").getFullPathName().toRawUTF8());
    setEnvironment ("VANTOREL_LOG", nullptr);
    setEnvironment ("VANTOREL_AUDIT", nullptr);

    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        setEnvironment ("DISPLAY", noDisplayName);
}

void removeTemporaryHome()
{
    // When mkdtemp failed the stored folder is /tmp itself, and the prefix check keeps that from
    // being deleted with all it holds.
    if (homeStorage().getFullPathName().startsWith ("/tmp/vantorel-test-"))
        homeStorage().deleteRecursively();
}
} // namespace vantorel::test
