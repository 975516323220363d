/*
 * Note and wheel gestures become MIDI queued in editorMidi, macro toggles become parameter changes
 * the host is told about, and MIDI learn and convolution requests wait in atomics. A request
 * method stores its arguments, then calls triggerAsyncUpdate; handleAsyncUpdate collects them
 * later on the message thread, where building an impulse response may allocate. A response is
 * built again only when its slot's size or tone differs from the pair last built.
 */
#include "processor/VantorelProcessor.h"

// Services for the editor and for work that must leave the audio thread.

namespace
{
int nearestEven (float x) noexcept
{
    return (int) std::nearbyint (x); // the default rounding mode takes halves to the even neighbour
}

// Editor MIDI carries the current time, so the collector places it in the next block however
// long the program has been running.
void post (juce::MidiMessageCollector& collector, juce::MidiMessage message)
{
    message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    collector.addMessageToQueue (message);
}
} // namespace

void VantorelProcessor::postNoteOn (int note, float velocity)
{
    // A note-on of velocity 0 would be read as a note-off, so the softest press still sounds.
    const int v = juce::jlimit (1, 127, nearestEven (juce::jlimit (0.0f, 1.0f, velocity) * 127.0f));
    // Status 0x90 is a note-on for channel 1. Velocity 0.5 gives 63.5, which rounds to 64.
    post (editorMidi, juce::MidiMessage (0x90, juce::jlimit (0, 127, note), v));
}

void VantorelProcessor::postNoteOff (int note)
{
    post (editorMidi, juce::MidiMessage (0x80, juce::jlimit (0, 127, note), 0));
}

void VantorelProcessor::postPitchBend (float value)
{
    // 8192 steps below the centre and 8191 above it, so both ends of the wheel reach the ends of
    // the 14-bit range: 0, 8192 and 16383.
    const float x = juce::jlimit (-1.0f, 1.0f, value);
    const int v = juce::jlimit (0, 16383, nearestEven (8192.0f + x * (x < 0.0f ? 8192.0f : 8191.0f)));
    // A bend message carries the low seven bits first. For value 0.5, 8192 + 4095.5 = 12287.5
    // rounds to 12288, sent as 0 and 96.
    post (editorMidi, juce::MidiMessage (0xE0, v & 0x7F, (v >> 7) & 0x7F));
}

void VantorelProcessor::postModWheel (float value)
{
    const int v = juce::jlimit (0, 127, nearestEven (juce::jlimit (0.0f, 1.0f, value) * 127.0f));
    post (editorMidi, juce::MidiMessage (0xB0, 1, v));
}

void VantorelProcessor::setMacroName (int index, const juce::String& name)
{
    if (index < 0 || index >= 8)
        return;
    {
        // getMacroName copies under the same lock, since a juce::String must not be read while
        // another thread assigns it.
        const juce::ScopedLock sl (macroNameLock);
        macroNames[index] = name.trim();
    }
    modMatrix.bumpStateRevision();
}

juce::String VantorelProcessor::getMacroName (int index) const
{
    if (index < 0 || index >= 8)
        return {};
    const juce::ScopedLock sl (macroNameLock);
    return macroNames[index];
}

// Switches polarity while keeping the amount: position p counts as p when unipolar and as 2p - 1
// when bipolar. Unipolar 0.4 becomes bipolar 0.7, and 0.7 goes back to 0.4. A bipolar position
// below 0.5 is a negative amount and ends at 0.
void VantorelProcessor::toggleMacroPolarity (int index)
{
    if (index < 0 || index >= 8)
        return;

    auto* macro = parameters.getParameter ("macro" + juce::String (index + 1));
    auto* bipolar = parameters.getParameter ("macro" + juce::String (index + 1) + "-bipolar");
    if (macro == nullptr || bipolar == nullptr)
        return;

    const bool wasBipolar = bipolar->getValue() > 0.5f;
    const float v = macro->getValue();
    const float changed = wasBipolar ? juce::jlimit (0.0f, 1.0f, 2.0f * v - 1.0f) : (v + 1.0f) * 0.5f;

    macro->beginChangeGesture();
    macro->setValueNotifyingHost (changed);
    macro->endChangeGesture();

    bipolar->beginChangeGesture();
    bipolar->setValueNotifyingHost (wasBipolar ? 0.0f : 1.0f);
    bipolar->endChangeGesture();
}

// Arguments are stored unchecked; handleAsyncUpdate drops a slot outside 0..3 or a negative
// controller.
void VantorelProcessor::requestMidiLearn (int slot, int controller) noexcept
{
    pendingLearnController.exchange (controller);
    pendingLearnSlot.exchange (slot);
    triggerAsyncUpdate();
}

int VantorelProcessor::learnedCcNumber (int slot) const noexcept
{
    return slot >= 0 && slot < 4 ? learnedCc[slot].load (std::memory_order_relaxed) : 0;
}

void VantorelProcessor::setLearnedCcNumber (int slot, int controller) noexcept
{
    if (slot >= 0 && slot < 4)
        learnedCc[slot].store (controller, std::memory_order_relaxed);
}

// Splits 0..1 into 129 equal steps for -1..127 and returns the middle of a step, so float rounding
// cannot reach a neighbour. Controller 7 is step 8 and gives 8.5 / 129, about 0.066, which
// valueToCcNumber turns back into 7.
float VantorelProcessor::ccNumberToValue (int controller) noexcept
{
    return ((float) juce::jlimit (0, 128, controller + 1) + 0.5f) / 129.0f;
}

