#pragma once

#include <juce_core/juce_core.h>

namespace vantorel
{
// Writes a whole file through a hidden temporary file beside it that is then renamed over the
// target, so a reader (or a crash) never sees a half-written file: the target holds either its
// old bytes or all of the new ones. The temporary file's name ends in ".tmp", so a leftover
// from a killed process is never mistaken for a patch or a notes file.
// False when the target's folder does not exist, the target is a folder, or any step fails;
// the target is then unchanged and no temporary file remains.
bool replaceFileWithBytes (const juce::File& target, const void* data, size_t numBytes);

// The text as UTF-8 without a byte-order mark, byte for byte as given.
bool replaceFileWithText (const juce::File& target, const juce::String& text);

// Every line end (CR LF, a lone LF or a lone CR) as CR LF; existing CR LF pairs stay single.
juce::String withCrLfLineEnds (const juce::String& text);
} // namespace vantorel
