/*
 * Plays fixed test phrases through a VantorelProcessor and measures what comes out. A patch text
 * goes through loadFresh(), which builds a processor with fixed seeds and applies the state; one
 * of the render functions then turns a note list into a Take, and the measuring functions read its
 * audio. The processor is shared state between takes, so each render ends by releasing its notes.
 * speedTakes() and realtimeFactor() keep no audio and time the rendering instead. The sample rate
 * and block size are the same throughout, and the loudness filter depends on that rate.
 */
#include "BankAudition.h"
#include "engine/voice/VantorelVoice.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <ctime>
#include <cmath>

namespace vantorel::bankaudition
{
namespace
{
// Notes with the same beat form a chord. At 120 BPM a beat lasts half a second, so a length of
// 0.45 is 225 ms.
struct Note
{
    float beat, beats; // start and length at 120 BPM
    int pitch;
    int velocity;
};

constexpr double samplesPerBeat = sampleRate * 0.5;

// Gives the phrase for a category. Only percussion looks at the keys; the other categories play
// fixed pitches.
std::vector<Note> phraseNotes (Category c, const std::vector<int>& keys)
{
    switch (c)
    {
        case Category::bass:
            return {{0, 0.45f, 36, 110}, {0.5f, 0.45f, 36, 80},  {1, 0.45f, 39, 100}, {1.5f, 0.9f, 43, 90},
                    {2.5f, 0.45f, 34, 110}, {3, 0.45f, 36, 85}, {3.5f, 0.45f, 48, 120}, {4, 1.5f, 31, 100}};
        case Category::lead:
            // Lengths such as 0.55 on a half-beat step overlap the next note by 0.05 beats, or 25
            // ms, so those notes are tied together while the others leave a gap.
            return {{0, 0.9f, 60, 100}, {1, 0.55f, 63, 90}, {1.5f, 0.55f, 67, 110}, {2, 1.05f, 70, 100},
                    {3, 0.45f, 68, 80}, {3.5f, 0.45f, 67, 90}, {4, 1.5f, 63, 110}};
        case Category::keys:
            return {{0, 0.95f, 48, 100}, {0, 0.95f, 55, 90},  {0, 0.95f, 58, 90},  {0, 0.95f, 63, 95},
                    {1, 0.95f, 53, 85},  {1, 0.95f, 56, 80},  {1, 0.95f, 60, 80},  {2, 1.9f, 55, 110},
                    {2, 1.9f, 59, 100},  {2, 1.9f, 62, 100},  {2, 1.9f, 65, 100}, {4, 0.4f, 72, 70}};
        case Category::pluck:
            return {{0, 0.25f, 60, 110}, {0.25f, 0.25f, 63, 80}, {0.5f, 0.25f, 67, 100}, {0.75f, 0.25f, 72, 90},
                    {1, 0.25f, 70, 110}, {1.25f, 0.25f, 67, 80}, {1.5f, 0.25f, 63, 95}, {1.75f, 0.25f, 62, 85},
                    {2, 0.5f, 60, 120},  {2.5f, 0.5f, 55, 90},   {3, 1, 48, 110}};
        case Category::percussion:
        {
            // Eighth-note hits over two bars, accented on the beats. A kit plays a beat on its
            // pieces: the kick on the beats, the snare between them, the hat on the off-beats.
            std::vector<Note> hits;
            for (int i = 0; i < 16; ++i)
            {
                // With the keys 36, 38, 42 the first four steps play 36, 42, 38, 42 at velocities
                // 127, 80, 105, 80. With fewer than three keys each hit falls on 60.
                const int key = keys.size() < 3 ? 60 : keys[i % 2 == 1 ? 2 : (i % 4 == 0 ? 0 : 1)];
                hits.push_back ({0.5f * (float)i, 0.2f, key, i % 4 == 0 ? 127 : (i % 2 == 0 ? 105 : 80)});
            }
            return hits;
        }
        case Category::sequence:
            return {{0, 4, 48, 100}};
        case Category::pad:
            return {{0, 5, 48, 90}, {0, 5, 55, 90}, {0, 5, 58, 90}, {0, 5, 63, 90}};
        case Category::texture:
            return {{0, 5, 48, 90}, {0, 5, 55, 90}, {0, 5, 62, 90}};
    }
    return {};
}

// Gives a held major seventh chord of 3 beats (root, +4, +7, +11), or single hits for percussion.
// Using one chord for all tonal categories makes their probes comparable.
std::vector<Note> chordNotes (Category c, const std::vector<int>& keys)
{
    const int root = c == Category::bass ? 36 : (c == Category::percussion ? 60 : 48);
    if (c == Category::percussion)
    {
        // A kit's pieces one after another, a second apart.
        if (keys.size() > 1)
        {
            std::vector<Note> hits;
            for (size_t k = 0; k < keys.size(); ++k)
                hits.push_back ({2.0f * (float)k, 1.0f, keys[k], 110});
            return hits;
        }
        return {{0, 1.0f, root, 110}};
    }
    return {{0, 3, root, 100}, {0, 3, root + 4, 100}, {0, 3, root + 7, 100}, {0, 3, root + 11, 100}};
}

// Renders the notes plus releaseSeconds of tail. Sample 0 of the take is beat 0, since the lead-in
// is rendered but not kept. A wheel or pressure below 0 sends no such message.
Take render (VantorelProcessor& processor, const std::vector<Note>& notes, float releaseSeconds, int wheel = -1,
             int pressure = -1)
{
    // A short silent lead-in lets the loaded sound's smoothers settle.
    const int leadIn = blockSize * 4;
    juce::MidiBuffer events;
    if (wheel >= 0)
        events.addEvent (juce::MidiMessage::controllerEvent (1, 1, wheel), 0);
    if (pressure >= 0)
        events.addEvent (juce::MidiMessage::channelPressureChange (1, pressure), 0);
    // The latest note-off, which need not belong to the last note in the list.
    double lastOff = 0.0;
    for (const auto& n : notes)
    {
        const auto on = leadIn + n.beat * samplesPerBeat;
        const auto off = on + n.beats * samplesPerBeat;
        events.addEvent (juce::MidiMessage::noteOn (1, n.pitch, (juce::uint8)n.velocity), (int)on);
        events.addEvent (juce::MidiMessage::noteOff (1, n.pitch), (int)off);
        lastOff = std::max (lastOff, off);
    }

    Take take;
    // Counted from the start of the kept audio, as tailSeconds() expects.
    take.releaseSample = (int)lastOff - leadIn;
    // One block more than needed, so cutting the times to whole samples cannot shorten the tail.
    const int total = (int)lastOff + (int)(releaseSeconds * sampleRate) + blockSize;
    const int kept = total - leadIn;
    take.audio.setSize (2, kept);
    take.audio.clear();

    juce::AudioBuffer<float> block (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        // Event times are counted from the start of the block here. The range includes its start
        // and excludes its end, so an event on a boundary is played once, in the later block.
        juce::MidiBuffer midi;
        for (const auto meta : events)
            if (meta.samplePosition >= start && meta.samplePosition < start + blockSize)
                midi.addEvent (meta.getMessage(), meta.samplePosition - start);

        block.clear();
        processor.processBlock (block, midi);

        // Lead-in blocks end at or before leadIn, which leaves nothing to copy. The last block may
        // run past total and is cut there.
        const int from = std::max (start, leadIn);
        const int to = std::min (start + blockSize, total);
        for (int ch = 0; ch < 2; ++ch)
            if (to > from)
                take.audio.copyFrom (ch, from - leadIn, block, ch, from - start, to - from);
    }

    // Every note off, silence until the next take starts clean.
    juce::MidiBuffer allOff;
    allOff.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    block.clear();
    processor.processBlock (block, allOff);
    return take;
}

// Biquad in direct form I over one channel.
void biquad (float* x, int n, const double b[3], const double a[3])
{
    // The filter works in place from a silent state, and a[0] is taken to be 1. The history is
    // kept in double, because the high-pass poles lie very close to the unit circle.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int i = 0; i < n; ++i)
    {
        const double in = x[i];
        const double y = b[0] * in + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
        // The older value must be moved on before the newer one overwrites it.
        x2 = x1; x1 = in; y2 = y1; y1 = y;
        x[i] = (float)y;
    }
}

// The usual mel scale and its inverse: 700 Hz gives 2595 * log10 (2), about 781 mel, and hzOf()
// leads back.
float melOf (float hz) { return 2595.0f * std::log10 (1.0f + hz / 700.0f); }
float hzOf (float mel) { return 700.0f * (std::pow (10.0f, mel / 2595.0f) - 1.0f); }

// 2048 samples per frame, which at 48 kHz is about 43 ms with bins 23.4 Hz apart.
constexpr int fftOrder = 11;
constexpr int fftSize = 1 << fftOrder;
constexpr int melBands = 40;
// A take is divided into this many sections in time, so a profile has 6 * 40 = 240 values.
constexpr int melStretches = 6;
} // namespace

// Takes the folder between the first and second slash, so "Bank/Bass/Deep" is a bass. The match is
// case-sensitive, and an unknown folder or a path without a slash counts as texture.
Category categoryOf (const juce::String& path)
{
    const auto folder = path.fromFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("/", false, false);
    if (folder == "Bass") return Category::bass;
    if (folder == "Keys") return Category::keys;
    if (folder == "Lead") return Category::lead;
    if (folder == "Pad") return Category::pad;
    if (folder == "Percussion") return Category::percussion;
    if (folder == "Pluck") return Category::pluck;
    if (folder == "Sequence") return Category::sequence;
    return Category::texture;
}

const char* categoryName (Category c)
{
    // The enum value is the index, so this list has to keep the order of Category.
    const char* const names[] = {"bass", "keys", "lead", "pad", "percussion", "pluck", "sequence", "texture"};
    return names[(int)c];
}

// Also the length of tail that renderPhrase() and renderHit() record, so raising a limit makes
// those renders longer.
float releaseLimitSeconds (Category c)
{
    switch (c)
    {
        case Category::bass: return 2.0f;
        case Category::keys: return 4.0f;
        case Category::lead: return 3.0f;
        case Category::pad: return 8.0f;
        case Category::percussion: return 3.0f;
        case Category::pluck: return 4.0f;
        case Category::sequence: return 4.0f;
        case Category::texture: return 8.0f;
    }
    return 4.0f;
}

// Returns the first element inside STATE as XML text. Text that does not parse, a missing STATE or
// an empty one all give an empty string.
juce::String stateOfPatchText (const juce::String& patchText)
{
    const auto xml = juce::parseXML (patchText);
    if (xml == nullptr)
        return {};
    const auto* state = xml->getChildByName ("STATE");
    if (state == nullptr || state->getFirstChildElement() == nullptr)
        return {};
    return state->getFirstChildElement()->toString();
}

std::unique_ptr<VantorelProcessor> makeProcessor()
{
    auto processor = std::make_unique<VantorelProcessor>();
    processor->setNonRealtime (true);
    processor->prepareToPlay (sampleRate, blockSize);

    // Fixed noise and unison seeds, so every audition of a sound renders the same samples and
    // the bank's checks do not depend on the run.
    auto& synth = processor->getSynthesiser();
    // Each voice gets its own seed (1000, 8919, 16838 and so on), so voices differ from each other
    // but not from run to run.
    for (int v = 0; v < synth.getNumVoices(); ++v)
        if (auto* voice = dynamic_cast<VantorelVoice*> (synth.getVoice (v)))
            voice->setRandomSeeds (1000 + 7919 * v);
    return processor;
}

// Null when the processor refuses the state, so callers must check before rendering.
std::unique_ptr<VantorelProcessor> loadFresh (const juce::String& patchText)
{
    auto processor = makeProcessor();
    if (! processor->applyPatchXml (stateOfPatchText (patchText)))
        return {};
    return processor;
}

// The order matters: phraseNotes() plays entry 0 on the beats, entry 1 between them and entry 2 on
// the off-beats.
const std::vector<int>& kitKeys()
{
    static const std::vector<int> keys {36, 38, 42};
    return keys;
}

bool isKit (const juce::String& path)
{
    return path.endsWith ("/Kit");
}

Take renderPhrase (VantorelProcessor& processor, Category c, const std::vector<int>& keys)
{
    return render (processor, phraseNotes (c, keys), releaseLimitSeconds (c));
}

Take renderHeldChord (VantorelProcessor& processor, Category c, const std::vector<int>& keys)
{
    // Its tail is not measured: a second of release is enough to hear it end cleanly.
    return render (processor, chordNotes (c, keys), 1.0f);
}

Take renderHit (VantorelProcessor& processor, int key, int velocity)
{
    // 0.2 beats hold the key for 100 ms; the rest of the take is the sound's own ring.
    return render (processor, {{0, 0.2f, key, velocity}}, releaseLimitSeconds (Category::percussion));
}

// Plays the chord of renderHeldChord() with one velocity for all notes and optional controllers,
// so two probes that differ in one value show what that value does to the sound.
Take renderProbe (VantorelProcessor& processor, Category c, int velocity, int wheel, const std::vector<int>& keys,
                  int pressure)
{
    auto notes = chordNotes (c, keys);
    for (auto& n : notes)
        n.velocity = velocity;
    // A drum's probe runs for its whole ring, so that a longer decay shows.
    return render (processor, notes, c == Category::percussion ? releaseLimitSeconds (c) : 1.0f, wheel, pressure);
}

// Integrated loudness in LUFS, or -100 when no block passes the first gate, which includes audio
// shorter than one 400 ms block.
float loudness (const juce::AudioBuffer<float>& audio)
{
    // ITU-R BS.1770 K-weighting at 48 kHz, 400 ms blocks with 75 % overlap, both gates.
    static const double shelfB[3] = {1.53512485958697, -2.69169618940638, 1.19839281085285};
    static const double shelfA[3] = {1.0, -1.69065929318241, 0.73248077421585};
    static const double highB[3] = {1.0, -2.0, 1.0};
    static const double highA[3] = {1.0, -1.99004745483398, 0.99007225036621};

    // biquad() overwrites its input, so the filters run on a copy.
    juce::AudioBuffer<float> k (audio);
    for (int ch = 0; ch < k.getNumChannels(); ++ch)
    {
        biquad (k.getWritePointer (ch), k.getNumSamples(), shelfB, shelfA);
        biquad (k.getWritePointer (ch), k.getNumSamples(), highB, highA);
    }

    const int window = (int)(0.4 * sampleRate), hop = window / 4;
    std::vector<double> blocks;
    // At 48 kHz the window is 19200 samples and the hop 4800. A last stretch too short for a whole
    // window is left out.
    for (int start = 0; start + window <= k.getNumSamples(); start += hop)
    {
        double sum = 0.0;
        for (int ch = 0; ch < k.getNumChannels(); ++ch)
        {
            const float* x = k.getReadPointer (ch, start);
            double s = 0.0;
            for (int i = 0; i < window; ++i)
                s += (double)x[i] * x[i];
            // The mean squares of the channels are added, not averaged, so the same signal on two
            // channels reads about 3 dB louder than on one.
            sum += s / window;
        }
        blocks.push_back (sum);
    }

    // The lower bound keeps digital silence away from log10 (0).
    auto lufs = [] (double power) { return -0.691 + 10.0 * std::log10 (std::max (power, 1.0e-20)); };
    auto gatedMean = [&] (double gate) {
        double sum = 0.0;
        int count = 0;
        for (auto b : blocks)
            if (lufs (b) > gate)
                sum += b, ++count;
        return count > 0 ? sum / count : 0.0;
    };

    const auto absolute = gatedMean (-70.0);
    if (absolute <= 0.0)
        return -100.0f;
    // A first mean of -20 puts the second gate at -30, so the pauses between notes do not pull the
    // result down.
    const auto relative = gatedMean (lufs (absolute) - 10.0);
    return (float)lufs (relative);
}

// The largest absolute sample of any channel; peaks between samples are not estimated.
float peak (const juce::AudioBuffer<float>& audio)
{
    float p = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        p = std::max (p, audio.getMagnitude (ch, 0, audio.getNumSamples()));
    return p;
}

float dcOffset (const juce::AudioBuffer<float>& audio)
{
    float worst = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        double sum = 0.0;
        const float* x = audio.getReadPointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += x[i];
        // Channels are judged separately, so opposite offsets on left and right do not cancel. The
        // lower bound of 1 avoids dividing by zero on an empty buffer.
        worst = std::max (worst, (float)std::abs (sum / std::max (1, audio.getNumSamples())));
    }
    return worst;
}

