/*
 * Plays each patch through a fresh processor and compares the interleaved output with a float file
 * named after the patch. Renderer sets the parameters, builds the wavetables, prepares the
 * processor, seeds the voices and then feeds it a fixed MIDI sequence block by block; that order
 * keeps two renders equal. The test either compares the result through residualDb or, when
 * rewriting, stores it through writeFixture. A last test checks that the patch list itself still
 * covers the effect types and morph kinds.
 */
#include "engine/core/FxCatalogue.h"
#include "engine/voice/FilterModelTable.h"
#include "engine/voice/OscillatorMorphs.h"
#include "engine/voice/VantorelVoice.h"
#include "engine/wavetables/WavetableBank.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// Pins the rendered sound: the processor plays a few patches with real MIDI, together covering
// every rack effect type, every per-note slot type, every oscillator morph kind and several
// filter models, and each render must match its stored reference to -120 dB (residual energy
// over signal energy). Set VANTOREL_WRITE_RENDER_PINS=1 to rewrite the references from the
// current code; the rewrite renders every patch twice and refuses to store an unsteady one.
//
// CONV is left out: its response is built on the message thread and swapped in by a
// background loader, so when it starts sounding depends on thread timing.

namespace
{
using namespace vantorel;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// 16 blocks of 256 make 4096 frames, about 85 ms at 48 kHz. A change to any of these values alters
// the render or its length, so the stored files must then be rewritten.
constexpr int numBlocks = 16;
constexpr int numSamples = blockSize * numBlocks;
// An energy ratio of 1e-12, which means an error about a millionth of the signal's amplitude.
constexpr double limitDb = -120.0;
// Stands for a residual of exactly zero, whose logarithm would be minus infinity. It lies below
// limitDb, so a perfect match passes the normal comparison too.
constexpr double identical = -400.0;

// The first three values double as the index written to a slot's lane parameter. The last is no
// lane there: apply writes series for it and turns the slot's note switch on.
enum Lane
{
    series = 0,
    busA = 1,
    busB = 2,
    perNote = 3 // the slot's per-note switch on
};

struct Slot
{
    int type = fxEmpty;
    int lane = series;
};

struct Patch
{
    const char* name;
    int morphs[3];
    int filterModel;
    Slot slots[numFxSlots];
    // Parameter ids with normalised values. They are set after everything else in apply, so they
    // override what the patch wrote before.
    std::vector<std::pair<const char*, float>> extra;
};

// Gives the normalised middle of one choice's step, so rounding can't tip it into a neighbour:
// index 2 of 3 gives 2.5 / 3, about 0.833.
float choice (int index, int count)
{
    return ((float) index + 0.5f) / (float) count;
}

const std::vector<Patch>& patches()
{
    // A function-local static, so the list exists by the time the test registration below asks for
    // its size. A patch's name is part of its reference file's name, so renaming a patch needs a
    // new file, while reordering the list does not.
    static const std::vector<Patch> list = {
        { "rack-modulation",
          { morphSync, morphBendUp, morphBendDown },
          0,
          { { fxChorus }, { fxFlanger }, { fxPhaser }, { fxExciter }, { fxCrush }, { fxDelay } },
          {} },
        { "rack-colour",
          { morphBendBoth, morphPwm, morphAsymUp },
          5,
          { { fxRuin }, { fxFilter }, { fxRing }, { fxReson }, { fxShift }, { fxReverb } },
          {} },
        { "rack-buses",
          { morphAsymDown, morphFlip, morphMirror },
          10,
          { { fxChorus, busA }, { fxRing, busA }, { fxShift, busB }, { fxPhaser, busB }, { fxReson, series },
            { fxFilter, busB } },
          { { "fx-chain-ab", 1.0f }, { "osc1-fx-send-a", 0.6f }, { "osc2-fx-send-b", 0.6f },
            { "osc3-fx-send-a", 0.4f }, { "fx-send", 0.5f } } },
        { "blocks",
          { morphFormant, morphClip, morphFold },
          15,
          { { fxDrive }, { fxRotary }, { fxSpectral }, { fxPitch }, { fxEq }, { fxStereo } },
          {} },
        { "blocks-buses",
          { morphSaturate, morphCrush, morphFm },
          20,
          { { fxSquash }, { fxDrive, busA }, { fxEq, busB }, { fxDelay, busA }, { fxReverb, busB },
            { fxExciter, busA } },
          { { "osc1-fx-send-a", 0.5f }, { "osc2-fx-send-b", 0.5f }, { "osc3-fx-send-b", 0.3f } } },
        { "note-always",
          { morphAm, morphRing, morphNoise },
          25,
          { { fxString }, { fxDrift }, { fxVowel }, { fxSub }, { fxPunch }, { fxDrive, perNote } },
          {} },
        { "note-switched",
          { morphHarmonics, morphSync, morphPwm },
          30,
          { { fxCrush, perNote }, { fxRuin, perNote }, { fxRing, perNote }, { fxReson, perNote },
            { fxShift, perNote }, { fxDrive, perNote } },
          {} },
        { "note-and-rack",
          { morphFold, morphFm, morphRing },
          40,
          { { fxDrift }, { fxString }, { fxSub }, { fxVowel }, { fxCrush, perNote }, { fxReson } },
          {} },
    };
    return list;
}

// A parameter value from the slot, the type and the index, spread over the range so no two
// slots sound alike; mixes sit at 0.6 and the delay stays short enough to be heard.
float slotValue (int slot, int type, int index)
{
    // The index must be below fxParamCount (type), as the loop in apply ensures.
    const juce::String suffix (fxParamSuffixes[type][index]);
    if (suffix.endsWith ("-mix"))
        return 0.6f;
    if (suffix == "delay-time")
        return 0.08f;
    if (suffix == "delay-sync")
        return 0.0f;
    // The fraction of x keeps the result from 0.15 up to 0.85, away from both ends. Slot 5, type
    // 10, index 2 gives x = 1.11 + 0.55 + 0.5 = 2.16, so the value is 0.15 + 0.7 * 0.16 = 0.262.
    const float x = 0.37f * (float) (index + 1) + 0.11f * (float) slot + 0.05f * (float) type;
    return 0.15f + 0.7f * (x - std::floor (x));
}

struct Renderer
{
    // Declared before the processor so that JUCE is set up first and shut down last.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor = std::make_unique<VantorelProcessor>();

