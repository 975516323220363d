/*
 * Runs a table of environments through the configuration and documents folder lookups and compares
 * each result with a folder under a temporary home, or with an empty file where no folder may be
 * given. Each row sets all three variables before the lookups and puts the old values back
 * afterwards, so the rows can stand in any order.
 */
#include "platform/SpecialFolders.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{
using vantorel::test::setEnvironment;
using vantorel::test::temporaryHome;

// Restores the variables a case changes, so the rows of a table do not leak into each other.
class SavedEnvironment
{
public:
    SavedEnvironment()
    {
        for (const char* name : names)
        {
            const char* value = std::getenv (name);
            // An unset variable is stored as nullopt and an empty one as an empty string, so the
            // destructor can restore either state.
            saved.push_back (value != nullptr ? std::optional<std::string> (value) : std::nullopt);
        }
    }

    ~SavedEnvironment()
    {
        for (size_t i = 0; i < saved.size(); ++i)
            setEnvironment (names[i], saved[i] ? saved[i]->c_str() : nullptr);
    }

private:
    // The position in this list pairs each name with its entry in saved, so both loops must follow
    // the same order.
    static constexpr const char* names[] = { "HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR" };
    std::vector<std::optional<std::string>> saved;
};

// In the three optional inputs nullopt means unset, while an empty string means set but empty.
struct FolderCase
{
    const char* description;
    std::optional<std::string> home, configHome, documentsDir;
    std::string expectedConfig;    // relative to the temporary home; "" = unavailable
    std::string expectedDocuments; // same
};

std::optional<std::string> inHome (const char* relative)
{
    return temporaryHome().getChildFile (relative).getFullPathName().toStdString();
}

// An empty path maps to a default juce::File, which the lookups must return when they have no
// usable folder.
juce::File expected (const std::string& relative)
{
    return relative.empty() ? juce::File() : temporaryHome().getChildFile (relative);
}

void apply (const char* name, const std::optional<std::string>& value)
{
    setEnvironment (name, value ? value->c_str() : nullptr);
}

TEST (SpecialFolders, FollowXdgVariablesAndNeverFallBackToTheRoot)
{
    const std::string home = temporaryHome().getFullPathName().toStdString();

    // Each variable is judged by itself: a usable one works without a home, while a relative one
    // or the root gives way to the default under the home.
    const FolderCase cases[] = {
        { "both variables set", home, inHome ("config"), inHome ("Documents"), "config", "Documents" },
        { "variables unset", home, std::nullopt, std::nullopt, ".config", "Documents" },
        { "relative variables are ignored", home, std::string ("rel/config"), std::string ("rel/docs"), ".config",
          "Documents" },
        { "empty home, variables set", std::string(), inHome ("config"), inHome ("Documents"), "config",
          "Documents" },
        { "empty home, variables unset", std::string(), std::nullopt, std::nullopt, "", "" },
        { "root as home", std::string ("/"), std::nullopt, std::nullopt, "", "" },
        { "root as config folder", home, std::string ("/"), std::string ("//"), ".config", "Documents" },
        { "tilde paths are not absolute", std::string(), std::string ("~/config"), std::string ("~/Documents"), "",
          "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // This must come before the first apply(), or it would save the row's values. It restores
        // the old ones at the end of each pass, after both lookups.
        const SavedEnvironment restore;
        apply ("HOME", c.home);
        apply ("XDG_CONFIG_HOME", c.configHome);
        apply ("XDG_DOCUMENTS_DIR", c.documentsDir);

        EXPECT_EQ (vantorel::platform::userAppDataFolder(), expected (c.expectedConfig));
        EXPECT_EQ (vantorel::platform::documentsFolder(), expected (c.expectedDocuments));
    }
}
} // namespace
