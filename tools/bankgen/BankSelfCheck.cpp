#include "BankSelfCheck.h"
#include "BankRoutes.h"

#include <algorithm>
#include <cmath>

namespace vantorel::bankaudition
{
namespace
{
// A control is heard when it moves the level by a dB or changes the spectrum frame by frame by
// this much (a level change of 1 dB alone measures 1 dB).
constexpr float audibleLevelDb = 1.0f;
constexpr float audibleChangeDb = 1.5f;

// Where a word of a name or tag puts the sound's centroid, per category: Dark at most the first,
// Bright at least the second (Hz).
struct Colour
{
    float darkAtMost, brightAtLeast;
};

Colour colourBounds (Category c)
{
    switch (c)
    {
        case Category::bass: return {600.0f, 800.0f};
        case Category::keys: return {700.0f, 1000.0f};
        case Category::lead: return {1000.0f, 1400.0f};
        case Category::pad: return {700.0f, 1000.0f};
        case Category::percussion: return {1500.0f, 1200.0f};
        case Category::pluck: return {800.0f, 1100.0f};
        case Category::sequence: return {800.0f, 1100.0f};
        case Category::texture: return {800.0f, 1100.0f};
    }
    return {800.0f, 1100.0f};
}

bool says (const juce::String& name, const juce::StringArray& tags, const char* word)
{
    return tags.contains (word) || name.containsWholeWordIgnoreCase (word);
}

std::unique_ptr<VantorelProcessor> withMacro (const juce::String& patchText, int macro, float value)
{
    auto p = loadFresh (patchText);
    if (p != nullptr && macro >= 0)
        if (auto* parameter = p->getParameterState().getParameter ("macro" + juce::String (macro + 1)))
            parameter->setValueNotifyingHost (value);
    return p;
}

ControlFigures compare (const juce::String& name, const Take& low, const Take& high)
{
    ControlFigures f;
    f.name = name;
    f.levelDb = loudness (high.audio) - loudness (low.audio);
    f.changeDb = frameDistance (low.audio, high.audio);
    f.colourDb = colourDistance (low.audio, high.audio);
    const auto a = spectrumShares (low.audio).centroidHz, b = spectrumShares (high.audio).centroidHz;
    f.brighter = a > 0.0f ? b / a : 1.0f;
    return f;
}


juce::String fig (float v, int places = 1) { return juce::String (v, places); }
} // namespace

bool audible (const ControlFigures& f)
{
    return std::abs (f.levelDb) >= audibleLevelDb || f.changeDb >= audibleChangeDb;
}

SelfCheck selfCheck (const juce::String& patchText, const juce::String& name, const juce::StringArray& tags,
                     Category category, float makeUpDb, const std::vector<int>& keys)
{
    SelfCheck s;
    auto& fails = s.failures;
    const bool percussion = category == Category::percussion;

    auto fresh = loadFresh (patchText);
    if (fresh == nullptr)
    {
        fails.add ("does not load");
        return s;
    }
    const float ceilingDb = fresh->getParameterState().getParameter ("limiter-ceiling")->getValue() * 12.0f - 12.0f;
    const auto phrase = renderPhrase (*fresh, category, keys);

    s.loudness = loudness (phrase.audio);
    s.band = percussion ? 3.5f : 1.5f;
    if (std::abs (s.loudness - targetLoudness) > s.band)
        fails.add ("loudness " + fig (s.loudness) + " LUFS outside " + fig (targetLoudness) + " +-" + fig (s.band));

    s.monoLossDb = monoLoss (phrase.audio);
    s.lowCorrelation = lowCorrelation (phrase.audio);
    s.sideToMidDb = sideToMid (phrase.audio);
    if (s.monoLossDb > 3.0f)
        fails.add ("mono sum loses " + fig (s.monoLossDb) + " dB");
    if (s.lowCorrelation < 0.0f)
        fails.add ("correlation below 150 Hz " + fig (s.lowCorrelation, 2));

    s.makeUpDb = makeUpDb;
    if (makeUpDb > maximumMakeUpDb)
        fails.add ("make-up gain +" + fig (makeUpDb) + " dB");
    s.peakBelowCeilingDb = ceilingDb - juce::Decibels::gainToDecibels (peak (phrase.audio), -100.0f);
    s.nearCeiling = shareNearCeiling (phrase.audio, juce::Decibels::decibelsToGain (ceilingDb), 0.5f);
    if (s.nearCeiling > 0.0005f)
        fails.add ("held at the limiter's ceiling (" + fig (100.0f * s.nearCeiling, 2) + " % of samples)");

    // The words of the name and tags against the spectrum and the tail.
    s.shares = spectrumShares (phrase.audio);
    s.tail = tailSeconds (phrase);
    const auto& sh = s.shares;
    const auto bounds = colourBounds (category);
    if (says (name, tags, "Dark") && (sh.centroidHz > bounds.darkAtMost || sh.above5k > 0.05f))
        fails.add ("Dark, but centroid " + fig (sh.centroidHz, 0) + " Hz, " + fig (100 * sh.above5k) + " % above 5 kHz");
    if (says (name, tags, "Bright") && (sh.centroidHz < bounds.brightAtLeast || sh.above1k < 0.15f))
        fails.add ("Bright, but centroid " + fig (sh.centroidHz, 0) + " Hz, " + fig (100 * sh.above1k) + " % above 1 kHz");
    if (says (name, tags, "Deep") && sh.below200 < 0.25f)
        fails.add ("Deep, but " + fig (100 * sh.below200) + " % below 200 Hz");
    if (says (name, tags, "Soft") && (sh.loudestBandHz >= 10000.0f || sh.above10k > 0.2f))
        fails.add ("Soft, but loudest at " + fig (sh.loudestBandHz, 0) + " Hz, " + fig (100 * sh.above10k) + " % above 10 kHz");
    if ((says (name, tags, "Vocal") || says (name, tags, "Choir")) && (sh.above5k > 0.1f || sh.centroidHz > 2500.0f))
        fails.add ("Vocal, but centroid " + fig (sh.centroidHz, 0) + " Hz, " + fig (100 * sh.above5k) + " % above 5 kHz");
    if (says (name, tags, "Warm") && sh.above5k > 0.12f)
        fails.add ("Warm, but " + fig (100 * sh.above5k) + " % above 5 kHz");
    if (says (name, tags, "Long") && s.tail < 1.5f)
        fails.add ("Long, but its tail is " + fig (s.tail, 2) + " s");
    if (says (name, tags, "Short") && s.tail > (percussion ? 0.6f : 1.0f))
        fails.add ("Short, but its tail is " + fig (s.tail, 2) + " s");
    if ((says (name, tags, "Stereo") || says (name, tags, "Wide")) && s.sideToMidDb < -20.0f)
        fails.add ("Stereo, but its side lies " + fig (-s.sideToMidDb) + " dB below its mid");

    // Every piece of a kit sounds, and none drowns the others.
    if (keys.size() > 1)
    {
        for (const int key : keys)
            s.kitPieces.push_back (loudness (renderHit (*loadFresh (patchText), key, 110).audio));
        const auto [quietest, loudest] = std::minmax_element (s.kitPieces.begin(), s.kitPieces.end());
        for (size_t k = 0; k < keys.size(); ++k)
            if (s.kitPieces[k] < -70.0f)
                fails.add ("the kit's key " + juce::String (keys[k]) + " is silent");
        if (*loudest - *quietest > maximumKitSpreadDb)
            fails.add ("the kit's pieces lie " + fig (*loudest - *quietest) + " dB apart");
    }

    // A sustained sound holds its level while the keys are down.
    if (category == Category::pad || category == Category::texture)
    {
        s.heldDriftDb = heldDrift (phrase.audio, 1.5, phrase.releaseSample / sampleRate);
        if (std::abs (s.heldDriftDb) > 8.0f)
            fails.add ("level moves " + fig (s.heldDriftDb) + " dB while held");
    }

    // A route that cannot move what it reaches is a control that does nothing, even when the
    // control's other routes are heard.
    for (const auto& idle : idleRoutes (*fresh))
        fails.add ("route " + idle);

    // Controls: each macro from 0 to 1, velocity 40 to 120, the mod wheel from rest to full.
    for (int m = 0; m < 8; ++m)
    {
        const auto macroName = fresh->getMacroName (m);
        if (macroName.isEmpty())
            continue;
        const auto low = renderProbe (*withMacro (patchText, m, 0.0f), category, 100, -1, keys);
        const auto high = renderProbe (*withMacro (patchText, m, 1.0f), category, 100, -1, keys);
        s.controls.push_back (compare (macroName, low, high));
        if (! audible (s.controls.back()))
            fails.add ("macro " + macroName + " is not heard");
    }

    const auto soft = renderProbe (*loadFresh (patchText), category, 40, -1, keys);
    const auto hard = renderProbe (*loadFresh (patchText), category, 120, -1, keys);
    s.controls.push_back (compare ("velocity", soft, hard));
    const auto& v = s.controls.back();
    // A step sequence plays its steps' own velocities, whatever the held key's: its figures are
    // reported, not required. Elsewhere harder playing is louder and, but for drums, brighter
    // (a clear change of colour, or the centroid 5 % up) and never darker.
    const bool stepVelocities = category == Category::sequence
                                && fresh->getParameterState().getParameter ("arp-on")->getValue() < 0.5f;
    if (! stepVelocities && v.levelDb < 2.0f)
        fails.add ("velocity moves the level " + fig (v.levelDb) + " dB");
    if (! stepVelocities && ! percussion && ((v.colourDb < 0.75f && v.brighter < 1.05f) || v.brighter < 1.0f))
        fails.add ("velocity leaves the timbre (" + fig (v.colourDb) + " dB, centroid x" + fig (v.brighter, 2) + ")");

    if (! percussion)
    {
        const auto rest = renderProbe (*loadFresh (patchText), category, 100, 0);
        const auto full = renderProbe (*loadFresh (patchText), category, 100, 127);
        s.controls.push_back (compare ("mod wheel", rest, full));
        if (! audible (s.controls.back()))
            fails.add ("the mod wheel is not heard");
    }

    // Pressure, where the sound answers it, from none to full on the held chord: measured and
    // reported, not yet required of the bank.
    if (routesFrom (*fresh, "aftertouch"))
    {
        const auto none = renderProbe (*loadFresh (patchText), category, 100, -1, keys, 0);
        const auto full = renderProbe (*loadFresh (patchText), category, 100, -1, keys, 127);
        s.controls.push_back (compare ("pressure", none, full));
    }
    return s;
}
} // namespace vantorel::bankaudition
