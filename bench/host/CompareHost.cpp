#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <ctime>
#include <vector>
#include <iostream>

// Renders the comparison patch through JUCE's own plug-in hosting, once in the open peer
// (LV2) and once in the built Vantorel.vst3, and prints each one's real-time factor: audio
// seconds per CPU second of the rendering thread, held notes at 48 kHz in 256-sample blocks.
//
// The two are run in turn for several rounds, and the medians compared, so a change of load
// during the run falls on both.
//
//   vantorel_compare_host [--notes N] [--seconds S] [--rounds R] [--only vantorel|peer] VST3_BUNDLE PEER_STATE

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
const char* const peerUri = "http://zynaddsubfx.sourceforge.net";

double threadSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& id)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, id);
    if (types.isEmpty())
    {
        std::cerr << "no plug-in found at " << id << "\n";
        return {};
    }
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        std::cerr << "cannot load " << id << ": " << error << "\n";
    return instance;
}

// Our plug-in's state as JUCE's VST3 host keeps it: the "IComponent" child of the host's
// document holds the patch document in base64 (then the wrapper's trailer, which the XML
// reader ignores).
struct HostedState
{
    std::unique_ptr<juce::XmlElement> document;
    juce::XmlElement* component = nullptr;
    std::unique_ptr<juce::XmlElement> patch;
};

HostedState readState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock data, patch;
    plugin.getStateInformation (data);
    HostedState state;
    state.document = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int)data.getSize());
    state.component = state.document != nullptr ? state.document->getChildByName ("IComponent") : nullptr;
    if (state.component != nullptr && patch.fromBase64Encoding (state.component->getAllSubText()))
        state.patch = juce::AudioProcessor::getXmlFromBinary (patch.getData(), (int)patch.getSize());
    return state;
}

// The routing is the patch graph kept in the state ("from:to:amount;..."): the route
// parameters alone leave it as it was. Points every oscillator's route into a filter at
// filter 1 and loads the state back, as a patch saved that way holds it. True when the state
// read back routes each oscillator into filter 1 and into neither of the others.
bool routeOscillatorsToFilter1 (juce::AudioPluginInstance& plugin)
{
    auto state = readState (plugin);
    if (state.patch == nullptr || !state.patch->hasAttribute ("patchGraph"))
        return false;

    juce::StringArray routes, pairs;
    for (const auto& route : juce::StringArray::fromTokens (state.patch->getStringAttribute ("patchGraph"), ";", ""))
    {
        auto fields = juce::StringArray::fromTokens (route, ":", "");
        if (fields.size() == 3 && fields[0].startsWith ("osc") && fields[1].startsWith ("flt"))
            fields.set (1, "flt1");
        if (pairs.addIfNotAlreadyThere (fields[0] + ":" + fields[1]))
            routes.add (fields.joinIntoString (":"));
    }
    state.patch->setAttribute ("patchGraph", routes.joinIntoString (";"));
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (*state.patch, data);
    state.component->deleteAllTextElements();
    state.component->addTextElement (data.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*state.document, data);
    plugin.setStateInformation (data.getData(), (int)data.getSize());

    const auto loaded = readState (plugin);
    const auto graph = loaded.patch != nullptr ? loaded.patch->getStringAttribute ("patchGraph") : juce::String();
    for (const juce::String osc : {"osc1", "osc2", "osc3"})
        if (!graph.contains (osc + ":flt1:") || graph.contains (osc + ":flt2:") || graph.contains (osc + ":flt3:"))
            return false;
    return true;
}

// The matching patch of ours: three "Saw Rolloff" oscillators into filter 1, held at full level in
// the sustain, the sub off.
void setVantorelPatch (juce::AudioPluginInstance& plugin)
{
    const std::pair<const char*, float> values[] = {
        {"osc1-on", 1.0f},           {"osc2-on", 1.0f},           {"osc3-on", 1.0f},
        {"osc1-wave", 1.5f / 73.0f}, {"osc2-wave", 1.5f / 73.0f}, {"osc3-wave", 1.5f / 73.0f},
        {"sub-on", 0.0f},            {"cutoff", 0.6f},            {"res", 0.4f},
        {"voice-count", 1.0f}, // "MAX"
        {"route-osc1-f1", 1.0f},     {"route-osc1-f2", 0.0f},     {"route-osc1-f3", 0.0f},
        {"route-osc2-f1", 1.0f},     {"route-osc2-f2", 0.0f},     {"route-osc2-f3", 0.0f},
        {"route-osc3-f1", 1.0f},     {"route-osc3-f2", 0.0f},     {"route-osc3-f3", 0.0f},
        {"osc1-amp-sustain", 1.0f},  {"osc2-amp-sustain", 1.0f},  {"osc3-amp-sustain", 1.0f},
    };
    for (const auto& [id, value] : values)
    {
        bool found = false;
        for (auto* p : plugin.getParameters())
            if (p->getName (1024) == id)
            {
                p->setValueNotifyingHost (value);
                found = true;
                break;
            }
        if (!found)
            std::cerr << "warning: no parameter " << id << "\n";
    }
    if (!routeOscillatorsToFilter1 (plugin))
        std::cerr << "warning: the oscillators are not routed into filter 1 alone\n";
}

