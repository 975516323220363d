/*
 * Builds composed ids and keeps them in one static list, so that plain char pointers to them stay
 * valid. The composing helpers end in internId, except noiseId, which returns a String by value.
 */
#include "ui/editor/InternedIds.h"

#include <memory>
#include <vector>

namespace vantorel
{
namespace
{
// Held by pointer so that texts handed out stay where they are while the list grows.
std::vector<std::unique_ptr<juce::String>>& internedTexts()
{
    static std::vector<std::unique_ptr<juce::String>> texts;
    return texts;
}
} // namespace

const char* internId (const juce::String& text)
{
    auto& texts = internedTexts();
    texts.push_back (std::make_unique<juce::String> (text));
    return texts.back()->toRawUTF8();
}

const char* internSuffixedId (const juce::String& prefix, const char* suffix)
{
    return internId (prefix + suffix);
}

const char* routeOscFilterId (int oscillator, int filter)
{
    return internId ("route-osc" + juce::String (oscillator) + "-f" + juce::String (filter));
}

juce::String noiseId (int n)
{
    return n == 1 ? juce::String ("noise") : "noise" + juce::String (n);
}

// For noise 1 the caller's own pointer comes back uncopied, so firstId must live as long as the
// records. Noise 2 with "-level" gives "noise2-level".
const char* noiseSuffixedId (int n, const char* firstId, const char* suffix)
{
    return n == 1 ? firstId : internSuffixedId (noiseId (n), suffix);
}

const char* filterSuffixedId (int n, const char* suffix)
{
    return internSuffixedId ("filter" + juce::String (n), suffix);
}
} // namespace vantorel
