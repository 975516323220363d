// The fuzzers' seed documents, run as ordinary tests: every file of fuzz/corpus goes through the
// same readers. A file named "accept-..." must be taken, and one named "refuse-..." refused with
// at most one log line; whatever the name, the processor stays silent and keeps working.

#include "processor/SettingsStore.h"
#include "processor/VantorelProcessor.h"
#include "state/BoundedXml.h"
#include "state/FactoryInstaller.h"
#include "state/PatchFile.h"
#include "state/PatternDocument.h"
#include "state/PatternFiles.h"

#include "PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;

std::vector<juce::File> corpusFiles (const char* folder)
{
    // Looks at the files directly in the folder, not in subfolders. A missing folder gives an
    // empty list, which expectBothKinds then reports as a failure.
    const auto found = juce::File (VANTOREL_FUZZ_CORPUS_DIR)
                           .getChildFile (folder)
                           .findChildFiles (juce::File::findFiles, false, "*");
    std::vector<juce::File> files (found.begin(), found.end());
    // The file system promises no order. Sorting makes runs repeatable, which matters where one
    // processor takes all the seeds in turn.
    std::sort (files.begin(), files.end());
    return files;
}

bool isToBeTaken (const juce::File& file)
{
    // A seed with neither prefix takes neither branch in the tests and gets only the checks common
    // to all files.
    return file.getFileName().startsWith ("accept-");
}

bool isToBeRefused (const juce::File& file)
{
    return file.getFileName().startsWith ("refuse-");
}

// Both outcomes are seeded, so neither half of the checks below runs on nothing.
void expectBothKinds (const std::vector<juce::File>& files)
{
    EXPECT_TRUE (std::any_of (files.begin(), files.end(), isToBeTaken));
    EXPECT_TRUE (std::any_of (files.begin(), files.end(), isToBeRefused));
}

juce::MemoryBlock bytesOfFile (const juce::File& file)
{
    // An empty seed gives an empty block, a case the callers have to allow for when they write it
    // out again.
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// The fixture outlives the locals of a test body, so a processor made there is destroyed while
// JUCE is still initialised.
class BrokenDocumentCorpus : public PatchLibraryTest
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInit;
};

TEST_F (BrokenDocumentCorpus, HostStatesAreTakenOrRefusedAndTheProcessorStaysSilent)
{
    const auto files = corpusFiles ("state");
    expectBothKinds (files);

    constexpr int blockSize = 256;
    // One processor takes every seed, so each document lands on whatever the one before it left
    // behind.
    VantorelProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        const auto bytes = bytesOfFile (file);
        // Taken before the load, so that a refusal can be shown to leave the patch exactly as it
        // was.
        const auto before = processor.capturePatchXml();

        log.start();
        processor.setStateInformation (bytes.getData(), (int) bytes.getSize());

        if (isToBeRefused (file))
        {
            // Together with the message check below, this asks for exactly one such line on a
            // refusal: not silence, and not a flood.
            EXPECT_LE (log.lineCount ("setStateInformation"), 1) << name << "\n" << log.text();
            EXPECT_EQ (processor.capturePatchXml(), before) << name;
            EXPECT_TRUE (log.contains ("setStateInformation: failed to parse")
                         || log.contains ("setStateInformation: ignored"))
                << name;
        }
        else if (isToBeTaken (file))
        {
            EXPECT_TRUE (log.contains ("setStateInformation: patch restored")) << name;
        }

        // No notes are playing, so whatever was loaded renders silence (the first block also
        // carries out the load's reset of the note pipeline).
        for (int block = 0; block < 4; ++block)
        {
            // The buffer and the MIDI are emptied before each block, so any sample found
            // afterwards came from the processor. Four blocks of 256 frames cover about 21 ms at
            // 48 kHz.
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                EXPECT_EQ (buffer.getMagnitude (channel, 0, blockSize), 0.0f) << name << ", block " << block;
        }

        // What the processor holds now still saves as a document it takes back.
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto held = processor.capturePatchXml();
        // The log starts again here, or the "patch restored" line of the first load could satisfy
        // the check meant for the second.
        log.start();
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_TRUE (log.contains ("setStateInformation: patch restored")) << name;
        EXPECT_EQ (processor.capturePatchXml(), held) << name;
    }
}

