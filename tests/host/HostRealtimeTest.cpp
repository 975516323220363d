/*
 * Loads the built VST3 bundle and counts the allocations and deletions made while its processBlock
 * runs, over three sample rates and five block sizes for each scenario. A run first proves that
 * the watch sees the bundle's own code, then warms up the host's event list and opens the editor
 * if asked. For each setting it prepares the plug-in again, resets the counts and plays the blocks
 * on a second thread, while the test's thread serves the message loop. Only processBlock runs
 * under a watch, so preparing, building MIDI and setting parameters are not held against the
 * plug-in.
 */
#include "host/ProcessAllocationWatch.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <thread>

// The built bundle's process call as a strict host checks it: no allocation and no deletion on
// the audio thread, at the usual rates and block sizes, silent, playing, automated, with the
// editor open and with every bus on.
namespace
{
using vantorel::test::ProcessAllocationWatch;

// The plug-in's own parameters come first in the host's list and the wrapper's follow. This bound
// keeps the wrapper's out of byName, so it must change together with the plug-in's parameter
// count.
constexpr int ownParameterCount = 1767;
// addNotes repeats its on and off pattern every 4 blocks, so 24 blocks give six chords and six
// rounds of note-offs per setting.
constexpr int blocksPerSetting = 24;

struct Scenario
{
    // Becomes part of the test's name, so it must be unique and hold nothing but letters, digits
    // and underscores.
    const char* name;
    bool notes;
    bool automation;
    bool editor;
    bool allBuses; // the external input and every output bus on
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Scenario's namespace.
// Without it a failing scenario would be printed as raw bytes.
void PrintTo (const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Owns the loaded plug-in and its editor. The constructor can't report failure and leaves instance
// null instead, so check instance before using anything else. JUCE must be initialised before one
// is made and stay so until it is destroyed.
class HostedRealtime
{
public:
    HostedRealtime()
    {
        format.findAllTypesForFile (types, juce::File (VANTOREL_VST3_BUNDLE).getFullPathName());
        if (types.size() != 1)
            return;
        juce::String error;
        instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        if (instance == nullptr)
            return;
        for (int i = 0; i < ownParameterCount; ++i)
            byName[instance->getParameters()[i]->getName (1024)] = instance->getParameters()[i];
    }

    // The editor refers to its processor, so it has to go before the plug-in is released and
    // destroyed.
    ~HostedRealtime()
    {
        editor.reset();
        if (instance != nullptr)
            instance->releaseResources();
    }

    // Gives null for an unknown id. The lookup builds a juce::String from the id, which may
    // allocate, so call it outside the watched scope.
    juce::AudioProcessorParameter* parameter (const char* id) const
    {
        const auto found = byName.find (id);
        return found != byName.end() ? found->second : nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // The pointers belong to instance and are valid no longer than it is.
    std::map<juce::String, juce::AudioProcessorParameter*> byName;
};

// Chords on and off at moving offsets, with pitch bend and the mod wheel between them.
void addNotes (juce::MidiBuffer& midi, int block, int blockSize)
{
    // 37 shares no factor with the power-of-two block sizes, so the offset moves from block to
    // block: 0, 37, 10 for blocks of 64.
    const int at = (block * 37) % blockSize;
    // Roots run from 48 to 71, so the top chord note is at most 78. The velocity starts at 60 and
    // can't reach 0, which would mean note-off.
    const int root = 48 + (block * 5) % 24;
    if (block % 4 == 0)
        for (int n : { 0, 4, 7 })
            midi.addEvent (juce::MidiMessage::noteOn (1, root + n, (juce::uint8) (60 + block % 60)), at);
    // The note-offs go to multiples of 11, whatever was played. Of the first chord, 48, 52 and 55,
    // only 55 is released and the others stay held, while keys with no note get a note-off too.
    if (block % 4 == 2)
        for (int n = 0; n < 128; n += 11)
            midi.addEvent (juce::MidiMessage::noteOff (1, n), at);
    // Mirrors the chord's offset, so the bend falls at the end of the block when the chord is at
    // its start. The result stays within 0 to blockSize - 1, and the modulo keeps the value within
    // 14 bits.
    midi.addEvent (juce::MidiMessage::pitchWheel (1, (block * 1021) % 16384), blockSize - 1 - at);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, (block * 13) % 128), blockSize / 2);
}

// A spread of what a host automates: tone, level, the wavetable, the filter and effect types, a
// modulator's shape and the unison count.
void automate (const HostedRealtime& host, int block)
{
    const char* ids[] = { "cutoff", "res", "level", "osc1-wave", "filter-type", "fx-slot1", "lfo1-wave", "osc1-unison" };
    int k = 0;
    for (const auto* id : ids)
    {
        auto* p = host.parameter (id);
        // A fatal assertion leaves this function only: the failure is recorded and the caller goes
        // on with its block.
        ASSERT_NE (p, nullptr) << id;
        // Each parameter trails the one before by 0.13, and the whole set moves by 0.37 per block.
        // The wrap keeps values in the normalised range: block 3 gives cutoff 1.11, so 0.11.
        p->setValue (std::fmod (0.37f * (float) block + 0.13f * (float) k++, 1.0f));
    }
}
} // namespace

class HostedRealtimeProcess : public ::testing::TestWithParam<Scenario>
{
};

TEST_P (HostedRealtimeProcess, NeverAllocatesOrFrees)
{
    const auto& scenario = GetParam();
    if (scenario.editor && ! vantorel::test::ensureVirtualDisplay())
        GTEST_SKIP() << "no X display";
    juce::ScopedJuceInitialiser_GUI juceInit;

    // Declared after juceInit so that it is destroyed first, while JUCE is still running.
    HostedRealtime host;
    ASSERT_NE (host.instance, nullptr);
    auto& plugin = *host.instance;
    if (scenario.allBuses)
    {
        // The main output is left as it is. With it, the three further stereo outputs make the 8
        // channels checked below. The layout has to be settled before prepareToPlay.
        auto layout = plugin.getBusesLayout();
        layout.getChannelSet (true, 0) = juce::AudioChannelSet::stereo();
        for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
            layout.getChannelSet (false, bus) = juce::AudioChannelSet::stereo();
        ASSERT_TRUE (plugin.setBusesLayout (layout));
        ASSERT_EQ (plugin.getTotalNumOutputChannels(), 8);
    }

    // The watch must see what the plug-in's own code allocates, or it proves nothing.
    ASSERT_TRUE (ProcessAllocationWatch::watchCodeOf ("Vantorel.so"));
    // Preparing and saving the state are expected to allocate. A count above zero here shows that
    // a later zero means no allocations, not a blind watch.
    plugin.prepareToPlay (48000.0, 512);
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    ASSERT_GT (ProcessAllocationWatch::allocationsFromWatchedCode(), 0);

    // The host's own event list grows to its working size once, before anything is watched.
    {
        juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 512);
        juce::MidiBuffer midi;
        // 64 events are well above what addNotes puts in one block, at most 14, so the list
        // needn't grow again later. Note-offs alone leave no voice sounding.
        for (int n = 0; n < 64; ++n)
            midi.addEvent (juce::MidiMessage::noteOff (1, n), n);
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }

