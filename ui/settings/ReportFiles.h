#pragma once

#include <juce_core/juce_core.h>

// Where the developer reports go and how they are written: next to the running module (the
// program file, or the plug-in's module file), each replaced whole through a temporary file, as
// UTF-8 without a byte-order mark and with CR LF line ends. Failures are ignored.

namespace vantorel::audit
{
// The folder of the module that holds this code, unless redirected (tests keep the build tree
// clean this way).
juce::File reportFolder();
void setReportFolder (const juce::File& folder);

// Replaces the file's whole content; false when it could not be written.
bool replaceReportText (const juce::File& file, const juce::String& text);

constexpr const char* gridReportName = "vantorel-grid-report.txt";
constexpr const char* auditReportName = "vantorel-audit-report.txt";
} // namespace vantorel::audit
