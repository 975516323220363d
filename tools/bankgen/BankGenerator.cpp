#include "BankAudition.h"
#include "BankCosts.h"
#include "BankSelfCheck.h"
#include "SoundRecipe.h"

#include "engine/modulation/Graph.h"
#include "state/ChoiceLists.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

// Writes the factory bank: every recipe applied to a processor from its init patch, captured
// with the processor's own state writer, auditioned, levelled to the bank's loudness, and
// written as a patch file; then the report of the whole bank.
//
//   vantorel_bankgen --out resources/patches --report tools/bankgen/BankReport.md [--only NAME] [--jobs N]
//                  [--write-failing]  (write the bank even when sounds fail the self-check)
//   vantorel_bankgen --dump        (every parameter with its default text and choices)
//   vantorel_bankgen --costs [--from resources/patches] [--only NAME] [--below X] [--speeds]
//                  (what the embedded sounds slower than X times real time spend their time on)

namespace
{
using namespace vantorel;
using namespace vantorel::bankgen;
namespace audition = vantorel::bankaudition;

const char* const author = "Vantorel";

// A sound whose speed reads below this many times the floor is measured again.
constexpr double speedRetakeBelow = 1.25;

struct Measured
{
    SoundDefinition definition;
    juce::String text;
    float loudness = 0, chordLoudness = 0, peak = 0, tail = 0, dc = 0;
    double realtime = 0;
    float makeUpDb = 0;
    std::vector<float> profile;
    audition::SelfCheck check;
};

const juce::StringArray vocabulary {
    "Analog", "Digital", "Dark", "Bright", "Wide", "Mono", "Soft", "Hard", "Evolving", "Short", "Detuned",
    "Clean", "Dirty", "Metallic", "Wooden", "Noisy", "Airy", "Arp", "Big", "Choir", "Deep", "Dry",
    "Expressive", "Lo-Fi", "Long", "Loud", "Pad", "Pattern", "Pluck", "Rhythmic", "Shimmer", "Slow",
    "Stereo", "Vocal", "Warm", "Wavetable"};

bool tagsAreValid (const SoundDefinition& sound)
{
    juce::StringArray seen;
    for (const auto& tag : sound.tags)
    {
        if (! vocabulary.contains (tag) || seen.contains (tag))
        {
            std::cerr << sound.name << ": tag " << tag << " is unknown or repeated" << std::endl;
            return false;
        }
        seen.add (tag);
    }
    if (seen.size() < 2 || seen.size() > 5)
    {
        std::cerr << sound.name << ": " << seen.size() << " tags" << std::endl;
        return false;
    }
    return true;
}

void dumpParameters (VantorelProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;
        std::cout << ranged->getParameterID() << "\t" << ranged->getDefaultValue() << "\t"
                  << ranged->getText (ranged->getDefaultValue(), 32);
        if (const auto* names = choiceNamesFor (ranged->getParameterID()))
        {
            std::cout << "\t[";
            for (const auto& n : *names)
                std::cout << n << "|";
            std::cout << "]";
        }
        std::cout << "\n";
    }
}

