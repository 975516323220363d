// Feeds each input to the reader of the shared settings file: written where the file lives,
// read as a plug-in instance reads it, every value read in each form the program reads, then
// a change saved and read back.

#include "FuzzEnvironment.h"
#include "processor/SettingsStore.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
juce::File settingsFile;

// Held for the whole run, as an open editor holds it; every input is a reload.
std::shared_ptr<juce::PropertiesFile>* held = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantorel::fuzz::useTemporaryHome();
    settingsFile = vantorel::settingsFileOptions().getDefaultFile();

    if (settingsFile == juce::File() || ! settingsFile.getParentDirectory().createDirectory().wasOk())
        std::abort();

    held = new std::shared_ptr<juce::PropertiesFile> (vantorel::acquirePluginSettings());
    std::atexit ([]
                 {
                     delete held;
                     held = nullptr;
                 });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // A reload only adds to what the settings hold, so each input starts from none.
    (*held)->clear();

    if (! settingsFile.replaceWithData (data, size) && size > 0)
        std::abort();

    auto settings = vantorel::acquirePluginSettings();

    if (settings == nullptr || settings != *held)
        std::abort();

    const auto& values = settings->getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        const auto key = values.getAllKeys()[i];
        (void) settings->getValue (key);
        (void) settings->getIntValue (key);
        (void) settings->getDoubleValue (key);
        (void) settings->getBoolValue (key);
    }

    // A change is saved at once, whatever the file held before, and a new reader finds it
    // (a reload keeps what the held file had, so it would prove nothing).
    settings->setValue ("fuzz-check", (int) (size % 1000));
    settings->setNeedsToBeSaved (true); // an unchanged value saves nothing by itself

    if (! settings->saveIfNeeded())
        std::abort();

    const juce::PropertiesFile fresh (vantorel::settingsFileOptions());

    if (fresh.getIntValue ("fuzz-check", -1) != (int) (size % 1000))
        std::abort();

    return 0;
}
