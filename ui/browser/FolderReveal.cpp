/*
 * Opens a folder in the desktop's file browser from a background thread, which logs a failed
 * start.
 */
#include "ui/browser/FolderReveal.h"

#include "platform/DiagnosticLog.h"

namespace vantorel
{
juce::StringArray revealCommandFor (const juce::File& folder)
{
    return { "xdg-open", folder.getFullPathName() };
}

void revealFolderInFileBrowser (const juce::File& folder)
{
    const auto command = revealCommandFor (folder);

    juce::Thread::launch ([command]
    {
        juce::ChildProcess process;

        if (! process.start (command, 0))
        {
            diag::log ("Could not start the file browser for " + command[1]);
            return;
        }

        // Waits at most 30 seconds; after that the thread ends even if the command is still
        // running.
        process.waitForProcessToFinish (30000);
    });
}
} // namespace vantorel