TEST_F (BrokenDocumentCorpus, PatchFilesAreReadOrRefusedWithAtMostOneLine)
{
    const auto files = corpusFiles ("patch");
    expectBothKinds (files);

    // The sound and the path must name the same file: the patch info is read through the path and
    // the state through the sound.
    const auto sound = userSound ("Corpus");
    const auto target = expectedPatchFolder().getChildFile ("User").getChildFile ("Corpus.vantorelpatch");

    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        const auto bytes = bytesOfFile (file);
        target.getParentDirectory().createDirectory();
        // JUCE's replaceWithData deletes the file when given no bytes, so an empty seed is tested
        // as a missing file. The isEmpty() lets that case pass whatever the call returns.
        ASSERT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()) || bytes.isEmpty()) << name;

        // As a file of the user's shelf, and as an embedded factory sound.
        log.start();
        PatchEntry entry;
        const bool infoRead = ps::readPatchInfo (target, entry);
        const auto state = ps::readPatchState (sound);
        FactoryResourceList table;
        table.add (name, bytes);
        const auto factorySounds = ps::factorySounds (table);
        // The limit covers all three readers together. A refused seed must log the factory message
        // checked below, which leaves no line for the two shelf readers.
        EXPECT_LE (log.lineCount(), 1) << name;

        if (isToBeRefused (file))
        {
            EXPECT_FALSE (infoRead) << name;
            EXPECT_TRUE (state.isEmpty()) << name;
            EXPECT_TRUE (factorySounds.empty()) << name;
            EXPECT_TRUE (log.contains ("Baked-in factory sound is not a patch: " + name)) << name;
        }
        else if (isToBeTaken (file))
        {
            EXPECT_TRUE (infoRead) << name;
            // The rating has to lie in 0 to 5 for every accepted seed, whatever its document says.
            EXPECT_GE (entry.rating, 0) << name;
            EXPECT_LE (entry.rating, 5) << name;
            EXPECT_EQ (entry.shelf, "User") << name;

            // The state is text that must parse by itself, with PARAMS as its root element.
            const auto document = parseBoundedXml (state);
            ASSERT_NE (document, nullptr) << name;
            EXPECT_TRUE (document->hasTagName ("PARAMS")) << name;

            // Fatal, because the next lines index the first element.
            ASSERT_EQ (factorySounds.size(), 1u) << name;
            EXPECT_TRUE (factorySounds[0].name.isNotEmpty()) << name;
            EXPECT_TRUE (factorySounds[0].path.isNotEmpty()) << name;
            EXPECT_EQ (log.lineCount(), 0) << name;
        }

        target.deleteFile();
    }
}

TEST_F (BrokenDocumentCorpus, PatternFilesAreAppliedOrRefusedAndTheStoreHoldsASanitisedPattern)
{
    const auto files = corpusFiles ("pattern");
    expectBothKinds (files);

    VantorelProcessor processor;
    auto& store = processor.getSequenceStore();
    const auto target = userPatternFolder().getChildFile (juce::String ("Corpus") + patternFileExtension);
    // An empty File would mean there is no pattern folder. Stopping here keeps the loop from
    // writing to a path made from nothing.
    ASSERT_NE (userPatternFolder(), juce::File());

    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        const auto bytes = bytesOfFile (file);
        ASSERT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()) || bytes.isEmpty()) << name;

        // Each file starts from a known pattern, so a refusal shows as that pattern kept.
        Pattern known;
        // This note has to pass sanitise() unchanged: after a refusal the stored pattern must
        // equal both its sanitised copy and this one.
        known.notes.push_back ({ 2520, 630, 50, 0.5f });
        store.setSequence (known, false);

        const auto document = readPatternFile (target);
        // The document is handed over even if reading failed, so a refusal may come from either
        // step and still shows as false here.
        const bool applied = applyPatternDocument (store, processor.getParameterState(), document);
        const auto stored = store.getSequence();
        // Sanitising a copy and comparing shows whether the store kept anything that sanitise()
        // would still change.
        auto sanitised = stored;
        sanitised.sanitise();
        EXPECT_EQ (stored, sanitised) << name;

        if (isToBeRefused (file))
        {
            EXPECT_FALSE (applied) << name;
            EXPECT_EQ (stored, known) << name;
        }
        else if (isToBeTaken (file))
        {
            EXPECT_TRUE (applied) << name;
            // The stored pattern must be the document's own, with nothing left of the known note.
            EXPECT_EQ (stored, Pattern::fromVar (document.getProperty ("pattern", {}))) << name;
        }

        target.deleteFile();
    }
}

TEST_F (BrokenDocumentCorpus, SettingsFilesAreReadOrReadAsNoSettingsWithoutHanging)
{
    const auto files = corpusFiles ("settings");
    expectBothKinds (files);

    const auto target = settingsFileOptions().getDefaultFile();
    // The folder has to exist before the first seed is written, as no settings may have been saved
    // yet.
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());

    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        const auto bytes = bytesOfFile (file);
        ASSERT_TRUE (target.replaceWithData (bytes.getData(), bytes.getSize()) || bytes.isEmpty()) << name;

        // Made anew from the file, as the first editor of a session makes it.
        const auto settings = acquirePluginSettings();
        // The handle lasts for one pass of the loop. Held longer, it could keep this seed's
        // settings in use when the next file is to be read.
        ASSERT_NE (settings, nullptr) << name;

        if (isToBeRefused (file))
        {
            // A refused file still gives a usable settings object, only with no properties in it.
            EXPECT_EQ (settings->getAllProperties().size(), 0) << name;
        }
        else if (isToBeTaken (file))
        {
            EXPECT_GT (settings->getAllProperties().size(), 0) << name;
        }
    }

    target.deleteFile();
    // Removes a sibling with this suffix as well, so that neither file is left for later tests.
    // deleteFile does nothing if there is none.
    target.getSiblingFile (target.getFileName() + ".unreadable").deleteFile();
}
} // namespace
