#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace vantorel
{
// The embedded resource table the factory installer reads, shaped like the output of JUCE's
// binary-data generator: parallel lists of resource names and source file names, in
// installation order, and a lookup by resource name.
class FactoryResourceTable
{
public:
    virtual ~FactoryResourceTable() = default;

    virtual int size() const = 0;
    virtual const char* resourceName (int index) const = 0;
    virtual const char* originalFilename (int index) const = 0;

    // The resource's bytes and their count, or null with the count 0 for a null, empty or
    // unknown name.
    virtual const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes) const = 0;
};

// The table compiled into this build (vantorel::resources): the factory sounds and the editor's
// two font faces, each a named resource. The factory installer reads only its patch files; only
// the editor's font code reads the faces.
const FactoryResourceTable& builtInFactoryResources();

// A table made by juce_add_binary_data, seen through the four symbols the generator declares in
// its namespace: namedResourceList, originalFilenames, namedResourceListSize and
// getNamedResource. The generated lookup compares only a hash of the name, so a name that merely
// hashes like a resource's would get that resource's bytes; here the name must also be one of
// the table's own.
class GeneratedResourceTable final : public FactoryResourceTable
{
public:
    using Lookup = const char* (*)(const char* resourceNameUTF8, int& dataSizeInBytes);

    // An empty table, for builds that embed nothing.
    GeneratedResourceTable() noexcept = default;

    // The lists must hold namedResourceListSize entries each; the table is empty when a list or
    // the lookup is null.
    GeneratedResourceTable (const char* const* namedResourceList, const char* const* originalFilenames,
                            int namedResourceListSize, Lookup lookupResource) noexcept;

    int size() const override;
    const char* resourceName (int index) const override;
    const char* originalFilename (int index) const override;
    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes) const override;

private:
    const char* const* names = nullptr;
    const char* const* filenames = nullptr;
    int count = 0;
    Lookup lookup = nullptr;
};

// A table held in memory, for builds and tests that supply the resources themselves.
class FactoryResourceList final : public FactoryResourceTable
{
public:
    // Adds a resource under the generator's identifier for the file name.
    void add (const juce::String& originalFilename, const juce::MemoryBlock& data);
    void add (const juce::String& originalFilename, const juce::String& utf8Text);

    // The generator's identifier for a file name: every character but an ASCII letter or digit
    // becomes "_", and a leading digit gets a "_" in front ("Warm Pad.vantorelpatch" gives
    // "Warm_Pad_vantorelpatch").
    static juce::String resourceNameFor (const juce::String& originalFilename);

    int size() const override;
    const char* resourceName (int index) const override;
    const char* originalFilename (int index) const override;
    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes) const override;

private:
    struct Resource
    {
        std::string name, filename;
        juce::MemoryBlock data;
    };

    std::vector<Resource> resources;
};
} // namespace vantorel
