/*
 * Turns patches into raw sample files and measures how far two sets of them differ. In capture
 * mode a pool of threads draws patch indices from one shared counter, renders two takes per patch
 * and counts the patches that failed. In compare mode the first folder decides which takes are
 * looked at, and each gets one dB figure that feeds the printed list, the ranking and the verdict.
 * The exit code is 0 for success, 1 for a failed render or a take over the limit, and 2 for
 * unusable arguments or folders.
 */
#include "bankgen/BankAudition.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

// Renders every factory sound the way the bank's audition does and compares two such captures,
// to see how far a change to the engine moves the bank's sound:
//   vantorel_renderdiff capture <dir> [--patches <folder>] [--jobs N]
//   vantorel_renderdiff compare <dirA> <dirB> [--limit dB]
// capture writes <sound>.phrase.f32 and <sound>.chord.f32 (float32 little-endian, left then
// right, each from a fresh processor); compare prints each sound's difference (RMS of the
// difference over the RMS of A, in dB) and the worst five, and exits 1 when one lies above the
// limit (default -100 dB) or a file is missing or of another length.

namespace
{
namespace audition = vantorel::bankaudition;

// Indexed by capture's take counter, so the order must match its choice of renderer: 0 is the
// phrase, 1 the held chord.
const char* const takeNames[] = { "phrase", "chord" };

juce::String soundName (const juce::File& patch)
{
    return patch.getFileNameWithoutExtension();
}

bool writeTake (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    // Channels are written one after the other, not interleaved; readTake returns them as one flat
    // run, which is enough because both sides of a comparison share the layout.
    juce::MemoryOutputStream stream;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            stream.writeFloat (audio.getSample (ch, i));
    return file.replaceWithData (stream.getData(), stream.getDataSize());
}

bool readTake (const juce::File& file, std::vector<float>& samples)
{
    juce::MemoryBlock data;
    // A size that is not a multiple of 4 cannot be whole floats, so a truncated file counts as
    // unreadable.
    if (! file.loadFileAsData (data) || data.getSize() % 4 != 0)
        return false;
    // The stream reads from data without copying it, so data has to outlive it.
    juce::MemoryInputStream stream (data, false);
    samples.resize (data.getSize() / 4);
    for (auto& x : samples)
        x = stream.readFloat();
    return true;
}

int capture (const juce::File& out, const juce::File& patches, int jobs)
{
    // Subfolders are not searched.
    const auto files = patches.findChildFiles (juce::File::findFiles, false, "*.vantorelpatch");
    if (files.isEmpty() || ! out.createDirectory())
    {
        std::cerr << "no patches in " << patches.getFullPathName() << " or no folder " << out.getFullPathName() << std::endl;
        return 2;
    }

    std::atomic<int> next { 0 }, failures { 0 };
    std::mutex printing;
    std::vector<std::thread> workers;
    for (int w = 0; w < jobs; ++w)
        workers.emplace_back ([&] {
            // Each fetch-and-increment hands an index to exactly one worker. With 3 files and 2
            // workers, 0, 1 and 2 are rendered, then 3 and 4 end the two loops.
            for (int i = next++; i < files.size(); i = next++)
            {
                const auto text = files[i].loadFileAsString();
                // Text that does not parse as XML gives an empty path here; whether the sound
                // fails is decided by loadFresh below.
                const auto category = audition::categoryOf (juce::parseXML (text) != nullptr
                                                                ? juce::parseXML (text)->getStringAttribute ("path")
                                                                : juce::String());
                bool ok = true;
                // Stops at the first failed take, so a sound counts as one failure at most; a
                // phrase already written stays on disk when the chord fails.
                for (int t = 0; t < 2 && ok; ++t)
                {
                    auto processor = audition::loadFresh (text);
                    ok = processor != nullptr;
                    if (ok)
                    {
                        const auto take = t == 0 ? audition::renderPhrase (*processor, category)
                                                 : audition::renderHeldChord (*processor, category);
                        ok = writeTake (out.getChildFile (soundName (files[i]) + "." + takeNames[t] + ".f32"), take.audio);
                    }
                }
                if (! ok)
                {
                    ++failures;
                    // Keeps the error lines of different workers from mixing.
                    const std::lock_guard<std::mutex> lock (printing);
                    std::cerr << "could not render " << soundName (files[i]) << std::endl;
                }
            }
        });
    // The workers hold references to this function's locals, so all must end before it returns or
    // reads the final failure count.
    for (auto& w : workers)
        w.join();

    std::cout << files.size() << " sounds captured into " << out.getFullPathName() << std::endl;
    return failures > 0 ? 1 : 0;
}

// RMS of b - a over the RMS of a, in dB; -400 when they are the same, +400 when they cannot be
// compared.
double differenceDb (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 400.0;
    double difference = 0.0, signal = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double d = (double) b[i] - a[i];
        difference += d * d;
        signal += (double) a[i] * a[i];
    }
    // Caught first because the logarithm of zero is minus infinity; two empty takes also end here.
    if (difference == 0.0)
        return -400.0;
    // Both sums cover the same number of samples, so the mean cancels and 10 log10 of the energies
    // equals 20 log10 of the RMS ratio: a = {1, 1} and b = {1.1, 1.1} give 0.02 / 2, about -20 dB.
    // The floor under signal avoids dividing by zero when a is silent.
    return 10.0 * std::log10 (difference / std::max (signal, 1.0e-30));
}

