#pragma once

#include "ui/toolkit/ControlSpec.h"

#include <initializer_list>
#include <vector>

// Reading description records in tests: texts that may be null, and the ids and captions of a
// control list as string arrays that compare and print in one line.

namespace vantorel::test
{
inline juce::String text (const char* t)
{
    return t == nullptr ? juce::String ("<null>") : juce::String (t);
}

inline juce::StringArray strings (std::initializer_list<const char*> list)
{
    juce::StringArray result;
    for (auto* s : list)
        result.add (s);
    return result;
}

inline juce::StringArray strings (const std::vector<juce::String>& list)
{
    juce::StringArray result;
    for (const auto& s : list)
        result.add (s);
    return result;
}

// The suffixes, each behind the prefix.
inline juce::StringArray prefixed (const juce::String& prefix, std::initializer_list<const char*> suffixes)
{
    juce::StringArray result;
    for (auto* s : suffixes)
        result.add (prefix + s);
    return result;
}

inline juce::StringArray idsOf (const std::vector<ControlSpec>& list)
{
    juce::StringArray ids;
    for (const auto& c : list)
        ids.add (text (c.parameterId));
    return ids;
}

inline juce::StringArray captionsOf (const std::vector<ControlSpec>& list)
{
    juce::StringArray captions;
    for (const auto& c : list)
        captions.add (text (c.caption));
    return captions;
}
} // namespace vantorel::test
