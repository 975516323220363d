#pragma once

#include <juce_core/juce_core.h>

namespace vantorel::test
{
// The per-process temporary home folder the test main points HOME and XDG_* at.
juce::File temporaryHome();

// Sets or clears an environment variable for this process.
void setEnvironment (const char* name, const char* value);
} // namespace vantorel::test