int compare (const juce::File& a, const juce::File& b, double limitDb)
{
    struct Row
    {
        juce::String name;
        double db;
    };
    std::vector<Row> rows;
    auto files = a.findChildFiles (juce::File::findFiles, false, "*.f32");
    // Gives the printed list a stable order, whatever order the file system returns.
    files.sort();
    for (const auto& file : files)
    {
        std::vector<float> x, y;
        const bool read = readTake (file, x) && readTake (b.getChildFile (file.getFileName()), y);
        // Only the last extension goes, so "Kick.phrase.f32" is listed as "Kick.phrase". An
        // unreadable or absent partner gets 400 and so ranks among the worst.
        rows.push_back ({ file.getFileNameWithoutExtension(), read ? differenceDb (x, y) : 400.0 });
        std::cout << rows.back().name << " " << juce::String (rows.back().db, 1) << " dB" << std::endl;
    }
    if (rows.empty())
    {
        std::cerr << "no takes in " << a.getFullPathName() << std::endl;
        return 2;
    }

    std::sort (rows.begin(), rows.end(), [] (const Row& l, const Row& r) { return l.db > r.db; });
    std::cout << "worst:" << std::endl;
    for (size_t i = 0; i < std::min<size_t> (5, rows.size()); ++i)
        std::cout << "  " << rows[i].name << " " << juce::String (rows[i].db, 1) << " dB" << std::endl;

    // A take exactly at the limit passes.
    const auto above = std::count_if (rows.begin(), rows.end(), [limitDb] (const Row& r) { return r.db > limitDb; });
    std::cout << rows.size() << " takes, " << above << " above " << limitDb << " dB" << std::endl;
    return above > 0 ? 1 : 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Has to live until main returns, since the processors are created and rendered while it is in
    // scope.
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // A flag given as the last argument, with no value after it, yields the fallback.
    const auto valueAfter = [&] (const char* flag, const juce::String& fallback) {
        const int i = args.indexOf (flag);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    // getChildFile keeps an absolute path as it is and resolves a relative one against the working
    // directory. A job count that is not a number reads as 0 and is raised to 1.
    if (args.size() >= 2 && args[0] == "capture")
        return capture (cwd.getChildFile (args[1]),
                        cwd.getChildFile (valueAfter ("--patches", VANTOREL_FACTORY_PATCH_DIR)),
                        juce::jlimit (1, 8, valueAfter ("--jobs", "4").getIntValue()));
    if (args.size() >= 3 && args[0] == "compare")
        return compare (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]),
                        valueAfter ("--limit", "-100").getDoubleValue());

    std::cerr << "usage: vantorel_renderdiff capture <dir> [--patches <folder>] [--jobs N]\n"
                 "       vantorel_renderdiff compare <dirA> <dirB> [--limit dB]" << std::endl;
    return 2;
}