    void set (const juce::String& id, float value)
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        // ASSERT leaves only this function, so an unknown id marks the test as failed while apply
        // goes on with the next parameter.
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (value);
    }

    void apply (const Patch& patch)
    {
        for (int o = 0; o < 3; ++o)
        {
            const juce::String osc = "osc" + juce::String (o + 1);
            set (osc + "-on", 1.0f);
            set (osc + "-level", 0.5f);
            // Puts the three oscillators at 0.4996, 0.5 and 0.5004, slightly apart in pitch.
            set (osc + "-pitch", 0.5f + 0.0004f * (float) (o - 1));
            set (osc + "-wave", choice (2 * o + 1, 73));
            set (osc + "-morph-type", choice (patch.morphs[o], numOscillatorMorphTypes));
            set (osc + "-morph-amount", 0.45f + 0.1f * (float) o);
            set (osc + "-morph-rate", 0.3f);
            set (osc + "-morph-width", 0.4f);
        }
        set ("filter-on", 1.0f);
        set ("filter-type", choice (patch.filterModel, numFilterModels));

        for (int s = 0; s < numFxSlots; ++s)
        {
            const auto& slot = patch.slots[s];
            const juce::String prefix = "fx-slot" + juce::String (s + 1);
            set (prefix, choice (slot.type, numFxTypes));
            // An empty slot has its type written, and its other parameters keep their defaults.
            if (slot.type == fxEmpty)
                continue;
            set (prefix + "-on", 1.0f);
            set (prefix + "-lane", choice (slot.lane == perNote ? series : slot.lane, 3));
            set (prefix + "-note", slot.lane == perNote ? 1.0f : 0.0f);
            // The parameter ids depend on the slot's type as well as its number, so only those of
            // the chosen type are written.
            for (int k = 0; k < fxParamCount (slot.type); ++k)
                set (fxSlotParamId (s, slot.type, k), slotValue (s, slot.type, k));
        }

        for (const auto& [id, value] : patch.extra)
            set (id, value);

        // The tables are built on a background thread; until then an oscillator plays a stand-in.
        for (int o = 0; o < 3; ++o)
            WavetableBank::instance().getOrBuild (processor->getOscWaveIndex (o));
    }