// The recipe on the init patch, at the given output level, captured as a patch file.
juce::String buildPatchText (VantorelProcessor& processor, const SoundDefinition& sound, float levelDb)
{
    processor.loadInitPatch();
    SoundRecipe recipe (processor);
    sound.build (recipe);

    // Output level: "level" is a square-law gain (0.8 at the init sound); what it cannot reach
    // comes from the voice gain (0..+24 dB) and then the output trim.
    const float baseLevel = recipe.normalised ("level");
    float level = baseLevel * std::pow (10.0f, levelDb / 40.0f);
    float boostDb = 0.0f;
    if (level > 0.9f)
    {
        boostDb = 40.0f * std::log10 (level / 0.9f);
        level = 0.9f;
    }
    recipe.value ("level", level);
    recipe.value ("voice-gain", juce::jlimit (0.0f, 1.0f, boostDb / 24.0f));
    // Beyond that the output trim (+-24 dB, before the limiter) lifts the quietest sounds.
    recipe.value ("output-trim", juce::jlimit (0.5f, 1.0f, 0.5f + (boostDb - 24.0f) / 48.0f));

    // The state carries the graph as text, and a load compiles that text, not the routing
    // switches: written from the recipe's switches, or the file would keep the init sound's.
    Graph graph;
    graph.buildFromLegacyParams (processor.getParameterState());
    processor.getParameterState().state.setProperty (patchGraphId, graph.toString(), nullptr);
    processor.commitGraph (graph);

    auto& tree = processor.getParameterState().state;
    tree.setProperty ("stateVersion", 5, nullptr);
    if (! tree.getChildWithName ("ENVELOPES").isValid())
        tree.appendChild (juce::ValueTree ("ENVELOPES"), nullptr);

    auto state = juce::parseXML (processor.capturePatchXml());
    if (state == nullptr)
    {
        std::cerr << "could not capture " << sound.name << std::endl;
        std::exit (2);
    }

    juce::XmlElement patch ("VANTORELPATCH");
    patch.setAttribute ("version", "1");
    patch.setAttribute ("name", sound.name);
    patch.setAttribute ("path", sound.path);
    patch.setAttribute ("category", sound.path.fromFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("/", false, false));
    patch.setAttribute ("author", author);
    patch.setAttribute ("description", sound.description);
    patch.setAttribute ("notes", "");
    patch.setAttribute ("rating", "0");
    patch.setAttribute ("favourite", "0");
    patch.setAttribute ("tags", sound.tags.joinIntoString ("|"));
    patch.createNewChildElement ("STATE")->addChildElement (state.release());
    return patch.toString();
}

Measured auditionSound (VantorelProcessor& processor, const SoundDefinition& sound)
{
    const auto category = audition::categoryOf (sound.path);
    static const std::vector<int> oneKey;
    const auto& keys = audition::isKit (sound.path) ? audition::kitKeys() : oneKey;
    Measured m;
    m.definition = sound;

    // Level the phrase to the bank's loudness; the limiter and saturators make the gain law
    // only nearly linear, so a few rounds. Every render starts from a fresh processor that
    // has loaded the file, as the bank's tests do, so nothing of an earlier sound carries over.
    // A take under the loudness gate (-70 LUFS) measures as silence and gives no error to
    // correct by: it is raised by a fixed step until it reads.
    float levelDb = 0.0f;
    for (int round = 0; round < 8; ++round)
    {
        m.text = buildPatchText (processor, sound, levelDb);
        m.loudness = audition::loudness (audition::renderPhrase (*audition::loadFresh (m.text), category, keys).audio);
        const float error = m.loudness < -90.0f ? 30.0f : audition::targetLoudness - m.loudness;
        if (std::abs (error) < 0.25f)
            break;
        levelDb += error;
    }
    m.makeUpDb = levelDb;

    auto fresh = audition::loadFresh (m.text);
    const auto phrase = audition::renderPhrase (*fresh, category, keys);
    const auto chord = audition::renderHeldChord (*fresh, category, keys);
    m.loudness = audition::loudness (phrase.audio);
    m.chordLoudness = audition::loudness (chord.audio);
    m.peak = std::max (audition::peak (phrase.audio), audition::peak (chord.audio));
    m.dc = std::max (audition::dcOffset (phrase.audio), audition::dcOffset (chord.audio));
    m.tail = audition::tailSeconds (phrase);
    m.profile = audition::melProfile (phrase.audio);

    m.check = audition::selfCheck (m.text, sound.name, sound.tags, category, levelDb, keys);
    if (! audition::allFinite (phrase.audio) || ! audition::allFinite (chord.audio))
        m.check.failures.add ("renders non-finite samples");

    return m;
}

juce::String dB (float v) { return juce::String (v, 1); }

juce::String kitKeyText()
{
    juce::StringArray keys;
    for (const int k : audition::kitKeys())
        keys.add (juce::String (k));
    return keys.joinIntoString (", ");
}

