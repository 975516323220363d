#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// JSON from outside the process (pattern files, pattern text inside saved states) goes through
// here instead of straight into juce::JSON::parse. JUCE's parser recurses once per nesting
// level and trusts its number syntax, so a hostile document could exhaust the stack or walk
// into overflowing arithmetic. The text is first checked by a flat, non-recursive scan against
// these limits and a strict JSON grammar; only text that passes is handed to JUCE.

namespace vantorel
{
struct JsonLimits
{
    // A full pattern document in the multi-line layout is about 400 KB.
    std::size_t maxBytes = std::size_t (2) << 20;
    int maxDepth = 32;
    // Scalars, arrays and objects together; a full pattern document has about 16 000.
    int maxValues = 1 << 18;
};

// True when `utf8` (of `numBytes` bytes) holds, after optional white space, one JSON object or
// array within the limits, or nothing but white space. Anything after that first value is not
// examined (JUCE's parser ignores it as well).
bool isWithinJsonLimits (const char* utf8, std::size_t numBytes, const JsonLimits& limits = {});

// The parsed value, or a void var when the text is over a limit or is not JSON.
juce::var parseBoundedJson (const juce::String& text, const JsonLimits& limits = {});

// Reads at most limits.maxBytes + 1 bytes (so a device or endless file cannot hold the reader),
// decodes them like juce::File::loadFileAsString and parses them as above. A void var when
// the file is missing, a folder, too big, unreadable or not JSON.
juce::var readBoundedJsonFile (const juce::File& file, const JsonLimits& limits = {});
} // namespace vantorel
