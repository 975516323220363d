/*
 * Serves resources by name or index through two tables with matching accessors: one wraps
 * generated arrays and their lookup function, the other holds blocks added at run time. A caller
 * can walk the indices below size() for names and filenames, then pass a name to getNamedResource
 * for the bytes and their size. A failed lookup gives nullptr and size 0. The returned pointers
 * refer to existing storage, so the caller must not free them.
 */
#include "state/FactoryResources.h"

#include <cstring>

#include "VantorelResources.h"

namespace vantorel
{
const FactoryResourceTable& builtInFactoryResources()
{
    static const GeneratedResourceTable table (resources::namedResourceList, resources::originalFilenames,
                                               resources::namedResourceListSize, resources::getNamedResource);
    return table;
}

GeneratedResourceTable::GeneratedResourceTable (const char* const* namedResourceList,
                                                const char* const* originalFilenames,
                                                int namedResourceListSize, Lookup lookupResource) noexcept
{
    // The pointers are taken together or not at all, so names are never stored without a lookup to
    // serve them.
    if (namedResourceList == nullptr || originalFilenames == nullptr || lookupResource == nullptr)
        return;

    names = namedResourceList;
    filenames = originalFilenames;
    // A negative size becomes 0, which puts every index out of range and leaves the search loop
    // empty.
    count = juce::jmax (0, namedResourceListSize);
    lookup = lookupResource;
}

int GeneratedResourceTable::size() const
{
    return count;
}

const char* GeneratedResourceTable::resourceName (int index) const
{
    return juce::isPositiveAndBelow (index, count) ? names[index] : nullptr;
}

const char* GeneratedResourceTable::originalFilename (int index) const
{
    return juce::isPositiveAndBelow (index, count) ? filenames[index] : nullptr;
}

const char* GeneratedResourceTable::getNamedResource (const char* name, int& dataSizeInBytes) const
{
    dataSizeInBytes = 0;

    if (name == nullptr || *name == 0)
        return nullptr;

    // The name must match a listed one before lookup is called, so an unknown name never reaches
    // the generated function.
    for (int i = 0; i < count; ++i)
    {
        if (names[i] != nullptr && std::strcmp (names[i], name) == 0)
        {
            // The size goes into a local first, so a failed lookup leaves the caller's value at 0.
            int size = 0;
            const auto* data = lookup (name, size);

            if (data == nullptr || size < 0)
                return nullptr;

            dataSizeInBytes = size;
            return data;
        }
    }

    return nullptr;
}

void FactoryResourceList::add (const juce::String& originalFilename, const juce::MemoryBlock& data)
{
    // Duplicates are not checked: "a-b.txt" and "a_b.txt" both become "a_b_txt", and
    // getNamedResource returns whichever was added first.
    resources.push_back (
        {resourceNameFor (originalFilename).toStdString(), originalFilename.toStdString(), data});
}

void FactoryResourceList::add (const juce::String& originalFilename, const juce::String& utf8Text)
{
    // The byte count excludes the terminating null, so the stored block is not a C string.
    add (originalFilename, juce::MemoryBlock (utf8Text.toRawUTF8(), utf8Text.getNumBytesAsUTF8()));
}

juce::String FactoryResourceList::resourceNameFor (const juce::String& originalFilename)
{
    juce::String name;

    for (auto c : originalFilename)
        name << (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                     ? c
                     : (juce::juce_wchar)'_');

    // A leading digit gets an underscore in front, as in a C++ identifier: "808 kick.wav" becomes
    // "_808_kick_wav".
    if (juce::CharacterFunctions::isDigit (name[0]))
        name = "_" + name;

    return name;
}

int FactoryResourceList::size() const
{
    return (int)resources.size();
}

const char* FactoryResourceList::resourceName (int index) const
{
    return juce::isPositiveAndBelow (index, size()) ? resources[(size_t)index].name.c_str() : nullptr;
}

const char* FactoryResourceList::originalFilename (int index) const
{
    return juce::isPositiveAndBelow (index, size()) ? resources[(size_t)index].filename.c_str() : nullptr;
}

const char* FactoryResourceList::getNamedResource (const char* name, int& dataSizeInBytes) const
{
    dataSizeInBytes = 0;

    if (name == nullptr || *name == 0)
        return nullptr;

    for (const auto& resource : resources)
    {
        if (std::strcmp (resource.name.c_str(), name) == 0)
        {
            dataSizeInBytes = (int)resource.data.getSize();
            return static_cast<const char*> (resource.data.getData());
        }
    }

    return nullptr;
}
} // namespace vantorel
