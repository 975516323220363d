#include "state/TagList.h"

#include "state/FileReplacement.h"
#include "state/PatchPaths.h"

namespace vantorel::patchstorage
{
namespace
{
// The vocabulary file holds a few hundred bytes; anything far larger is not ours.
constexpr juce::int64 maximumTagListBytes = 1024 * 1024;
} // namespace

juce::StringArray parseTagList (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, "|,", {});

    juce::StringArray tags;

    for (const auto& piece : pieces)
    {
        const auto tag = piece.trim();

        if (tag.isNotEmpty() && ! tags.contains (tag, true))
            tags.add (tag);
    }

    return tags;
}

bool saveTagList (const juce::StringArray& tags)
{
    const auto file = tagListFile();

    if (file == juce::File())
        return false;

    // On a first start the library folder may not exist yet.
    if (! file.getParentDirectory().isDirectory() && ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    return replaceFileWithText (file, withCrLfLineEnds (tags.joinIntoString ("\n")));
}

juce::StringArray readTagListFile()
{
    const auto file = tagListFile();

    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > maximumTagListBytes)
        return {};

    return parseTagList (file.loadFileAsString().replaceCharacters ("\r\n", "||"));
}

void mergeTags (juce::StringArray& vocabulary, const juce::StringArray& tags)
{
    for (const auto& tag : tags)
        if (! vocabulary.contains (tag, false))
            vocabulary.add (tag);
}
} // namespace vantorel::patchstorage