// A kit's pieces as struck one by one: kick, snare and hat loudness in LUFS.
juce::String pieces (const audition::SelfCheck& c)
{
    if (c.kitPieces.empty())
        return {};
    juce::StringArray levels;
    for (const auto l : c.kitPieces)
        levels.add (dB (l));
    return " (kick / snare / hat " + levels.joinIntoString (" / ") + " LUFS)";
}

// The self-check's figures of one folder: the phrase's spectrum and stereo image, the make-up
// gain, and what each control changes (level dB / frame-by-frame change dB; velocity adds the
// colour change in dB and the centroid ratio).
juce::String checkTable (const std::vector<const Measured*>& sounds)
{
    juce::String out;
    out << "| sound | mono loss | corr <150 Hz | side/mid | centroid Hz | <200 Hz % | >5 kHz % | loudest band Hz "
           "| make-up dB | below ceiling dB | held drift dB | macros | velocity | wheel | pressure | check |\n"
        << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto* m : sounds)
    {
        const auto& c = m->check;
        juce::StringArray macros;
        juce::String velocity = "-", wheel = "-", pressure = "-";
        for (const auto& f : c.controls)
        {
            if (f.name == "velocity")
                velocity = dB (f.levelDb) + " / " + dB (f.colourDb) + " / x" + juce::String (f.brighter, 2);
            else if (f.name == "mod wheel")
                wheel = dB (f.levelDb) + " / " + dB (f.changeDb);
            else if (f.name == "pressure")
                pressure = dB (f.levelDb) + " / " + dB (f.changeDb);
            else
                macros.add (f.name + " " + dB (f.levelDb) + "/" + dB (f.changeDb));
        }
        out << "| " << m->definition.name << " | " << dB (c.monoLossDb) << " | " << juce::String (c.lowCorrelation, 2)
            << " | " << dB (c.sideToMidDb) << " | " << juce::String ((int)c.shares.centroidHz) << " | "
            << dB (100 * c.shares.below200) << " | " << dB (100 * c.shares.above5k) << " | "
            << juce::String ((int)c.shares.loudestBandHz) << " | " << dB (c.makeUpDb) << " | "
            << dB (c.peakBelowCeilingDb) << " | " << dB (c.heldDriftDb) << " | " << macros.joinIntoString (", ")
            << " | " << velocity << " | " << wheel << " | " << pressure << " | "
            << (c.failures.isEmpty() ? juce::String ("pass") : c.failures.joinIntoString ("; ")) << pieces (c) << " |\n";
    }
    return out;
}

// Per category, the range of every self-check figure.
juce::String checkRanges (const std::vector<Measured>& bank)
{
    struct Range
    {
        float lo = 1.0e9f, hi = -1.0e9f;
        void add (float v) { lo = std::min (lo, v), hi = std::max (hi, v); }
        juce::String text (int places = 1) const { return juce::String (lo, places) + " .. " + juce::String (hi, places); }
    };
    juce::String out;
    out << "## Self-check ranges per category\n\n"
        << "| category | sounds | failing | loudness | mono loss | corr <150 Hz | centroid Hz | make-up dB "
           "| below ceiling dB | weakest macro dB | velocity level dB | velocity colour dB | wheel change dB "
           "| pressure dB |\n"
        << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (int c = 0; c < 8; ++c)
    {
        Range loud, mono, corr, centroid, makeUp, ceiling, macro, vLevel, vColour, wheel, pressure;
        int count = 0, failing = 0;
        for (const auto& m : bank)
        {
            if ((int)audition::categoryOf (m.definition.path) != c)
                continue;
            const auto& k = m.check;
            ++count;
            failing += k.failures.isEmpty() ? 0 : 1;
            loud.add (k.loudness), mono.add (k.monoLossDb), corr.add (k.lowCorrelation);
            centroid.add (k.shares.centroidHz), makeUp.add (k.makeUpDb), ceiling.add (k.peakBelowCeilingDb);
            float weakest = 1.0e9f;
            for (const auto& f : k.controls)
            {
                if (f.name == "velocity")
                    vLevel.add (f.levelDb), vColour.add (f.colourDb);
                else if (f.name == "mod wheel")
                    wheel.add (f.changeDb);
                else if (f.name == "pressure")
                    pressure.add (std::max (std::abs (f.levelDb), f.changeDb));
                else
                    weakest = std::min (weakest, std::max (std::abs (f.levelDb), f.changeDb));
            }
            if (weakest < 1.0e9f)
                macro.add (weakest);
        }
        if (count == 0)
            continue;
        out << "| " << audition::categoryName ((audition::Category)c) << " | " << count << " | " << failing << " | "
            << loud.text() << " | " << mono.text() << " | " << corr.text (2) << " | " << centroid.text (0) << " | "
            << makeUp.text() << " | " << ceiling.text() << " | " << macro.text() << " | " << vLevel.text() << " | "
            << vColour.text() << " | " << (wheel.lo <= wheel.hi ? wheel.text() : juce::String ("-")) << " | "
            << (pressure.lo <= pressure.hi ? pressure.text() : juce::String ("-")) << " |\n";
    }
    return out;
}

