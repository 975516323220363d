#include "state/PatchStorage.h"
#include "ui/browser/PatchBrowser.h"
#include "ui/toolkit/Theme.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// A library of a few hundred user sounds in a temporary documents folder (never the user's),
// and a browser over it at the editor's design size.
struct BrowserFixture
{
    BrowserFixture()
    {
        ::setenv ("XDG_DOCUMENTS_DIR", documents.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", documents.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
        documents.createDirectory();
        const auto factory = documents.getChildFile ("Vantorel/Patches/Factory");
        factory.createDirectory();
        factory.getChildFile (".installed").replaceWithText ("1.0.2");

        for (int i = 0; i < 300; ++i)
        {
            vantorel::PatchEntry entry;
            entry.name = "Sound " + juce::String (i);
            entry.shelf = "User";
            entry.folder = "Folder " + juce::String (i % 12);
            entry.category = "Pads";
            entry.author = "Bench";
            entry.tags = { "Wide", i % 3 == 0 ? "Dark" : "Bright" };
            entry.rating = i % 6;
            vantorel::patchstorage::save (entry, "<PARAMS/>");
        }

        vantorel::applyTheme ("dark");
        browser = std::make_unique<vantorel::PatchBrowser>();
        browser->setSize (1012, 640);
        browser->selectRow (3, 0);
    }

    ~BrowserFixture()
    {
        browser.reset();
        documents.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::File documents { juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getNonexistentChildFile ("vantorel-browser-bench", {}) };
    std::unique_ptr<vantorel::PatchBrowser> browser;
};

BrowserFixture& fixture()
{
    static BrowserFixture shared;
    return shared;
}

// The whole browser painted into an image, as a frame of the open library costs.
void BM_BrowserPaint (benchmark::State& state)
{
    auto& browser = *fixture().browser;
    juce::Image image (juce::Image::ARGB, browser.getWidth(), browser.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        browser.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_BrowserPaint)->Unit (benchmark::kMillisecond);

// One keystroke in the search box: the list filtered and sorted again.
void BM_BrowserSearch (benchmark::State& state)
{
    auto& browser = *fixture().browser;
    int i = 0;

    for (auto _ : state)
    {
        browser.searchBox.setText ((i++ % 2) == 0 ? "sound 1" : "dark", juce::dontSendNotification);
        browser.applyFilter();
        benchmark::DoNotOptimize (browser.rows.data());
    }
}
BENCHMARK (BM_BrowserSearch)->Unit (benchmark::kMicrosecond);
} // namespace