// std::max in dcOffset() keeps its old value when compared with a NaN, so a broken sample may not
// show there. This check finds it.
bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* x = audio.getReadPointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (x[i]))
                return false;
    }
    return true;
}

// Seconds from the last note-off to the end of the last audible 50 ms window. With the release at
// 1.0 s and window 29 the last audible one, the sound ends at 30 * 0.05 = 1.5 s and the tail is
// 0.5 s.
float tailSeconds (const Take& take)
{
    const int window = (int)(0.05 * sampleRate);
    const int windows = take.audio.getNumSamples() / window;
    std::vector<float> rms ((size_t)windows);
    float loudest = 0.0f;
    for (int w = 0; w < windows; ++w)
    {
        float r = 0.0f;
        for (int ch = 0; ch < take.audio.getNumChannels(); ++ch)
            r = std::max (r, take.audio.getRMSLevel (ch, w * window, window));
        rms[(size_t)w] = r;
        loudest = std::max (loudest, r);
    }

    // 60 dB below the loudest window. In a silent take the floor is 0 and no window lies above it,
    // so last stays -1 and the tail is 0.
    const float floor = loudest * 0.001f;
    int last = -1;
    for (int w = 0; w < windows; ++w)
        if (rms[(size_t)w] > floor)
            last = w;

    const float end = (float)((last + 1) * window) / (float)sampleRate;
    // A sound that dies before its note-off has a tail of 0, not a negative one.
    return std::max (0.0f, end - (float)take.releaseSample / (float)sampleRate);
}

