#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vantorel
{
// XML parsing for documents that come from outside (host states, patch files, embedded sounds,
// the notes file). JUCE's parser recurses once per nesting level, expands entities declared in
// a DOCTYPE (recursively, and from files when parsing a file), and on broken markup recovers in
// ways that can recurse without bound (markup it reads as elements where a tag went wrong) or
// loop for ever (a processing instruction followed by text inside an element). So it is only
// handed documents that are plainly well-formed, valid UTF-8, free of DOCTYPEs, and nested no
// deeper than this; none of our formats needs more.
constexpr int maximumXmlNesting = 256;

// Files above this size are not read at all (the largest factory sound is about 40 KB).
constexpr juce::int64 maximumXmlFileBytes = 16 * 1024 * 1024;

// Null when the text is not well-formed XML or breaks the limits above.
std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text);

// The file's bytes decoded as juce::String::createStringFromData does (UTF-8, or UTF-16 after
// a byte-order mark), then parsed as above. Null for a missing, oversized or unreadable file.
std::unique_ptr<juce::XmlElement> parseBoundedXmlFile (const juce::File& file);

// True when the text is valid UTF-8 within the size limit and a well-formed document in the
// subset we write: white space, comments and processing instructions before the root element
// and after it (no DOCTYPE); ASCII names; end tags matching their start tags; attributes quoted
// and separated by white space; the five predefined entities and numeric references to valid
// characters; comments and CDATA sections inside elements; nesting within the limit.
bool isWithinXmlLimits (const juce::String& text, int maximumNesting = maximumXmlNesting);

// A number written in an outside document, read as juce::String::getDoubleValue reads it. JUCE
// sums exponent digits in an int, which overflows past nine of them (undefined behaviour, and in
// practice a wrong value: "1e4294967296" reads as 1); every exponent beyond 9999 is read as
// 9999, which gives the same infinity or zero the full exponent would.
double readOutsideNumber (const juce::String& text);
} // namespace vantorel
