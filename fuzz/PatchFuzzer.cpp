// Feeds each input to the readers of patch files: as a file of the user's shelf (the library's
// metadata reader and the state reader) and as an embedded factory sound.

#include "FuzzEnvironment.h"
#include "state/FactoryInstaller.h"
#include "state/PatchFile.h"
#include "state/PatchPaths.h"

#include <cstdint>
#include <cstdlib>

namespace
{
namespace ps = vantorel::patchstorage;

vantorel::PatchEntry fuzzSound()
{
    vantorel::PatchEntry entry;
    entry.name = "Fuzz";
    entry.shelf = ps::userShelfName;
    return entry;
}

juce::File patchFile;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantorel::fuzz::useTemporaryHome();
    patchFile = ps::fileFor (fuzzSound());

    if (patchFile == juce::File() || ! patchFile.getParentDirectory().createDirectory().wasOk())
        std::abort();

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (! patchFile.replaceWithData (data, size) && size > 0)
        std::abort();

    vantorel::PatchEntry entry;

    if (ps::readPatchInfo (patchFile, entry) && (entry.rating < 0 || entry.rating > 5))
        std::abort();

    ps::readPatchState (fuzzSound());

    vantorel::FactoryResourceList table;
    table.add ("Fuzz.vantorelpatch", juce::MemoryBlock (data, size));
    vantorel::FactorySound sound;

    if (ps::readFactorySound (table, "Fuzz_vantorelpatch", sound) && (sound.name.isEmpty() || sound.path.isEmpty()))
        std::abort();

    return 0;
}