// Describes a take as 40 mel bands in dB for each of 6 time sections, stored section by section.
// The level is not normalised, so a louder take has a higher profile.
std::vector<float> melProfile (const juce::AudioBuffer<float>& audio)
{
    // The filter table depends only on constants and is built once, on the first call.
    static const std::vector<std::vector<float>> weights = [] {
        std::vector<std::vector<float>> w (melBands, std::vector<float> (fftSize / 2 + 1, 0.0f));
        const float lo = melOf (30.0f), hi = melOf (16000.0f);
        for (int b = 0; b < melBands; ++b)
        {
            // 40 bands need 42 evenly spaced mel points. Each band starts at the centre of the one
            // before, so neighbouring triangles overlap by half.
            const float left = hzOf (lo + (hi - lo) * b / (melBands + 1));
            const float centre = hzOf (lo + (hi - lo) * (b + 1) / (melBands + 1));
            const float right = hzOf (lo + (hi - lo) * (b + 2) / (melBands + 1));
            for (int k = 0; k <= fftSize / 2; ++k)
            {
                const float hz = (float)(k * sampleRate / fftSize);
                if (hz > left && hz < right)
                    w[(size_t)b][(size_t)k] = hz < centre ? (hz - left) / (centre - left) : (right - hz) / (right - centre);
            }
        }
        return w;
    }();

    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> hann (fftSize, juce::dsp::WindowingFunction<float>::hann, false);
    // Frames do not overlap. Audio shorter than one frame still gives one, filled up with zeros,
    // while samples after the last whole frame of a longer take are dropped.
    const int frames = std::max (1, audio.getNumSamples() / fftSize);
    std::vector<double> energy ((size_t)(melBands * melStretches), 0.0);
    std::vector<int> counts (melStretches, 0);
    // The frequency-only transform works in place and needs room for twice the FFT size.
    std::vector<float> buffer (2 * fftSize);

    for (int f = 0; f < frames; ++f)
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < fftSize && f * fftSize + i < audio.getNumSamples(); ++i)
                buffer[(size_t)i] += 0.5f * audio.getSample (ch, f * fftSize + i);
        hann.multiplyWithWindowingTable (buffer.data(), fftSize);
        fft.performFrequencyOnlyForwardTransform (buffer.data());

        // Of 100 frames, frame 50 falls into section 50 * 6 / 100 = 3.
        const int stretch = std::min (melStretches - 1, f * melStretches / frames);
        ++counts[(size_t)stretch];
        for (int b = 0; b < melBands; ++b)
        {
            double e = 0.0;
            for (int k = 0; k <= fftSize / 2; ++k)
                e += weights[(size_t)b][(size_t)k] * buffer[(size_t)k] * buffer[(size_t)k];
            energy[(size_t)(stretch * melBands + b)] += e;
        }
    }

    std::vector<float> profile (energy.size());
    float top = -200.0f;
    for (size_t i = 0; i < energy.size(); ++i)
    {
        // Averages over the frames of the section, since sections can differ by a frame. With
        // fewer than 6 frames some sections stay empty, and the 1 avoids dividing by zero.
        const auto count = std::max (1, counts[i / melBands]);
        profile[i] = (float)(10.0 * std::log10 (energy[i] / count + 1.0e-12));
        top = std::max (top, profile[i]);
    }
    // Bands far below the loudest carry no audible difference.
    for (auto& p : profile)
        p = std::max (p, top - 60.0f);
    return profile;
}

