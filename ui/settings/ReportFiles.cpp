#include "ui/settings/ReportFiles.h"

namespace vantorel::audit
{
namespace
{
juce::File& redirectedFolder()
{
    static juce::File folder;
    return folder;
}
} // namespace

juce::File reportFolder()
{
    if (redirectedFolder() != juce::File())
        return redirectedFolder();
    // On Linux this is the shared object for a plug-in and the program for the standalone.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

void setReportFolder (const juce::File& folder)
{
    redirectedFolder() = folder;
}

bool replaceReportText (const juce::File& file, const juce::String& text)
{
    return file.replaceWithText (text, false, false, "\r\n");
}
} // namespace vantorel::audit