    // Interleaved left, right.
    std::vector<float> render (const Patch& patch)
    {
        // The patch and its wavetables are in place before the processor is prepared, so the first
        // block already plays them.
        apply (patch);
        processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        auto& synth = processor->getSynthesiser();
        // Fixed seeds make random parts of the sound repeat from run to run, and a different seed
        // for each voice keeps the voices from sharing one sequence: voice 0 gets 1000, voice 1
        // gets 8919. This comes after prepareToPlay and before the first block.
        for (int v = 0; v < synth.getNumVoices(); ++v)
            if (auto* voice = dynamic_cast<VantorelVoice*> (synth.getVoice (v)))
                voice->setRandomSeeds (1000 + 7919 * v);

        std::vector<float> out ((size_t) (2 * numSamples));
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < numBlocks; ++b)
        {
            juce::MidiBuffer midi;
            // Most events fall inside a block rather than on its edge, so their sample offsets
            // matter to the result. The last note ends at frame 12 * 256 + 200 = 3272, which
            // leaves 824 frames of release and effect tail.
            if (b == 0)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8) 90), 100);
            }
            if (b == 4)
                midi.addEvent (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 110), 17);
            if (b == 9)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 3);
            if (b == 10)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48), 50);
            if (b == 12)
            {
                midi.addEvent (juce::MidiMessage::noteOff (1, 55), 0);
                midi.addEvent (juce::MidiMessage::noteOff (1, 63), 200);
            }

            // The same buffer serves every block, so the previous output must not be passed in as
            // input.
            buffer.clear();
            processor->processBlock (buffer, midi);
            // Frame i of block b goes to 2 * (b * 256 + i), with the right channel one place
            // later: block 1, frame 0, right is element 513.
            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < 2; ++c)
                    out[(size_t) (2 * (b * blockSize + i) + c)] = buffer.getSample (c, i);
        }
        return out;
    }
};

juce::File fixtureFile (const Patch& patch)
{
    return juce::File (VANTOREL_RENDER_PIN_DIR).getChildFile (juce::String ("render-pin-") + patch.name + ".f32");
}

// Float32 little-endian, interleaved left and right.
std::vector<float> readFixture (const juce::File& file)
{
    juce::MemoryBlock data;
    // An unreadable file or one with a partial sample gives an empty vector. The length check in
    // the test then fails, so a missing reference can't pass as a match.
    if (! file.loadFileAsData (data) || data.getSize() % 4 != 0)
        return {};
    std::vector<float> samples (data.getSize() / 4);
    const auto* bytes = static_cast<const std::uint8_t*> (data.getData());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Building the bits from single bytes gives the same value on any host byte order, and
        // memcpy moves them into the float without breaking aliasing rules.
        const std::uint32_t bits = (std::uint32_t) bytes[4 * i] | ((std::uint32_t) bytes[4 * i + 1] << 8)
                                   | ((std::uint32_t) bytes[4 * i + 2] << 16) | ((std::uint32_t) bytes[4 * i + 3] << 24);
        std::memcpy (&samples[i], &bits, 4);
    }
    return samples;
}

bool writeFixture (const juce::File& file, const std::vector<float>& samples)
{
    juce::MemoryOutputStream stream;
    for (float x : samples)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, 4);
        // Lowest byte first, as readFixture expects: 1.0f has the bits 0x3F800000 and is stored as
        // 00 00 80 3F.
        for (int k = 0; k < 4; ++k)
            stream.writeByte ((char) ((bits >> (8 * k)) & 0xFF));
    }
    // Lets a rewrite work when the fixture folder doesn't exist yet.
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (stream.getData(), stream.getDataSize());
}

double energy (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return sum;
}