    if (scenario.editor)
    {
        host.editor.reset (plugin.createEditorIfNeeded());
        ASSERT_NE (host.editor, nullptr);
        host.editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        host.editor->setVisible (true);
        // Gives the new window 200 ms of messages, so the work of opening it is mostly done before
        // the counted blocks start.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int blockSize : { 64, 128, 256, 512, 1024 })
        {
            // Each setting releases the plug-in before the new rate and block size are applied.
            // The allocations of preparing again fall before the reset below.
            plugin.releaseResources();
            plugin.setRateAndBufferSizeDetails (rate, blockSize);
            plugin.prepareToPlay (rate, blockSize);
            // processBlock takes input and output in the same buffer, so it needs the larger of
            // the two channel counts.
            juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                             blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);

            // The blocks run on an audio thread of their own, as a host runs them, while this
            // (message) thread serves the editor.
            ProcessAllocationWatch::reset();
            std::atomic<bool> finished { false };
            // The lambda uses the locals of this loop pass by reference, so the thread must be
            // joined before the pass ends.
            std::thread audio ([&]
                               {
                                   for (int block = 0; block < blocksPerSetting; ++block)
                                   {
                                       midi.clear();
                                       if (scenario.notes)
                                           addNotes (midi, block, blockSize);
                                       if (scenario.automation)
                                           automate (host, block);
                                       buffer.clear();
                                       {
                                           // Lives for the one call below. Widening this scope
                                           // would count the test's own work on the MIDI buffer
                                           // and the parameters.
                                           const ProcessAllocationWatch watch;
                                           plugin.processBlock (buffer, midi);
                                       }
                                       // Spreads the 24 blocks over at least 48 ms, so that the
                                       // editor gets to update while audio runs.
                                       if (scenario.editor)
                                           std::this_thread::sleep_for (std::chrono::milliseconds (2));
                                   }
                                   finished = true;
                               });
            // Joining at once would block the message thread and the editor with it, so messages
            // are pumped until the last block is done.
            while (! finished)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            audio.join();

            // Read after the join, when no block can still add to the counts.
            EXPECT_EQ (ProcessAllocationWatch::allocations(), 0)
                << rate << " Hz, " << blockSize << " samples:\n" << ProcessAllocationWatch::describeViolations();
            EXPECT_EQ (ProcessAllocationWatch::deletions(), 0)
                << rate << " Hz, " << blockSize << " samples:\n" << ProcessAllocationWatch::describeViolations();
        }
}

// The flags are notes, automation, editor, allBuses. The first four scenarios each add one thing
// to the one before, so the first to fail points at what brought the allocation in.
INSTANTIATE_TEST_SUITE_P (Scenarios, HostedRealtimeProcess,
                          ::testing::Values (Scenario { "Silent", false, false, false, false },
                                             Scenario { "Notes", true, false, false, false },
                                             Scenario { "NotesAndAutomation", true, true, false, false },
                                             Scenario { "NotesAutomationAndEditor", true, true, true, false },
                                             Scenario { "AllBusesNotesAndAutomation", true, true, false, true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
