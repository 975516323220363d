#pragma once

#include "platform/DiagnosticLog.h"
#include "state/PatchStorage.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vantorel::test
{
// Where the library must live with the test main's environment.
inline juce::File expectedLibraryFolder()
{
    return temporaryHome().getChildFile ("Documents").getChildFile ("Vantorel");
}

inline juce::File expectedPatchFolder()
{
    return expectedLibraryFolder().getChildFile ("Patches");
}

inline juce::File logFile()
{
    return temporaryHome().getChildFile ("config/Vantorel/Logs/vantorel.log");
}

// Opens the diagnostic log (once per process) and reads back what was logged since start().
class LogCapture
{
public:
    LogCapture()
    {
        setEnvironment ("VANTOREL_LOG", "1");
        diag::initialise();
        start();
    }

    void start() { offset = logFile().getSize(); }

    std::string text() const
    {
        juce::MemoryBlock bytes;
        logFile().loadFileAsData (bytes);
        const std::string all (static_cast<const char*> (bytes.getData()), bytes.getSize());
        return all.size() > (size_t)offset ? all.substr ((size_t)offset) : std::string();
    }

    bool contains (const juce::String& line) const
    {
        return text().find (line.toStdString()) != std::string::npos;
    }

    // Lines logged since start(); with a word given, only the lines that hold it, so that a line
    // another thread of the process writes meanwhile (a background install, a late report) does
    // not count against the call under test.
    int lineCount (const std::string& word = {}) const
    {
        const auto all = text();
        int count = 0;

        for (size_t from = 0, at = all.find ("\r\n"); at != std::string::npos; from = at + 2, at = all.find ("\r\n", from))
            if (word.empty() || all.substr (from, at - from).find (word) != std::string::npos)
                ++count;

        return count;
    }

private:
    juce::int64 offset = 0;
};

// Puts HOME and XDG_DOCUMENTS_DIR back as they were when the scope ends, so a case that takes the
// documents folder away does not take it from the tests after it.
class SavedFolderEnvironment
{
public:
    SavedFolderEnvironment()
    {
        for (size_t i = 0; i < 2; ++i)
            if (const char* value = std::getenv (names[i]))
                saved[i] = value;
    }

    ~SavedFolderEnvironment()
    {
        for (size_t i = 0; i < 2; ++i)
            setEnvironment (names[i], saved[i] ? saved[i]->c_str() : nullptr);
    }

private:
    static constexpr const char* names[2] = { "HOME", "XDG_DOCUMENTS_DIR" };
    std::optional<std::string> saved[2];
};

// Every test starts from an empty documents folder with the log open.
class PatchLibraryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        setEnvironment ("XDG_DOCUMENTS_DIR",
                        temporaryHome().getChildFile ("Documents").getFullPathName().toRawUTF8());
        expectedLibraryFolder().deleteRecursively();
        temporaryHome().getChildFile ("Documents").createDirectory();
        log.start();
    }

    void TearDown() override { expectedLibraryFolder().deleteRecursively(); }

    LogCapture log;
};

inline const char* const minimalState =
    "<PARAMS stateVersion=\"5\"><PARAM id=\"level\" value=\"0.25\"/></PARAMS>";

// A patch file written by hand, as another program (or an older version) would leave it.
inline juce::String patchDocument (const juce::String& rootAttributes,
                                   const juce::String& state = minimalState,
                                   const juce::String& rootTag = "VANTORELPATCH")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + rootTag + " " + rootAttributes +
           ">\r\n<STATE>" + state + "</STATE>\r\n</" + rootTag + ">\r\n";
}

inline juce::File writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, nullptr);
    return file;
}

inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

// True when every LF of the text is preceded by CR and no CR stands alone.
inline bool hasOnlyCrLfLineEnds (const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;

        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            return false;
    }

    return true;
}

// Files whose names a temporary-file write would leave behind (anything ending ".tmp").
inline int leftoverTemporaryFiles (const juce::File& folder)
{
    int count = 0;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        if (file.getFileName().endsWith (".tmp") || file.getFileName().contains ("_temp"))
            ++count;

    return count;
}

inline PatchEntry userSound (const juce::String& name, const juce::String& folder = {})
{
    PatchEntry entry;
    entry.name = name;
    entry.shelf = "User";
    entry.folder = folder;
    return entry;
}
} // namespace vantorel::test
