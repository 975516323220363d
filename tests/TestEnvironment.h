#pragma once

#include <juce_core/juce_core.h>

namespace vantorel::test
{
// The per-process temporary home folder the test main points HOME and XDG_* at.
juce::File temporaryHome();

// What DISPLAY holds while a test process has no display of its own: a name no server answers,
// so components that look up a display stay headless instead of taking the framework's default
// ":0", which on a shared machine is another process's server (and may go away mid-test).
constexpr const char* noDisplay = ":vantorel-headless";

// Sets or clears an environment variable for this process.
void setEnvironment (const char* name, const char* value);
} // namespace vantorel::test
