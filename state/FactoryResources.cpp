#include "state/FactoryResources.h"

#include <cstring>

#if VANTOREL_HAS_FACTORY_RESOURCES
#include "VantorelResources.h"
#endif

namespace vantorel
{
namespace
{
#if VANTOREL_HAS_FACTORY_RESOURCES
// The generated table: vantorel::resources from juce_add_binary_data.
class GeneratedResourceTable final : public FactoryResourceTable
{
public:
    int size() const override { return resources::namedResourceListSize; }

    const char* resourceName (int index) const override
    {
        return juce::isPositiveAndBelow (index, size()) ? resources::namedResourceList[index] : nullptr;
    }

    const char* originalFilename (int index) const override
    {
        return juce::isPositiveAndBelow (index, size()) ? resources::originalFilenames[index] : nullptr;
    }

    const char* getNamedResource (const char* name, int& dataSizeInBytes) const override
    {
        dataSizeInBytes = 0;

        if (name == nullptr || *name == 0)
            return nullptr;

        return resources::getNamedResource (name, dataSizeInBytes);
    }
};
#else
// This build embeds no factory sounds.
class GeneratedResourceTable final : public FactoryResourceTable
{
public:
    int size() const override { return 0; }
    const char* resourceName (int) const override { return nullptr; }
    const char* originalFilename (int) const override { return nullptr; }

    const char* getNamedResource (const char*, int& dataSizeInBytes) const override
    {
        dataSizeInBytes = 0;
        return nullptr;
    }
};
#endif
} // namespace

const FactoryResourceTable& builtInFactoryResources()
{
    static const GeneratedResourceTable table;
    return table;
}

void FactoryResourceList::add (const juce::String& originalFilename, const juce::MemoryBlock& data)
{
    resources.push_back (
        {resourceNameFor (originalFilename).toStdString(), originalFilename.toStdString(), data});
}

void FactoryResourceList::add (const juce::String& originalFilename, const juce::String& utf8Text)
{
    add (originalFilename, juce::MemoryBlock (utf8Text.toRawUTF8(), utf8Text.getNumBytesAsUTF8()));
}

juce::String FactoryResourceList::resourceNameFor (const juce::String& originalFilename)
{
    juce::String name;

    for (auto c : originalFilename)
        name << (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                     ? c
                     : (juce::juce_wchar)'_');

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
