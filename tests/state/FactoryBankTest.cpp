#include "engine/modulation/Graph.h"
#include "state/FactoryInstaller.h"
#include "state/PatchLibraryLoader.h"

#include "PatchLibraryTestSupport.h"
#include "bankgen/BankAudition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

// The factory bank as it is compiled in: its form and distribution, each sound auditioned
// through a real processor (one case per folder, so CTest spreads them), and its installation.

namespace
{
using namespace vantorel;
using namespace vantorel::test;
namespace ps = vantorel::patchstorage;
namespace audition = vantorel::bankaudition;

const std::map<juce::String, int> distribution {
    {"Factory/Bass", 45},           {"Factory/Keys", 34},           {"Factory/Lead", 49},
    {"Factory/Pad", 49},            {"Factory/Pad/Evolving", 1},    {"Factory/Percussion/Hand", 4},
    {"Factory/Percussion/Hat", 8},  {"Factory/Percussion/Kick", 9}, {"Factory/Percussion/Kit", 2},
    {"Factory/Percussion/Metal", 5}, {"Factory/Percussion/Snare", 9}, {"Factory/Percussion/Tom", 2},
    {"Factory/Pluck", 31},          {"Factory/Sequence", 27},       {"Factory/Texture", 30},
};

const juce::StringArray vocabulary {
    "Analog", "Digital", "Dark", "Bright", "Wide", "Mono", "Soft", "Hard", "Evolving", "Short", "Detuned",
    "Clean", "Dirty", "Metallic", "Wooden", "Noisy", "Airy", "Arp", "Big", "Choir", "Deep", "Dry",
    "Expressive", "Lo-Fi", "Long", "Loud", "Pad", "Pattern", "Pluck", "Rhythmic", "Shimmer", "Slow",
    "Stereo", "Vocal", "Warm", "Wavetable"};

std::vector<FactorySound> soundsIn (const juce::String& path)
{
    std::vector<FactorySound> found;
    for (auto& sound : ps::factorySounds())
        if (sound.path == path)
            found.push_back (sound);
    return found;
}

TEST (FactoryBank, HoldsTheDistributionWithUniqueNamesInTheFileForm)
{
    // The table also holds the editor's font faces; the bank is its patch files.
    const auto& table = builtInFactoryResources();
    std::map<juce::String, int> counts;
    juce::StringArray names;
    juce::String author;
    for (int i = 0; i < table.size(); ++i)
    {
        if (! juce::String (table.originalFilename (i)).endsWithIgnoreCase (".vantorelpatch"))
            continue;

        int size = 0;
        const auto* bytes = table.getNamedResource (table.resourceName (i), size);
        ASSERT_NE (bytes, nullptr);
        EXPECT_GE (size, 3780) << table.originalFilename (i);
        EXPECT_LE (size, 39506) << table.originalFilename (i);

        const std::string text (bytes, (size_t)size);
        EXPECT_NE ((unsigned char)text[0], 0xef) << "no byte-order mark";
        EXPECT_TRUE (hasOnlyCrLfLineEnds (text)) << table.originalFilename (i);

        const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes, size));
        ASSERT_NE (xml, nullptr);
        const juce::StringArray order {"version", "name", "path", "category", "author", "description",
                                       "notes", "rating", "favourite", "tags"};
        ASSERT_EQ (xml->getNumAttributes(), order.size());
        for (int a = 0; a < order.size(); ++a)
            EXPECT_EQ (xml->getAttributeName (a), order[a]);

        const auto name = xml->getStringAttribute ("name");
        const auto path = xml->getStringAttribute ("path");
        EXPECT_EQ (name + ".vantorelpatch", juce::String (table.originalFilename (i)));
        EXPECT_EQ (xml->getStringAttribute ("version"), "1");
        EXPECT_EQ (xml->getStringAttribute ("category"), path.fromFirstOccurrenceOf ("/", false, false)
                                                             .upToFirstOccurrenceOf ("/", false, false));
        EXPECT_TRUE (xml->getStringAttribute ("notes").isEmpty());
        EXPECT_EQ (xml->getStringAttribute ("rating"), "0");
        EXPECT_EQ (xml->getStringAttribute ("favourite"), "0");
        if (author.isEmpty())
            author = xml->getStringAttribute ("author");
        EXPECT_EQ (xml->getStringAttribute ("author"), author);
        EXPECT_FALSE (names.contains (name, true)) << name;
        names.add (name);
        ++counts[path];

