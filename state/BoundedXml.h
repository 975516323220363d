#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vantorel
{
// XML parsing for documents that come from outside (patch files, embedded sounds, the notes
// file). JUCE's parser recurses once per nesting level and expands entities declared in a
// DOCTYPE (recursively, and from files when parsing a file), so a hostile document could
// exhaust the stack or read other files. Documents nested deeper than this, or holding a
// DOCTYPE, are refused before the parser sees them; none of our formats needs either.
constexpr int maximumXmlNesting = 256;

// Files above this size are not read at all (the largest factory sound is about 40 KB).
constexpr juce::int64 maximumXmlFileBytes = 16 * 1024 * 1024;

// Null when the text is not well-formed XML or breaks the limits above.
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text);

// The file's bytes decoded as juce::String::createStringFromData does (UTF-8, or UTF-16 after
// a byte-order mark), then parsed as above. Null for a missing, oversized or unreadable file.
std::unique_ptr<juce::XmlElement> parseBoundedXmlFile (const juce::File& file);

// True when the text's element nesting stays within the limit, it declares no DOCTYPE, and no
// tag, comment or element is left open at its end.
bool isWithinXmlLimits (const juce::String& text, int maximumNesting = maximumXmlNesting);
} // namespace vantorel
