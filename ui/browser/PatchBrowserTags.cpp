/*
 * Edits the tags of sounds together with the shared vocabulary in library.tags, and keeps the tag
 * filters in line with renames and resets. Changed sounds are written through writeSoundInfo,
 * while the stored tag list holds just the tags that cannot be recovered from the factory set or
 * from the sounds. Merging duplicates is a series of renames, so it follows the same path through
 * sounds, vocabulary and filters.
 */
#include "ui/browser/PatchBrowser.h"

#include "state/PatchStorage.h"

#include <algorithm>

namespace vantorel
{
namespace
{
const juce::String factoryShelf (patchstorage::factoryShelfName);

bool anySoundWears (const std::vector<PatchEntry>& sounds, const juce::String& tag)
{
    return std::any_of (sounds.begin(), sounds.end(), [&tag] (const PatchEntry& s) { return s.tags.contains (tag); });
}

// Each group of duplicates as (duplicate, the first tag with its key), in vocabulary order.
std::vector<std::pair<juce::String, juce::String>> duplicatePairs (const juce::StringArray& vocabulary)
{
    // Parallel arrays: firsts[i] is the tag that introduced keys[i]. "Lo-Fi", "lofi", "LO FI"
    // yields ("lofi", "Lo-Fi") and ("LO FI", "Lo-Fi").
    juce::StringArray keys, firsts;
    std::vector<std::pair<juce::String, juce::String>> pairs;

    for (const auto& tag : vocabulary)
    {
        const auto key = PatchBrowser::tagKey (tag);
        const auto seen = keys.indexOf (key);

        if (seen >= 0)
        {
            pairs.emplace_back (tag, firsts[seen]);
        }
        else
        {
            keys.add (key);
            firsts.add (tag);
        }
    }

    return pairs;
}
} // namespace

juce::StringArray PatchBrowser::factoryTagList() const
{
    auto tags = patchstorage::defaultLibrary().tags;

    for (const auto& sound : library.sounds)
        if (sound.shelf == factoryShelf)
            for (const auto& tag : sound.factoryTags)
                tags.addIfNotAlreadyThere (tag);

    return tags;
}

void PatchBrowser::saveTagList()
{
    const auto factory = factoryTagList();
    juce::StringArray output;

    // Factory tags and worn tags can be gathered again from the library, so only unworn user tags
    // need storing.
    for (const auto& tag : library.tags)
        if (! factory.contains (tag) && ! anySoundWears (library.sounds, tag))
            output.add (tag);

    patchstorage::saveTagList (output);
}

void PatchBrowser::renameTag (const juce::String& from, const juce::String& to)
{
    if (from.isEmpty() || from == to)
        return;

    for (int i = 0; i < (int) library.sounds.size(); ++i)
    {
        auto& tags = library.sounds[(size_t) i].tags;
        const auto at = tags.indexOf (from);

        if (at < 0)
            continue;

        // An empty target deletes the tag, and a target the sound already wears absorbs it. For
        // {A, B}, renaming A to C gives {C, B}, while renaming A to B gives {B}.
        if (to.isNotEmpty() && ! tags.contains (to))
            tags.set (at, to);
        else
            tags.remove (at);

        writeSoundInfo (i);
    }

    const auto position = library.tags.indexOf (from);

    if (to.isNotEmpty() && ! library.tags.contains (to))
    {
        if (position >= 0)
            library.tags.set (position, to);
    }
    else if (position >= 0)
    {
        library.tags.remove (position);
    }

    if (tagFilters.contains (from))
    {
        // Counts down so that a removal does not shift entries still to be checked.
        for (int i = tagFilters.size(); --i >= 0;)
            if (tagFilters[i] == from)
                tagFilters.remove (i);

        if (to.isNotEmpty())
            tagFilters.addIfNotAlreadyThere (to);
    }

    // Comes after the sounds are updated, because it asks which tags are still worn.
    saveTagList();
    resized();
    applyFilter();
    repaint();
}

void PatchBrowser::addTagsToVocabulary (const juce::StringArray& tags)
{
    for (const auto& tag : tags)
        library.tags.addIfNotAlreadyThere (tag);

    saveTagList();
    resized();
    repaint();
}

void PatchBrowser::addTagsToTargets (const juce::String& text)
{
    const auto tokens = splitTagText (text, "|,");

    if (tokens.isEmpty())
        return;

    for (const auto sound : targetSounds())
    {
        auto& tags = library.sounds[(size_t) sound].tags;
        bool gained = false;

        for (const auto& token : tokens)
        {
            if (! tags.contains (token))
            {
                tags.add (token);
                gained = true;
            }
        }

        // Sounds that already wore all the tokens are not rewritten.
        if (gained)
            writeSoundInfo (sound);
    }

    for (const auto& token : tokens)
        library.tags.addIfNotAlreadyThere (token);

    resized();
    repaint();
}

void PatchBrowser::removeTagFromSound (const juce::String& tag)
{
    if (! juce::isPositiveAndBelow (currentRow, (int) rows.size()))
        return;

    // Acts on the current row alone, even when several sounds are picked. The vocabulary keeps the
    // tag.
    const auto sound = rows[(size_t) currentRow];
    auto& tags = library.sounds[(size_t) sound].tags;

    for (int i = tags.size(); --i >= 0;)
        if (tags[i] == tag)
            tags.remove (i);

    writeSoundInfo (sound);
    applyFilter();
}

void PatchBrowser::resetTagsToFactory()
{
    for (int i = 0; i < (int) library.sounds.size(); ++i)
    {
        auto& sound = library.sounds[(size_t) i];

        // User sounds keep their tags, and factory sounds that already match are not written
        // again.
        if (sound.shelf == factoryShelf && sound.tags != sound.factoryTags)
        {
            sound.tags = sound.factoryTags;
            writeSoundInfo (i);
        }
    }

    // Rebuilt from the defaults plus worn tags. Unworn user tags drop out, which is why the stored
    // list is then emptied.
    library.tags = patchstorage::defaultLibrary().tags;

    for (const auto& sound : library.sounds)
        for (const auto& tag : sound.tags)
            library.tags.addIfNotAlreadyThere (tag);

    patchstorage::saveTagList ({});
    tagFilters.clear();
    resized();
    applyFilter();
    repaint();
}

void PatchBrowser::mergeDuplicateTags()
{
    // The pairs are copies made once before the loop, so renameTag can change library.tags while
    // it runs.
    for (const auto& [duplicate, first] : duplicatePairs (library.tags))
        renameTag (duplicate, first);
}

int PatchBrowser::countDuplicateTags() const
{
    return (int) duplicatePairs (library.tags).size();
}

juce::StringArray PatchBrowser::splitTagText (const juce::String& text, const char* separators)
{
    juce::StringArray tokens;
    tokens.addTokens (text, separators, {});
    // Trimming first turns blank pieces into empty ones, which are then dropped: " a | |b " gives
    // "a" and "b".
    tokens.trim();
    tokens.removeEmptyStrings();
    return tokens;
}

juce::String PatchBrowser::tagKey (const juce::String& tag)
{
    // "Lo-Fi", "lo_fi" and "LO FI" share the key "lofi".
    return tag.toLowerCase().removeCharacters (" \t-_");
}

bool PatchBrowser::canResetTags() const
{
    const auto* sound = selectedSound();
    // The comparison includes order, so the same tags in another order also count as changed.
    return sound != nullptr && sound->shelf == factoryShelf && sound->tags != sound->factoryTags;
}
} // namespace vantorel
