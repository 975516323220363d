#include "RecipeKit.h"

// Percussion: one-shot drums built from a tuned body (an oscillator with a pitch envelope) and
// a noise layer of the engine's drum noises, each with its own short envelope. Velocity drives
// level and brightness; macros for pitch, decay, tone and snap.

namespace vantorel::bankgen
{
namespace
{
struct Drum
{
    const char* name;
    const char* folder;  // below "Factory/Percussion"
    const char* tags;
    const char* description;
    const char* wave;    // body; null: noise only
    float tune;          // semitones of the body from the played key
    float drop;          // pitch envelope depth 0..1 of the body
    float bodyDecay;     // seconds
    const char* noise;   // null: body only
    float noiseLevel;
    float noiseDecay;    // seconds
    const char* model;
    float cutoff;
    float resonance;
    int flavour;         // 0 dry, 1 drive, 2 room, 3 crush, 4 punch
};

const Drum rows[] = {
    {"Palm Slap", "Hand", "Wooden|Short|Dry", "Open-hand slap on a skin", "Sine Warp", -2, 0.25f, 0.12f, "Brush Sweep", 0.6f, 0.05f, "LP", 5000, 0.1f, 2},
    {"Finger Snap", "Hand", "Short|Dry|Bright", "Dry finger snap", nullptr, 0, 0, 0, "Snare Fizz", 0.9f, 0.12f, "BP", 2500, 0.4f, 0},
    {"Bongo Knock", "Hand", "Wooden|Short|Warm", "Tight bongo knock", "Sine Warp", 7, 0.3f, 0.15f, "Shaker", 0.2f, 0.02f, "LP", 4000, 0.1f, 2},
    {"Clap Stack", "Hand", "Short|Noisy|Big", "Layered handclap in a room", nullptr, 0, 0, 0, "Tambourine", 0.9f, 0.12f, "BP", 1500, 0.3f, 2},
    {"Tight Hat", "Hat", "Short|Metallic|Dry", "Closed hat, tight and crisp", nullptr, 0, 0, 0, "Hi-Hat Closed", 0.9f, 0.1f, "HP", 7000, 0.1f, 0},
    {"Open Sizzle", "Hat", "Metallic|Bright|Noisy", "Open hat with a long sizzle", nullptr, 0, 0, 0, "Hi-Hat Open", 0.9f, 0.5f, "HP", 6000, 0.1f, 0},
    {"Pedal Chick", "Hat", "Short|Metallic|Soft", "Foot-pedal chick", nullptr, 0, 0, 0, "Hi-Hat Pedal", 0.9f, 0.16f, "HP", 4000, 0.1f, 0},
    {"Dusty Hat", "Hat", "Lo-Fi|Short|Noisy", "Crushed vintage hat", nullptr, 0, 0, 0, "Hi-Hat Closed", 0.9f, 0.07f, "HP", 3000, 0.2f, 3},
    {"Metal Tick", "Hat", "Metallic|Short|Digital", "FM tick for fast patterns", "FM Clang", 36, 0.0f, 0.04f, "White", 0.3f, 0.03f, "HP", 8000, 0.2f, 0},
    {"Silver Hat", "Hat", "Bright|Metallic|Shimmer", "Silvery half-open hat", "Metallic Glass", 40, 0.0f, 0.2f, "Hi-Hat Open", 0.7f, 0.25f, "HP", 9000, 0.1f, 0},
    {"Trash Hat", "Hat", "Dirty|Noisy|Short", "Trashy driven hat", nullptr, 0, 0, 0, "Cymbal Wash", 0.9f, 0.12f, "HP", 5000, 0.3f, 1},
    {"Air Hat", "Hat", "Airy|Soft|Short", "Breathy, soft shaker-hat", nullptr, 0, 0, 0, "Shaker", 0.9f, 0.1f, "HP", 3500, 0.0f, 2},
    {"Boom Room", "Kick", "Deep|Big|Hard", "Deep kick in a room", "Sine Warp", -24, 0.8f, 0.5f, nullptr, 0, 0, "LP", 3000, 0.0f, 2},
    {"Punch Kick", "Kick", "Hard|Loud|Short", "Punchy, short kick", "Sine Warp", -24, 0.9f, 0.25f, "White", 0.2f, 0.01f, "LP", 5000, 0.0f, 4},
    {"Sub Kick", "Kick", "Deep|Long|Clean", "Long sub kick with a soft click", "Sine Warp", -30, 0.6f, 0.9f, nullptr, 0, 0, "LP", 800, 0.0f, 0},
    {"Club Kick", "Kick", "Hard|Loud|Big", "Club kick with a driven body", "Sine Warp", -24, 1.0f, 0.35f, "Pink", 0.2f, 0.015f, "LP", 4000, 0.0f, 1},
    {"Tape Kick", "Kick", "Warm|Lo-Fi|Analog", "Warm kick saturated on tape", "Triangle Bright", -24, 0.7f, 0.4f, nullptr, 0, 0, "LP", 2000, 0.1f, 1},
    {"Deep Knock", "Kick", "Deep|Dark|Short", "Dark knocking kick", "Sine Warp", -28, 0.5f, 0.3f, "Brown", 0.3f, 0.02f, "LP", 600, 0.2f, 0},
    {"Dry Kick", "Kick", "Dry|Short|Clean", "Tight dry kick", "Sine Warp", -22, 0.8f, 0.18f, nullptr, 0, 0, "LP", 6000, 0.0f, 0},
    {"Clicky Kick", "Kick", "Bright|Hard|Digital", "Kick with a long click", "Sine Warp", -24, 0.9f, 0.3f, "Blue", 0.9f, 0.09f, "LP", 9000, 0.0f, 4},
    {"Long Boom", "Kick", "Deep|Long|Big", "Booming long kick", "Sine Warp", -26, 0.7f, 1.2f, "Sub Boom", 0.3f, 0.3f, "LP", 1500, 0.0f, 2},
    {"Tiny Kit", "Kit", "Short|Dry|Rhythmic", "Kick, snare and hat on the usual drum keys", "Sine Warp", -5, 0.8f, 0.3f, "Snare Wire", 0.8f, 0.15f, "LP", 8000, 0.0f, 0},
    {"Beat Box", "Kit", "Lo-Fi|Rhythmic|Dirty", "Crushed kick, snare and hat kit", "Sine Warp", -5, 0.9f, 0.25f, "Snare Wire", 0.8f, 0.12f, "LP", 8000, 0.0f, 3},
    {"Anvil", "Metal", "Metallic|Hard|Long", "Struck anvil", "FM Clang", 0, 0.0f, 0.9f, "White", 0.2f, 0.02f, "LP", 9000, 0.1f, 0},
    {"Cowbell Clank", "Metal", "Metallic|Short|Bright", "Two-tone cowbell", "Square Width", 12.5f, 0.0f, 0.25f, nullptr, 0, 0, "BP", 2500, 0.4f, 0},
    {"Gong Hit", "Metal", "Metallic|Long|Big", "Low gong with a long swell", "Tubular Bell", -12, 0.05f, 2.8f, "Gong Low", 0.5f, 2.0f, "LP", 4000, 0.1f, 2},
    {"Pipe Strike", "Metal", "Metallic|Clean|Bright", "Struck metal pipe", "Metallic Glass", 0, 0.0f, 0.7f, nullptr, 0, 0, "LP", 8000, 0.0f, 2},
    {"Bell Tree", "Metal", "Shimmer|Metallic|Bright", "Shimmering bell tree", "Crystal Chime", 12, 0.0f, 1.2f, "Ride Bell", 0.4f, 0.6f, "HP", 1500, 0.0f, 2},
    {"Crack Snare", "Snare", "Hard|Bright|Short", "Cracking snare", "Triangle Bright", -5, 0.3f, 0.1f, "Snare Wire", 0.8f, 0.18f, "LP", 9000, 0.0f, 4},
    {"Brush Snare", "Snare", "Soft|Noisy|Warm", "Brushed jazz snare", nullptr, 0, 0, 0, "Brush Sweep", 0.9f, 0.25f, "LP", 5000, 0.0f, 2},
    {"Rim Shot", "Snare", "Wooden|Short|Hard", "Sharp rim shot", "Square Width", 5, 0.2f, 0.04f, "Snare Fizz", 0.4f, 0.03f, "BP", 1800, 0.4f, 0},
    {"Fat Snare", "Snare", "Big|Loud|Warm", "Fat, roomy snare", "Sine Warp", -7, 0.3f, 0.18f, "Snare Wire", 0.8f, 0.3f, "LP", 6000, 0.0f, 2},
    {"Noise Snare", "Snare", "Noisy|Analog|Short", "Analog white-noise snare", "Triangle Bright", -3, 0.4f, 0.1f, "White", 0.8f, 0.15f, "LP", 7000, 0.0f, 0},
    {"Tight Snare", "Snare", "Short|Dry|Hard", "Tight, dry snare", "Triangle Bright", 0, 0.3f, 0.07f, "Snare Fizz", 0.8f, 0.16f, "HP", 400, 0.0f, 0},
    {"Lo-Fi Snare", "Snare", "Lo-Fi|Dirty|Short", "Bit-crushed snare", "Triangle Bright", -5, 0.3f, 0.1f, "Snare Wire", 0.8f, 0.15f, "LP", 6000, 0.0f, 3},
    {"Gated Snare", "Snare", "Big|Loud|Hard", "Big snare, gated room", "Triangle Bright", -5, 0.3f, 0.15f, "Snare Wire", 0.9f, 0.3f, "LP", 8000, 0.0f, 1},
    {"Piccolo Snare", "Snare", "Bright|Short|Metallic", "High, ringing piccolo snare", "Triangle Bright", 7, 0.2f, 0.12f, "Snare Fizz", 0.7f, 0.18f, "HP", 800, 0.2f, 0},
    {"Floor Thud", "Tom", "Deep|Warm|Wooden", "Deep floor tom", "Sine Warp", -17, 0.4f, 0.5f, "Floor Tom", 0.4f, 0.2f, "LP", 3000, 0.0f, 2},
    {"Rack Tom", "Tom", "Warm|Short|Wooden", "Tuned rack tom", "Sine Warp", -8, 0.4f, 0.3f, "Pink", 0.2f, 0.05f, "LP", 4000, 0.0f, 2},
};

// A kit on the usual drum keys: the body is the kick up to key 37, noise 1 with a second body
// the snare on 38 to 41, noise 2 through filter 2 the hat from 42 up.
void kitPieces (SoundRecipe& r)
{
    r.value ("osc1-key-high", 37.0f / 127.0f);
    r.value ("noise-key-low", 38.0f / 127.0f).value ("noise-key-high", 41.0f / 127.0f);
    r.osc (2, "Triangle Bright", 0.3f, 0.6f);
    r.tune (2, 17.0f);
    r.set ("osc2-start", "Reset");
    r.set ("osc2-amp-decay", "90 ms").value ("osc2-amp-sustain", 0.0f).set ("osc2-amp-release", "45 ms");
    r.value ("osc2-key-low", 38.0f / 127.0f).value ("osc2-key-high", 41.0f / 127.0f);
    r.value ("noise-level", 0.9f);

    r.on ("noise2-on").set ("noise2-type", "White").value ("noise2-level", 0.7f).on ("noise2-oneshot");
    r.set ("noise2-amp-attack", "0.5 ms").set ("noise2-amp-decay", "55 ms").value ("noise2-amp-sustain", 0.0f);
    r.set ("noise2-amp-release", "30 ms");
    r.value ("noise2-key-low", 42.0f / 127.0f);
    r.on ("filter2-on").set ("filter2-type", "LP").set ("filter2-cutoff", "9000 Hz").value ("filter2-res", 0.45f);
}

void buildDrum (SoundRecipe& r, const Drum& d, int index)
{
    kit::start (r);
    const juce::String folder (d.folder), tags (d.tags);
    const bool kitNoise = folder == "Kit";
    const bool brightHit = tags.contains ("Bright") || tags.contains ("Hard");
    // Long drums ring for seconds; the rest keep their table's decays.
    const bool ringsLong = tags.contains ("Long");
    const float bodyDecay = ringsLong ? juce::jmax (d.bodyDecay * 1.5f, 3.5f) : d.bodyDecay;
    const float longest = std::max (bodyDecay, d.noiseDecay);
    r.amp (0.0005f, longest, 0.0f, longest * 0.5f);

    if (d.wave != nullptr)
    {
        r.osc (1, d.wave, 0.3f, folder == "Snare" && brightHit ? 0.6f : 1.0f);
        r.tune (1, d.tune);
        r.set ("osc1-start", "Reset");
        r.set ("osc1-amp-decay", juce::String (bodyDecay * 1000.0f) + " ms");
        r.set ("osc1-amp-release", juce::String (bodyDecay * 500.0f) + " ms");
        if (d.drop > 0.0f)
        {
            // The drop is over within 150 ms however long the body rings: a pitch still moving
            // costs the oscillator several times its steady read.
            r.modEnv (1, 0.0005f, juce::jmin (bodyDecay * 0.25f, 0.15f), 0.0f, 0.05f);
            r.set ("modenv1-trigger", "Note");
            r.route ("modenv1", "pitch", d.drop);
        }
    }
    else
        r.off ("osc1-on");

    // The engine's hat, fizz and shaker noises are sparse and quiet: raised to the bank's level
    // they sit in the limiter. Hats, claps and snaps start from white noise instead.
    const juce::String noiseType (d.noise != nullptr ? d.noise : "");
    const bool sparse = noiseType.startsWith ("Hi-Hat") || noiseType == "Snare Fizz" || noiseType == "Shaker"
                        || noiseType == "Tambourine" || noiseType == "Ride Bell" || kitNoise;

    if (d.noise != nullptr)
    {
        r.on ("noise-on").set ("noise-type", sparse ? "White" : d.noise)
            .value ("noise-level", brightHit ? (folder == "Kick" ? 1.0f : 0.7f)
                                              : juce::jmax (d.noiseLevel * 0.75f, folder == "Hat" ? 0.6f : 0.0f));
        r.on ("noise-oneshot", juce::String (d.folder) != "Hat" && juce::String (d.folder) != "Hand" && juce::String (d.folder) != "Snare");
        r.set ("noise-amp-decay", juce::String (d.noiseDecay * 1000.0f) + " ms");
        r.set ("noise-amp-release", juce::String (d.noiseDecay * 500.0f) + " ms");
    }

    if (kitNoise)
        kitPieces (r);
    else if (folder == "Kick" && d.noise == nullptr)
    {
        // A beater click above the body for the Snap macro to bring forward.
        r.on ("noise-on").set ("noise-type", "White").value ("noise-level", 0.12f).on ("noise-oneshot");
        r.set ("noise-amp-decay", "15 ms").value ("noise-amp-sustain", 0.0f).set ("noise-amp-release", "8 ms");
    }
    if (juce::String (d.name) == "Cowbell Clank")
    {
        // The second square nearly a fifth above the first, as the machine's two tones.
        r.osc (2, "Square Width", 0.3f, 0.7f);
        r.tune (2, 19.3f);
        r.set ("osc2-start", "Reset");
        r.set ("osc2-amp-decay", juce::String (d.bodyDecay * 1000.0f) + " ms");
        r.set ("osc2-amp-release", juce::String (d.bodyDecay * 500.0f) + " ms");
    }

    // Hats speak between 5 and 10 kHz: their noise goes through a resonant low-pass whose peak
    // lies there, not a high-pass that leaves only the top octave. The Tone macro's half-way
    // start and velocity open these cutoffs by about three octaves.
    if (folder == "Hat")
    {
        // An open hat sizzles on while held; a pedal chick has a resonant "tch"; an air hat is
        // a soft breath.
        const juce::String name (d.name);
        const bool open = name.contains ("Open"), pedal = name.contains ("Pedal"), tight = name.contains ("Tight");
        r.filter ("LP", tags.contains ("Soft") ? (pedal ? 500.0f : 450.0f) : open ? 2500.0f : tight ? 700.0f
                        : tags.contains ("Bright") ? 1600.0f : 1200.0f,
                  pedal || tight ? 0.55f : tags.contains ("Soft") ? 0.1f : 0.3f);
        if (open)
            r.value ("noise-amp-sustain", 0.4f).set ("noise-amp-release", "400 ms");
    }
    else if (juce::String (d.model) != "LP")
        // Claps, snaps, rims and bells: a resonant low-pass where the sound speaks (its peak
        // lies near twice the cutoff).
        r.filter ("LP", juce::jlimit (250.0f, folder == "Metal" ? 1500.0f : 800.0f, d.cutoff * (brightHit ? 0.6f : 0.2f)),
                  juce::jmax (d.resonance, 0.3f));
    else if (d.wave == nullptr || kitNoise)
        r.filter ("LP", d.cutoff * 0.25f, d.resonance);
    else
        r.filter (d.model, d.cutoff, d.resonance);
    r.value ("filter-key", 0.5f);
    r.route ("velocity", "filter1-cutoff", 0.2f);
    r.route ("velocity", "level", 0.3f);

    switch (d.flavour)
    {
        case 1: kit::drive (r, 1, "Hard", kit::pick (index, 24, 0.3f, 0.6f)); break;
        case 2: kit::reverb (r, 2, "Small", 0.3f, 0.15f, 0.7f); break;
        case 3: kit::crush (r, 1, "8 bits", 0.35f, 0.7f); break;
        case 4:
            r.fx (1, "PUNCH");
            r.fxValue (1, "punch-attack", 0.7f);
            break;
        default: break;
    }

    // Pitch tunes the body, or the noise where there is none (the Tone macro has the filter).
    r.macro (1, "Pitch", 0.5f);
    if (d.wave != nullptr)
        r.route ("macro1", "osc1-pitch", 0.05f);
    if (kitNoise)
        r.route ("macro1", "osc2-pitch", 0.05f);
    if (d.wave == nullptr || kitNoise || folder == "Hat")
    {
        // A noise drum's pitch is where its filter rings.
        // The macro starts half-way: the cutoff set down by the half of its sweep that the old,
        // smaller sweep did not add.
        r.route ("macro1", "filter1-cutoff", 0.3f);
        r.route ("macro1", "noise-freq", 0.3f);
        r.value ("cutoff", r.normalised ("cutoff") - 0.075f);
    }
    // Decay lengthens the part that rings longest. One route: an envelope whose time is routed
    // works out its rates every sample, which costs a drum voice about a third of its render.
    r.macro (2, "Decay", 0.5f);
    const bool bodyRings = d.wave != nullptr && ! kitNoise && (d.noise == nullptr || d.bodyDecay >= d.noiseDecay);
    r.route ("macro2", bodyRings ? "osc1-amp-decay" : "noise-amp-decay", ringsLong ? 0.3f : 0.12f);
    // A long drum is let go before it has rung out: its release carries the ring.
    if (ringsLong)
        kit::centredRoute (r, 2, 0.5f, bodyRings ? "osc1-amp-release" : "noise-amp-release", 0.3f);
    // The drums' cutoffs are voiced with the macro's half-way lift included.
    kit::toneMacro (r, 3, 0.3f, false);
    r.macro (4, "Snap");
    if (d.noise != nullptr || folder == "Kick")
        kit::routeWithinRoom (r, "macro4", "noise-level", folder == "Kick" ? 0.5f : 0.3f);
    if (d.wave != nullptr)
        r.route ("macro4", "osc1-position", 0.3f);
}
} // namespace

void addPercussionSounds (SoundList& list)
{
    int index = 0;
    for (const auto& d : rows)
    {
        list.push_back ({d.name, juce::String ("Factory/Percussion/") + d.folder, d.description,
                         juce::StringArray::fromTokens (d.tags, "|", ""),
                         [d, index] (SoundRecipe& r) { buildDrum (r, d, index); }});
        ++index;
    }
}
} // namespace vantorel::bankgen