// Held notes from the second block on; the first block takes the parameter changes. Returns
// the real-time factor over the timed part (the notes' whole length).
double realTimeFactor (juce::AudioPluginInstance& plugin, int notes, double seconds, float& peak)
{
    const int channels = std::max (2, std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()));
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer none, on;
    for (int k = 0; k < notes; ++k)
        on.addEvent (juce::MidiMessage::noteOn (1, 30 + k % 64, (juce::uint8)100), 0);

    for (int b = 0; b < 8; ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, none);
    }

    const int blocks = (int)(seconds * sampleRate / blockSize);
    peak = 0.0f;
    double cpu = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        const double before = threadSeconds();
        plugin.processBlock (buffer, b == 0 ? on : none);
        cpu += threadSeconds() - before;
        peak = std::max (peak, buffer.getMagnitude (0, blockSize));
    }

    // Let the notes go and ring out, untimed, so the next round starts from silence.
    juce::MidiBuffer off;
    for (int k = 0; k < notes; ++k)
        off.addEvent (juce::MidiMessage::noteOff (1, 30 + k % 64), 0);
    for (int b = 0; b < (int)(4.0 * sampleRate / blockSize); ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, b == 0 ? off : none);
    }
    return (double)blocks * blockSize / sampleRate / std::max (cpu, 1.0e-9);
}

double run (juce::AudioPluginInstance& plugin, int notes, double seconds, const char* name)
{
    plugin.enableAllBuses();
    plugin.setNonRealtime (true); // our wavetables are built inside the first block
    plugin.prepareToPlay (sampleRate, blockSize);
    float peak = 0.0f;
    const double factor = realTimeFactor (plugin, notes, seconds, peak);
    plugin.releaseResources();
    std::cout << name << ": " << juce::String (factor, 2) << "x real time (" << notes << " notes, "
              << seconds << " s, peak " << juce::String (peak, 3) << ")" << std::endl;
    return factor;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    int notes = 60; // the peer's own voice limit
    double seconds = 10.0;
    int rounds = 3;
    juce::String only;
    juce::StringArray paths;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        if (a == "--notes" && i + 1 < argc)
            notes = juce::jlimit (1, 128, juce::String (argv[++i]).getIntValue());
        else if (a == "--seconds" && i + 1 < argc)
            seconds = juce::jmax (0.1, juce::String (argv[++i]).getDoubleValue());
        else if (a == "--rounds" && i + 1 < argc)
            rounds = juce::jlimit (1, 99, juce::String (argv[++i]).getIntValue());
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            paths.add (a);
    }
    if (paths.size() != 2)
    {
        std::cerr << "usage: vantorel_compare_host [--notes N] [--seconds S] [--rounds R] "
                     "[--only vantorel|peer] VST3_BUNDLE PEER_STATE\n";
        return 2;
    }

    std::unique_ptr<juce::AudioPluginInstance> ours, peer;
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    if (only != "peer")
    {
        ours = load (vst3, juce::File (paths[0]).getFullPathName());
        if (ours == nullptr)
            return 1;
        setVantorelPatch (*ours);
    }
    if (only != "vantorel")
    {
        juce::MemoryBlock state;
        if (!juce::File (paths[1]).loadFileAsData (state))
        {
            std::cerr << "cannot read " << paths[1] << "\n";
            return 1;
        }
        peer = load (lv2, peerUri);
        if (peer == nullptr)
            return 1;
        peer->setStateInformation (state.getData(), (int)state.getSize());
    }

    std::vector<double> oursFactors, peerFactors;
    for (int r = 0; r < rounds; ++r)
    {
        if (ours != nullptr)
            oursFactors.push_back (run (*ours, notes, seconds, "Vantorel"));
        if (peer != nullptr)
            peerFactors.push_back (run (*peer, notes, seconds, "ZynAddSubFX"));
    }
    const auto median = [] (std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        std::sort (v.begin(), v.end());
        return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
    };
    const double oursMedian = median (oursFactors), peerMedian = median (peerFactors);
    if (oursMedian > 0.0)
        std::cout << "Vantorel median: " << juce::String (oursMedian, 2) << "x" << std::endl;
    if (peerMedian > 0.0)
        std::cout << "ZynAddSubFX median: " << juce::String (peerMedian, 2) << "x" << std::endl;
    if (oursMedian > 0.0 && peerMedian > 0.0)
        std::cout << "ratio of medians: " << juce::String (oursMedian / peerMedian, 2) << " (goal: at least 3)"
                  << std::endl;
    return 0;
}