        const auto tags = ps::parseTagList (xml->getStringAttribute ("tags"));
        EXPECT_GE (tags.size(), 2) << name;
        EXPECT_LE (tags.size(), 5) << name;
        for (const auto& tag : tags)
            EXPECT_TRUE (vocabulary.contains (tag)) << name << ": " << tag;

        const auto* state = xml->getChildByName ("STATE");
        ASSERT_NE (state, nullptr);
        ASSERT_NE (state->getChildByName ("PARAMS"), nullptr);
        EXPECT_EQ (state->getChildByName ("PARAMS")->getStringAttribute ("stateVersion"), "5");
    }

    EXPECT_EQ (names.size(), 305);
    EXPECT_EQ (counts, distribution);
}

// Every sound of one folder, auditioned through the real processor.
class FactoryBankFolder : public testing::TestWithParam<const char*>
{
};

TEST_P (FactoryBankFolder, EverySoundLoadsPlaysCleanlyAndDiffersFromItsNeighbours)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    LogCapture log;
    const juce::String path (GetParam());
    const auto sounds = soundsIn (path);
    ASSERT_EQ ((int)sounds.size(), distribution.at (path));

    const auto category = audition::categoryOf (path);
    // A kit is played on its kick, snare and hat keys, as the generator levelled it.
    static const std::vector<int> oneKey;
    const auto& keys = audition::isKit (path) ? audition::kitKeys() : oneKey;
    const float ceiling = juce::Decibels::decibelsToGain (-12.0f + 12.0f * 0.975f) * 1.001f;
    std::vector<std::vector<float>> profiles;
    int levelled = 0;

    for (const auto& sound : sounds)
    {
        SCOPED_TRACE (sound.name.toStdString());
        auto processor = audition::makeProcessor();
        log.start();
        ASSERT_TRUE (processor->applyPatchXml (audition::stateOfPatchText (sound.text)));
        // A load reports itself and its structured state, and complains about nothing.
        for (const auto& line : juce::StringArray::fromLines (juce::String (log.text())))
            EXPECT_TRUE (line.isEmpty() || line.contains ("patch restored") || line.contains ("structured-state"))
                << line;
        // A load compiles the graph the file carries: it must be the one the sound's routing
        // switches describe, or a source they send to filter 1 goes to a filter that is off.
        Graph routed;
        routed.buildFromLegacyParams (processor->getParameterState());
        EXPECT_EQ (processor->getParameterState().state.getProperty (patchGraphId).toString(), routed.toString());

        // In the generator's order: the phrase straight after the load, then the chord.
        const auto phrase = audition::renderPhrase (*processor, category, keys);
        const auto chord = audition::renderHeldChord (*processor, category, keys);
        for (const auto* take : {&chord, &phrase})
        {
            EXPECT_TRUE (audition::allFinite (take->audio));
            // -54 dBFS: a stuck offset shows far above it, while the brown-noise textures' own
            // slow wander (below the DC blocker's corner) averages out beneath it.
            EXPECT_LT (audition::dcOffset (take->audio), 2.0e-3f);
            EXPECT_LT (audition::peak (take->audio), ceiling);
            EXPECT_GT (audition::loudness (take->audio), -50.0f) << "silent";
        }

        const float loudness = audition::loudness (phrase.audio);
        EXPECT_NEAR (loudness, audition::targetLoudness, audition::loudnessTolerance - audition::levelledTolerance);
        levelled += std::abs (loudness - audition::targetLoudness) <= audition::levelledTolerance ? 1 : 0;
        EXPECT_LT (audition::tailSeconds (phrase), audition::releaseLimitSeconds (category));
        profiles.push_back (audition::melProfile (phrase.audio));
    }

    // More than half of every folder of three or more at the target makes at least 158 of the
    // 305 sounds (the limiter holds back a few short drum kits), so the bank's median lies there
    // as well, and every sound above within the tolerance of that median.
    if (sounds.size() >= 3)
    {
        EXPECT_GT (2 * levelled, (int)sounds.size()) << "too few sounds at the target loudness";
    }

    for (size_t a = 0; a < profiles.size(); ++a)
        for (size_t b = a + 1; b < profiles.size(); ++b)
            EXPECT_GT (audition::melDistance (profiles[a], profiles[b]), audition::minimumMelDistance)
                << sounds[a].name << " and " << sounds[b].name;
}