// Residual energy over reference energy, in dB.
double residualDb (const std::vector<float>& rendered, const std::vector<float>& reference)
{
    // The loop runs over the reference's length, so rendered must be at least as long. The caller
    // checks the sizes or passes two renders, which have the same fixed length.
    double residual = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        const double d = (double) rendered[i] - reference[i];
        residual += d * d;
    }
    if (residual == 0.0)
        return identical;
    // The floor of 1e-30 avoids a division by zero when the reference is silent.
    return 10.0 * std::log10 (residual / std::max (energy (reference), 1.0e-30));
}

// Unset, empty and exactly "0" mean off; any other text turns rewriting on, even "no".
bool rewriting()
{
    const char* value = std::getenv ("VANTOREL_WRITE_RENDER_PINS");
    return value != nullptr && *value != '\0' && std::strcmp (value, "0") != 0;
}

class RenderPin : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (RenderPin, MatchesTheStoredRender)
{
    const auto& patch = patches()[(size_t) GetParam()];
    // The Renderer is a temporary, so each render starts with a new processor and no leftover
    // voices or effect tails.
    const auto rendered = Renderer().render (patch);

    // A patch that barely sounds would pin nothing.
    const double rms = std::sqrt (energy (rendered) / (double) rendered.size());
    EXPECT_GT (rms, 1.0e-3) << patch.name;
    // This stops the test before the rewrite branch, so NaN or infinity never gets stored as a
    // reference.
    for (float x : rendered)
        ASSERT_TRUE (std::isfinite (x)) << patch.name;

    const auto file = fixtureFile (patch);
    if (rewriting())
    {
        // The second render must match bit for bit, not just within limitDb, and the ASSERT ends
        // the test before the file is touched if it doesn't.
        const auto again = Renderer().render (patch);
        ASSERT_EQ (residualDb (again, rendered), identical) << patch.name << " does not render the same twice";
        ASSERT_TRUE (writeFixture (file, rendered)) << file.getFullPathName();
        return;
    }

    const auto reference = readFixture (file);
    ASSERT_EQ (reference.size(), rendered.size())
        << file.getFullPathName() << " is missing or of another length; VANTOREL_WRITE_RENDER_PINS=1 rewrites it";
    EXPECT_LE (residualDb (rendered, reference), limitDb) << patch.name;
}

INSTANTIATE_TEST_SUITE_P (Patches, RenderPin, ::testing::Range (0, (int) patches().size()),
                          [] (const ::testing::TestParamInfo<int>& testCase)
                          {
                              // GoogleTest doesn't allow hyphens in test names, so "rack-buses"
                              // becomes "rackbuses". The names must stay unique without them.
                              const auto name = juce::String (patches()[(size_t) testCase.param].name).removeCharacters ("-");
                              return name.toStdString();
                          });

// The patches together reach every type, every morph kind and several filter models.
TEST (RenderPinPatches, CoverEveryEffectTypeAndMorphKind)
{
    bool rack[numFxTypes] {}, note[numFxTypes] {}, morph[numOscillatorMorphTypes] {};
    for (const auto& patch : patches())
    {
        // Types from fxString on count as per-note without the switch; a type before it counts
        // only when its lane is perNote. In all other cases the slot counts as a rack effect.
        for (const auto& slot : patch.slots)
            (slot.lane == perNote || slot.type >= fxString ? note : rack)[slot.type] = true;
        for (int m : patch.morphs)
            morph[m] = true;
    }

    for (int type = 1; type < numFxTypes; ++type)
        if (type != fxConv)
        {
            EXPECT_TRUE (type >= fxString ? note[type] : rack[type]) << fxTypes[type].name;
        }
    // These types come before fxString, so the loop above asks for them only in the rack. They
    // must also appear with the per-note switch on.
    for (int type : { fxDrive, fxCrush, fxRuin, fxRing, fxReson, fxShift })
        EXPECT_TRUE (note[type]) << fxTypes[type].name << " per note";
    for (int m = 0; m < numOscillatorMorphTypes; ++m)
        EXPECT_TRUE (morph[m]) << m;
}