int VantorelProcessor::valueToCcNumber (float value) noexcept
{
    // Written as a negated test so that NaN also gives -1.
    if (! (value >= 0.0f))
        return -1;
    const int k = (int) (juce::jmin (value, 1.0f) * 129.0f);
    // A value of 1.0 makes k 129, one past the last step, so it is brought back to 127.
    return k <= 128 ? k - 1 : 127;
}

void VantorelProcessor::requestConvolutionResponse (int slot, float size, float tone) noexcept
{
    if (slot < 0 || slot >= vantorel::numFxSlots)
        return;
    requestedConvolutionSize[slot].store (size, std::memory_order_relaxed);
    requestedConvolutionTone[slot].store (tone, std::memory_order_relaxed);
    // Set after size and tone, so the handler that takes the flag sees values at least as new as
    // these.
    convolutionRequested.exchange (true);
    triggerAsyncUpdate();
}

juce::AudioBuffer<float> VantorelProcessor::makeConvolutionResponse (float size, float tone, double sampleRate)
{
    const double sr = sampleRate > 0.0 ? sampleRate : 48000.0;
    const double s = juce::jlimit (0.0, 1.0, (double) size);
    const double t = juce::jlimit (0.0, 1.0, (double) tone);

    // Size 0 gives 0.15 s and size 1 gives 40 times that, 6 s.
    const int length = juce::jmax (64, (int) std::ceil (std::pow (40.0, s) * 0.15 * sr));
    const int preDelay = juce::jmin ((int) std::round (0.008 * sr), length - 1);

    juce::AudioBuffer<float> response (2, length);
    response.clear();

    // The envelope falls to 0.001, or -60 dB, over the samples after the pre-delay, whatever the
    // length.
    const double decay = std::exp (-6.9077554 / juce::jmax (1, length - preDelay));
    const double lo = 0.12 + 0.35 * t;
    const double hi = juce::jlimit (0.0, 0.995, lo + 0.6 * t);

    std::uint64_t state = 91886030;
    const auto nextRandom = [&state]
    {
        // Unsigned overflow wraps and the mask keeps the low 48 bits, so the sequence is well
        // defined. The fixed seed makes equal arguments give equal responses, and the second
        // channel continues the sequence, so the two sides differ.
        state = (state * 25214903917ull + 11ull) & ((1ull << 48) - 1);
        return (double) (std::uint32_t) (state >> 16) * (1.0 / 4294967296.0);
    };

    for (int channel = 0; channel < 2; ++channel)
    {
        double envelope = 1.0, y = 0.0;
        float* out = response.getWritePointer (channel);
        for (int j = preDelay; j < length; ++j)
        {
            envelope *= decay;
            // The one-pole smoothing grows from lo towards hi as the envelope falls, so the tail
            // darkens. Tone 0 holds it at 0.12; tone 1 moves it from 0.47 towards 0.995.
            const double k = lo + (hi - lo) * (1.0 - envelope);
            const double x = 2.0 * juce::jmin (nextRandom(), 0.9999999) - 1.0;
            y = x * (1.0 - k) + k * y;
            out[j] = (float) (envelope * y);
        }
    }

    // Fades the last 20 ms, or a quarter of a shorter response, down to a final sample of exactly
    // 0 so the end does not click.
    const int fade = juce::jmin ((int) (0.02 * sr), length / 4);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < fade; ++i)
            response.getWritePointer (channel)[length - 1 - i] *= (float) i / (float) juce::jmax (1, fade);

    return response;
}

void VantorelProcessor::rebuildConvolutionResponses()
{
    for (int slot = 0; slot < vantorel::numFxSlots; ++slot)
    {
        if (convolutions[slot] == nullptr)
            continue;

        const float size = requestedConvolutionSize[slot].load (std::memory_order_relaxed);
        const float tone = requestedConvolutionTone[slot].load (std::memory_order_relaxed);
        if (size == builtConvolutionSize[slot] && tone == builtConvolutionTone[slot])
            continue;

        builtConvolutionSize[slot] = size;
        builtConvolutionTone[slot] = tone;

        const double sr = currentSampleRate > 0.0 ? currentSampleRate : 48000.0;
        // Without trimming, the silent pre-delay at the front is kept.
        convolutions[slot]->loadImpulseResponse (makeConvolutionResponse (size, tone, sr), sr,
                                                 juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                                 juce::dsp::Convolution::Normalise::yes);
    }
}

void VantorelProcessor::handleAsyncUpdate()
{
    // The flag is cleared before the rebuild, so a request arriving meanwhile sets it again and
    // gets its own pass.
    if (convolutionRequested.exchange (false))
        rebuildConvolutionResponses();

    int slot = pendingLearnSlot.exchange (-1);
    int controller = pendingLearnController.exchange (-1);
    if (slot < 0)
        std::tie (slot, controller) = notePipeline.takePendingLearn();
    if (slot < 0 || slot > 3 || controller < 0)
        return;

    if (auto* number = parameters.getParameter ("cc" + juce::String (slot + 1) + "-number"))
        number->setValueNotifyingHost (ccNumberToValue (controller));
    if (auto* learn = parameters.getParameter ("cc" + juce::String (slot + 1) + "-learn"))
        learn->setValueNotifyingHost (0.0f);
}