// A kit answers its kick, snare and hat keys, each piece heard, none drowning the others (the
// kits once put their kicks 18 to 22 dB above the rest, below the key the drums were tried on).
TEST (FactoryBankKits, EveryPieceSoundsOnItsKeyAndTheyLieTogether)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto kits = soundsIn ("Factory/Percussion/Kit");
    ASSERT_FALSE (kits.empty());
    for (const auto& kit : kits)
    {
        SCOPED_TRACE (kit.name.toStdString());
        std::vector<float> pieces;
        for (const int key : audition::kitKeys())
        {
            auto processor = audition::loadFresh (kit.text);
            ASSERT_NE (processor, nullptr);
            pieces.push_back (audition::loudness (audition::renderHit (*processor, key, 110).audio));
            EXPECT_GT (pieces.back(), -50.0f) << "key " << key << " is silent";
        }
        const auto [quietest, loudest] = std::minmax_element (pieces.begin(), pieces.end());
        EXPECT_LE (*loudest - *quietest, audition::maximumKitSpreadDb);
    }
}

INSTANTIATE_TEST_SUITE_P (Folders, FactoryBankFolder,
                          testing::Values ("Factory/Bass", "Factory/Keys", "Factory/Lead", "Factory/Pad",
                                           "Factory/Pad/Evolving", "Factory/Percussion/Hand",
                                           "Factory/Percussion/Hat", "Factory/Percussion/Kick",
                                           "Factory/Percussion/Kit", "Factory/Percussion/Metal",
                                           "Factory/Percussion/Snare", "Factory/Percussion/Tom",
                                           "Factory/Pluck", "Factory/Sequence", "Factory/Texture"),
                          [] (const testing::TestParamInfo<const char*>& testCase) {
                              return juce::String (testCase.param).fromFirstOccurrenceOf ("/", false, false)
                                  .replace ("/", "_").toStdString();
                          });

class FactoryBankInstall : public PatchLibraryTest
{
protected:
    juce::File at (const juce::String& relative) const { return expectedPatchFolder().getChildFile (relative); }
};

TEST_F (FactoryBankInstall, TheRealBankInstallsRetiresAndReinstalls)
{
    auto library = ps::load ({});
    EXPECT_EQ (bytesOf (at ("Factory/.installed")), "1.0.2");
    EXPECT_TRUE (log.contains ("Installed 305 factory sound(s)"));

    int factory = 0;
    for (const auto& sound : library.sounds)
        factory += sound.shelf == "Factory" ? 1 : 0;
    EXPECT_EQ (factory, 305);

    for (const auto& [path, count] : distribution)
        EXPECT_EQ (at (path).findChildFiles (juce::File::findFiles, false, "*.vantorelpatch").size(), count) << path;
    // The default folders that the bank leaves empty.
    for (const auto* empty : {"Factory/Bass/Sub", "Factory/Bass/Reese", "Factory/Bass/Acid"})
        EXPECT_EQ (at (empty).getNumberOfChildFiles (juce::File::findFiles), 0) << empty;

    // A second load finds the marker current.
    log.start();
    library = ps::load ({});
    EXPECT_FALSE (log.contains ("Installed"));

    // A stray file is retired, a deleted sound and an edited one come back.
    const auto granite = at ("Factory/Bass/Granite.vantorelpatch");
    const auto original = bytesOf (granite);
    writeFile (at ("Factory/Bass/Mine.vantorelpatch"), "<VANTORELPATCH/>");
    writeFile (granite, "edited");
    at ("Factory/Texture/Abyss.vantorelpatch").deleteFile();
    log.start();

    EXPECT_EQ (ps::installFactorySounds(), 305);
    EXPECT_FALSE (at ("Factory/Bass/Mine.vantorelpatch").exists());
    EXPECT_TRUE (log.contains ("Removed 1 retired factory sound(s)"));
    EXPECT_EQ (bytesOf (granite), original);
    EXPECT_TRUE (at ("Factory/Texture/Abyss.vantorelpatch").existsAsFile());
}
} // namespace
