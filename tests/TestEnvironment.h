#pragma once

#include <juce_core/juce_core.h>

namespace vantorel::test
{
// The per-process temporary home folder the test main points HOME and XDG_* at.
juce::File temporaryHome();

// What the test main puts in DISPLAY when there is none: a name no X server answers to. JUCE
// would otherwise try ":0", which may be another test's private server that goes away mid-test.
inline constexpr const char* noDisplayName = ":-1";

// Sets or clears an environment variable for this process.
void setEnvironment (const char* name, const char* value);
} // namespace vantorel::test
