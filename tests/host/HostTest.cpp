/*
 * Loads the built VST3 bundle afresh for each test and checks what a host relies on: the
 * description, the buses and their layouts, the parameter list with its defaults and texts, and
 * the pitch of a played note. SetUp does the loading and ends the test early if it fails, so the
 * test bodies can use instance unchecked. The plug-in arrives unprepared and with default values;
 * the test that renders audio prepares and releases it itself.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// What a VST3 host sees of the built bundle, through JUCE's own VST3 hosting.
namespace
{
// Indices below this count are the plug-in's own parameters, and loops stop here to leave the
// wrapper's out. It must follow any change in the plug-in's parameter count.
constexpr int ownParameterCount = 1767;

struct HostedPlugin : public ::testing::Test
{
    // Declared first so that it is destroyed last: the plug-in and the format have to go while
    // JUCE is still running.
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    void SetUp() override
    {
        const juce::File bundle (VANTOREL_VST3_BUNDLE);
        // A VST3 bundle is a directory. Checking it first makes a missing build fail with its path
        // instead of as "0 types found".
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        format.findAllTypesForFile (types, bundle.getFullPathName());
        ASSERT_EQ (types.size(), 1);

        juce::String error;
        instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    juce::AudioProcessorParameter* own (int index) { return instance->getParameters()[index]; }

    // Walks the list in order and returns the first match, or null if there is none. Callers that
    // use the result directly rely on the name being present.
    juce::AudioProcessorParameter* byName (const juce::String& name)
    {
        for (int i = 0; i < ownParameterCount; ++i)
            if (own (i)->getName (1024) == name)
                return own (i);
        return nullptr;
    }
};
} // namespace

TEST_F (HostedPlugin, IdentityAndBuses)
{
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Vantorel");
    EXPECT_EQ (d.manufacturerName, "Quennick DSP");
    EXPECT_EQ (d.version, "1.0.2");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_TRUE (d.category.contains ("Instrument"));
    EXPECT_TRUE (d.category.contains ("Synth"));

    // One input and four outputs exist, but only the main output starts enabled. The external
    // input and the other outputs wait for the host to switch them on.
    EXPECT_EQ (instance->getBusCount (true), 1);
    EXPECT_EQ (instance->getBusCount (false), 4);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "External Input");
    EXPECT_FALSE (instance->getBus (true, 0)->isEnabled());

    const char* outputs[] = { "Output", "Dry", "Bus A", "Bus B" };
    for (int i = 0; i < 4; ++i)
    {
        auto* bus = instance->getBus (false, i);
        EXPECT_EQ (bus->getName(), outputs[i]);
        EXPECT_EQ (bus->isEnabled(), i == 0) << outputs[i];
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo()) << outputs[i];
    }

    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 4.0);
}

TEST_F (HostedPlugin, BusLayoutRules)
{
    // Each case changes a copy of the current layout, and checkBusesLayoutSupported only asks, so
    // no case affects the next. The main output (index 0) may be mono but not four channels wide.
    auto layout = instance->getBusesLayout();
    layout.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout));

    auto monoBusA = instance->getBusesLayout();
    // Output 2 is "Bus A", which is refused in mono although the main output accepts it.
    monoBusA.getChannelSet (false, 2) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (instance->checkBusesLayoutSupported (monoBusA));

    auto allOn = instance->getBusesLayout();
    for (int i = 1; i < 4; ++i)
        allOn.getChannelSet (false, i) = juce::AudioChannelSet::stereo();
    allOn.getChannelSet (true, 0) = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (instance->checkBusesLayoutSupported (allOn));

    auto quad = instance->getBusesLayout();
    quad.getChannelSet (false, 0) = juce::AudioChannelSet::quadraphonic();
    EXPECT_FALSE (instance->checkBusesLayoutSupported (quad));
}

TEST_F (HostedPlugin, ParametersInOrderWithDefaultsAndTexts)
{
    const auto& params = instance->getParameters();
    // The wrapper's own "Bypass" and MIDI-controller parameters follow ours.
    ASSERT_GT (params.size(), ownParameterCount);
    // Four spot checks pin the order: a parameter inserted before index 94, for instance, moves
    // "note-rate" and "voice-retrigger" away from their places.
    EXPECT_EQ (own (0)->getName (1024), "cutoff");
    EXPECT_EQ (own (1)->getName (1024), "res");
    EXPECT_EQ (own (94)->getName (1024), "note-rate");
    EXPECT_EQ (own (1766)->getName (1024), "voice-retrigger");

    // insert reports false for a name already in the set. Names have to be unique because byName
    // would only ever find the first of two.
    std::set<juce::String> names;
    for (int i = 0; i < ownParameterCount; ++i)
        EXPECT_TRUE (names.insert (own (i)->getName (1024)).second) << i;

    struct Case
    {
        const char* id;
        float defaultValue;
        float value;
        const char* text;
    };
    // The third column is never set on the parameter; it is only the value to turn into text. For
    // "level", 0.52 must read "52.00" while the parameter itself stays at its default of 0.8.
    const Case cases[] = {
        { "cutoff", 1.0f, 0.0f, "20.00 Hz" },       { "level", 0.8f, 0.52f, "52.00" },
        { "semitones", 0.5f, 1.0f, "+64 st" },      { "synth-tempo", 0.357f, 1.0f, "300 BPM" },
        { "osc1-wave", 0.0333f, 0.0f, "Sine Warp" }, { "filter-type", 0.19767442f, 0.0f, "LP" },
        { "fx-slot1", 0.01923077f, 1.0f, "DRIFT" }, { "cc1-number", 0.0f, 0.0f, "Off" },
        { "modenv1-release", 0.3205f, 0.0f, "0 ms" }, { "fx-slot3-delay-time", 0.5f, 1.0f, "10.00 s" },
        { "osc1-pan", 0.5f, 0.5f, "C" },           { "lfo1-wave", 0.0069f, 0.0f, "Sine" },
    };

    for (const auto& c : cases)
    {
        auto* p = byName (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // The defaults in the table are rounded, and the tolerance allows for that.
        EXPECT_NEAR (p->getDefaultValue(), c.defaultValue, 1.0e-4f) << c.id;
        EXPECT_NEAR (p->getValue(), c.defaultValue, 1.0e-4f) << c.id;
        EXPECT_EQ (p->getText (c.value, 1024), c.text) << c.id;
    }

    // Typed text goes back through the plug-in's own readers.
    EXPECT_NEAR (byName ("res")->getValueForText ("52"), 0.52f, 1.0e-4f);
    // Centre is 0.5 and a full side is half the range, so 30 to the left is 0.5 - 0.3 / 2 = 0.35.
    EXPECT_NEAR (byName ("osc1-pan")->getValueForText ("30 L"), 0.35f, 1.0e-4f);
    // 2.5 / 3 is the middle of the last of three equal parts of the range, well away from the
    // edges where rounding could pick a neighbour.
    EXPECT_NEAR (byName ("fx-slot5-reverb-type")->getValueForText ("large"), 2.5f / 3.0f, 1.0e-4f);

    // Switches are the only parameters with steps.
    EXPECT_EQ (byName ("osc1-on")->getNumSteps(), 2);
    // Checks that the first oscillator's switch starts on and the second's off, with values above
    // 0.5 read as on.
    EXPECT_TRUE (byName ("osc1-on")->getDefaultValue() > 0.5f);
    EXPECT_FALSE (byName ("osc2-on")->getDefaultValue() > 0.5f);
}

TEST_F (HostedPlugin, PlaysANoteAtItsPitchAndIsSilentWithout)
{
    instance->setNonRealtime (true); // wavetables are built in the block
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // Nothing sounds before a note.
    buffer.clear();
    buffer.setSample (0, 0, 0.5f); // the plug-in must overwrite what the host left
    instance->processBlock (buffer, midi);
    // Covers both channels and asks for exact zeros, not just a quiet signal.
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);

    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
    std::vector<float> rendered;
    for (int block = 0; block < 94; ++block) // about one second
    {
        buffer.clear();
        instance->processBlock (buffer, midi);
        // The note-on belongs to the first block alone. Left in the buffer it would start the note
        // again in every block.
        midi.clear();
        rendered.insert (rendered.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }

    int first = -1, last = -1, crossings = 0;
    // Skips the first 0.3 s (14400 samples), so the onset doesn't disturb the count.
    for (size_t i = 14400 + 1; i < rendered.size(); ++i)
        if (rendered[i - 1] < 0.0f && rendered[i] >= 0.0f)
        {
            first = first < 0 ? (int) i : first;
            last = (int) i;
            ++crossings;
        }
    // About 309 crossings are expected in the remaining 0.7 s. The check also makes sure that last
    // - first isn't zero in the division below.
    ASSERT_GT (crossings, 10);
    // Crossings are taken at whole samples, so each end may be off by up to one sample. Over a
    // span of some 33000 samples that is far inside the 1 % tolerance.
    EXPECT_NEAR ((crossings - 1) * 48000.0 / (last - first), 440.0, 4.4);
    instance->releaseResources();
}