void writeReport (const std::vector<Measured>& bank, const juce::File& file)
{
    juce::String out;
    out << "# Factory bank report\n\n"
        << "Written by vantorel_bankgen. Loudness: gated K-weighted loudness of the category's phrase "
        << "(LUFS, target " << dB (audition::targetLoudness) << "); chord: a held four-note chord; peak in dBFS; "
        << "tail: seconds from the last note-off until the level stays 60 dB down; CPU: times faster than "
        << "real time with 8 held voices (the render thread's CPU time, best of three one-second takes, "
        << "each on a freshly struck chord from 20 blocks after its note-ons, one sound at a time after the "
        << "auditions; a sound under " << juce::String ((int)(speedRetakeBelow * audition::speedGoal))
        << "x is measured so up to three times more and keeps its best figure); nearest: the closest sound of the "
        << "same folder by the mel-band profile distance (dB).\n\n"
        << "Each folder's second table is the self-check, from the phrase and from probes (the held chord, a single "
        << "hit for percussion) rendered on fresh processors: mono loss (dB the mid sum lies below the stereo "
        << "loudness; at most 3), correlation of the sides below 150 Hz (at least 0), side/mid energy (dB), spectral "
        << "centroid and energy shares, the make-up gain the leveller added (at most +" << dB (audition::maximumMakeUpDb)
        << " dB), the peak's margin below the limiter's ceiling, the level's largest swing while a pad or texture is "
        << "held; per macro from 0 to 1 the level change / frame-by-frame spectral change in dB (heard at 1 dB of level "
        << "or 1.5 dB of change); velocity 40 to 120 as level / colour change (dB) / centroid ratio; the mod wheel from "
        << "rest to full as level / change, and so pressure from none to full where the sound routes it. The words "
        << "of names and tags are checked against the figures: Dark and "
        << "Bright against the category's centroid bounds and the energy above 5 kHz and 1 kHz, Deep (a quarter "
        << "below 200 Hz), Soft (loudest band below 10 kHz), Vocal and Choir (centroid under 2.5 kHz, a tenth above "
        << "5 kHz at most), Warm, Long and Short (the tail), Stereo and Wide (side within 20 dB of the mid). A kit's "
        << "phrase and probes strike its kick, snare and hat keys (" << kitKeyText() << "); each piece struck alone must "
        << "sound, the loudest at most " << dB (audition::maximumKitSpreadDb) << " dB above the quietest.\n\n";

    std::vector<float> levels;
    for (const auto& m : bank)
        levels.push_back (m.loudness);
    std::sort (levels.begin(), levels.end());
    const float median = levels[levels.size() / 2];
    const auto within = std::count_if (levels.begin(), levels.end(), [median] (float l) {
        return std::abs (l - median) <= audition::loudnessTolerance;
    });
    std::vector<double> speeds;
    for (const auto& m : bank)
        speeds.push_back (m.realtime);
    std::sort (speeds.begin(), speeds.end());
    const auto slow = std::count_if (speeds.begin(), speeds.end(), [] (double x) { return x < audition::speedGoal; });
    const auto failing = std::count_if (bank.begin(), bank.end(), [] (const Measured& m) { return ! m.check.failures.isEmpty(); });
    out << "Self-check: " << (int)(bank.size() - (size_t)failing) << " of " << (int)bank.size() << " sounds pass";
    if (failing > 0)
        out << "; the failing ones name what they miss in the last column of their folder's second table";
    out << ".\n\n";
    int pressing = 0, pressureUnheard = 0;
    for (const auto& m : bank)
        for (const auto& f : m.check.controls)
            if (f.name == "pressure")
                ++pressing, pressureUnheard += audition::audible (f) ? 0 : 1;
    out << "Pressure (reported, not yet required): " << pressureUnheard << " of the " << pressing
        << " sounds that route it are not heard by the controls' measure.\n\n";
    out << "Sounds: " << (int)bank.size() << ". Median loudness: " << dB (median) << " LUFS; "
        << (int)within << " within " << dB (audition::loudnessTolerance) << " dB of it. CPU: median "
        << juce::String ((int)speeds[speeds.size() / 2]) << "x, slowest " << juce::String (speeds.front(), 1) << "x, "
        << (int)slow << " below " << juce::String ((int)audition::speedGoal) << "x.\n\n";

    std::map<juce::String, std::vector<const Measured*>> folders;
    std::vector<juce::String> order;
    for (const auto& m : bank)
    {
        if (folders.find (m.definition.path) == folders.end())
            order.push_back (m.definition.path);
        folders[m.definition.path].push_back (&m);
    }

    float smallest = 1.0e9f;
    for (const auto& path : order)
    {
        const auto& sounds = folders[path];
        out << "## " << path << " (" << (int)sounds.size() << ")\n\n"
            << "| sound | tags | loudness | chord | peak | tail s | CPU x | nearest | distance |\n"
            << "|---|---|---|---|---|---|---|---|---|\n";
        for (const auto* m : sounds)
        {
            const Measured* nearest = nullptr;
            float distance = 1.0e9f;
            for (const auto* other : sounds)
                if (other != m)
                    if (const auto d = audition::melDistance (m->profile, other->profile); d < distance)
                        distance = d, nearest = other;
            if (nearest != nullptr)
                smallest = std::min (smallest, distance);
            out << "| " << m->definition.name << " | " << m->definition.tags.joinIntoString (", ") << " | "
                << dB (m->loudness) << " | " << dB (m->chordLoudness) << " | "
                << dB (juce::Decibels::gainToDecibels (m->peak)) << " | " << juce::String (m->tail, 2) << " | "
                << juce::String ((int)m->realtime) << " | " << (nearest != nullptr ? nearest->definition.name : "-")
                << " | " << (nearest != nullptr ? dB (distance) : "-") << " |\n";
        }
        out << "\n" << checkTable (sounds) << "\n";
    }
    out << "Smallest distance between two sounds of one folder: " << dB (smallest) << " dB.\n\n"
        << checkRanges (bank);
    file.replaceWithText (out, false, false, "\n");
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args.contains ("--dump"))
    {
        dumpParameters (*audition::makeProcessor());
        return 0;
    }

    const auto argAfter = [&] (const char* flag) {
        const int i = args.indexOf (flag);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : juce::String();
    };
    if (args.contains ("--costs"))
        return printCosts (argAfter ("--from"), argAfter ("--only"), argAfter ("--below").isNotEmpty() ? argAfter ("--below").getDoubleValue() : 20.0, 5,
                           ! args.contains ("--speeds"));
    const juce::File outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argAfter ("--out"));
    const auto reportPath = argAfter ("--report");
    const auto only = argAfter ("--only");

    const auto sounds = allFactorySounds();
    juce::StringArray names;
    std::vector<const SoundDefinition*> chosen;
    for (const auto& sound : sounds)
    {
        if (names.contains (sound.name, true))
        {
            std::cerr << "duplicate name " << sound.name << std::endl;
            return 2;
        }
        names.add (sound.name);
        if (! tagsAreValid (sound))
            return 2;
        if (only.isEmpty() || sound.name.startsWith (only) || sound.path.contains (only))
            chosen.push_back (&sound);
    }

    // Sounds are independent: a few workers, each with its own processors (as a host runs
    // several instances at once).
    std::vector<Measured> bank (chosen.size());
    std::atomic<size_t> next { 0 };
    std::mutex printing;
    const int workers = juce::jlimit (1, 8, argAfter ("--jobs").getIntValue() > 0 ? argAfter ("--jobs").getIntValue() : 4);
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back ([&] {
            auto recipeProcessor = audition::makeProcessor();
            for (size_t i = next++; i < chosen.size(); i = next++)
            {
                const auto& sound = *chosen[i];
                bank[i] = auditionSound (*recipeProcessor, sound);
                const auto& m = bank[i];
                const std::lock_guard<std::mutex> lock (printing);
                std::cout << sound.path << "/" << sound.name << ": " << dB (m.loudness) << " LUFS, chord "
                          << dB (m.chordLoudness) << ", peak " << dB (juce::Decibels::gainToDecibels (m.peak))
                          << " dB, tail " << m.tail << " s, make-up " << dB (m.makeUpDb) << " dB, "
                          << (m.check.failures.isEmpty() ? juce::String ("pass") : m.check.failures.joinIntoString ("; "))
                          << std::endl;
            }
        });
    for (auto& t : threads)
        t.join();

    // Render speed once the workers are done, one sound at a time, so that the figures do not
    // include the generator's own load.
    for (auto& m : bank)
        m.realtime = audition::realtimeFactor (*audition::loadFresh (m.text), 8, 1.0, 3);
    // On a shared machine another program's burst can halve a single figure: a sound that reads
    // near the floor is taken again, a few times, and keeps its best figure, as the first was.
    for (auto& m : bank)
        for (int round = 0; round < 3 && m.realtime < speedRetakeBelow * audition::speedGoal; ++round)
            m.realtime = std::max (m.realtime, audition::realtimeFactor (*audition::loadFresh (m.text), 8, 1.0, 3));

    // Two sounds of one folder that sound alike are twins: the later one fails.
    for (size_t a = 0; a < bank.size(); ++a)
        for (size_t b = a + 1; b < bank.size(); ++b)
            if (bank[a].definition.path == bank[b].definition.path)
                if (const auto d = audition::melDistance (bank[a].profile, bank[b].profile); d <= audition::minimumMelDistance)
                    bank[b].check.failures.add ("twin of " + bank[a].definition.name + " (" + dB (d) + " dB apart)");

    int failing = 0;
    for (const auto& m : bank)
        if (! m.check.failures.isEmpty())
        {
            ++failing;
            std::cerr << m.definition.path << "/" << m.definition.name << ": " << m.check.failures.joinIntoString ("; ")
                      << std::endl;
        }
    if (reportPath.isNotEmpty())
        writeReport (bank, juce::File::getCurrentWorkingDirectory().getChildFile (reportPath));
    if (failing > 0)
    {
        // --write-failing writes such a bank all the same (for a review of the recipes in
        // progress); the report names every sound that fails and why.
        std::cerr << failing << " of " << bank.size() << " sounds fail the self-check; "
                  << (args.contains ("--write-failing") ? "written as asked" : "the bank is not written") << std::endl;
        if (! args.contains ("--write-failing"))
            return 1;
    }

    for (const auto& m : bank)
    {
        const auto size = m.text.getNumBytesAsUTF8();
        if (size < 3780 || size > 39506)
            std::cerr << "warning: " << m.definition.name << " is " << (int)size << " bytes" << std::endl;
        if (argAfter ("--out").isNotEmpty())
        {
            outFolder.createDirectory();
            outFolder.getChildFile (juce::File::createLegalFileName (m.definition.name) + ".vantorelpatch")
                .replaceWithText (m.text, false, false, "\r\n");
        }
    }
    std::cout << names.size() << " sounds defined" << std::endl;
    return 0;
}