// Root mean square of the differences in dB: two profiles 6 dB apart in every value give 6. Only
// the common length is compared, and nothing in common gives 0.
float melDistance (const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t n = std::min (a.size(), b.size());
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return n > 0 ? (float)std::sqrt (sum / n) : 0.0f;
}

// Times the same held chord several times on one processor and returns every take, with the number
// of voices sounding when its timing began. That count tells the caller whether the chord was
// really playing.
std::vector<SpeedTake> speedTakes (VantorelProcessor& processor, int voices, double seconds, int takes)
{
    const int notes[] = {36, 43, 48, 52, 55, 60, 64, 67, 71, 74, 79, 84};
    juce::MidiBuffer on, off;
    // The chord has 12 pitches, so a larger request is cut to 12.
    for (int v = 0; v < std::min (voices, 12); ++v)
    {
        on.addEvent (juce::MidiMessage::noteOn (1, notes[v], (juce::uint8)100), 0);
        off.addEvent (juce::MidiMessage::noteOff (1, notes[v]), 0);
    }

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer none;
    const auto render = [&] (juce::MidiBuffer& midi) {
        block.clear();
        processor.processBlock (block, midi);
    };
    auto& synth = processor.getSynthesiser();
    const auto sounding = [&synth] {
        int count = 0;
        for (int v = 0; v < synth.getNumVoices(); ++v)
            count += synth.getVoice (v)->isVoiceActive() ? 1 : 0;
        return count;
    };

    // The render thread's own CPU time, so that other programs on a shared machine count less.
    const auto threadSeconds = [] {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
    };
    const int blocks = (int)(seconds * sampleRate / blockSize);
    std::vector<SpeedTake> result;
    for (int take = 0; take < std::max (1, takes); ++take)
    {
        if (take > 0)
        {
            // The previous take's notes are let go (the note pipeline sees them end) and their
            // tails cut, so the fresh chord does not share the render with them.
            render (off);
            // Channel 0 stands for all channels, and false stops the voices without a tail.
            synth.allNotesOff (0, false);
        }
        // The chord starts in the first of 20 untimed blocks, so note starts are not part of the
        // measurement.
        for (int b = 0; b < 20; ++b)
            render (b == 0 ? on : none);

        SpeedTake t;
        t.voicesAtStart = sounding();
        const double start = threadSeconds();
        for (int b = 0; b < blocks; ++b)
            render (none);
        t.seconds = threadSeconds() - start;
        result.push_back (t);
    }

    juce::MidiBuffer allOff;
    allOff.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    render (allOff);
    return result;
}

// Seconds of audio rendered per second of CPU time: 10 s of audio in 0.5 s gives 20.
double realtimeFactor (VantorelProcessor& processor, int voices, double seconds, int takes)
{
    // The best take, since other programs still evict caches and steal cycles.
    double best = 1.0e9;
    for (const auto& t : speedTakes (processor, voices, seconds, takes))
        best = std::min (best, t.seconds);
    // Rounded down just as in speedTakes(), so the audio length matches the blocks that were
    // timed.
    const int blocks = (int)(seconds * sampleRate / blockSize);
    return (blocks * blockSize / sampleRate) / std::max (best, 1.0e-9);
}
} // namespace vantorel::bankaudition
