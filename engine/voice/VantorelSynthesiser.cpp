/*
 * Decides which voice of the pool plays each key and mixes the playing voices into the output. In
 * poly mode noteOn asks findFreeVoice for a voice, which fades out another key once the cap is
 * reached; in mono mode a list of held keys decides what sounds and startMonoNote moves the voice
 * there. Started voices are marked in liveVoices, one bit per pool slot, and forEachLiveVoice
 * walks those bits for rendering and snapshots, dropping finished voices as it goes. voiceList and
 * liveVoices are indexed like the pool, so refreshVoiceList has to run before they are used.
 */
#include "engine/voice/VantorelSynthesiser.h"

#include "engine/voice/ParameterValueCache.h"
#include "engine/voice/VantorelVoice.h"
#include "engine/voice/VoiceGroupRender.h"

#include <algorithm>
#include <cmath>

using vantorel::VantorelVoice;

// groupRender takes the raw pointer of workArea, so workArea must be declared before it in the
// class: members are initialised in declaration order, whatever the order of this list.
VantorelSynthesiser::VantorelSynthesiser()
    : workArea (std::make_unique<vantorel::VoiceWorkArea>()),
      groupRender (std::make_unique<vantorel::VoiceGroupRender> (workArea.get())),
      blockShare (std::make_unique<vantorel::VoiceBlockShare>())
{
    // Room for 512 voices and their eight words of 64 bits, so that a pool up to that size is
    // listed later without allocating.
    voiceList.reserve (512);
    liveVoices.reserve (512 / 64);
    // Every event lands on its own sample: the default (32, not strict) would play an event
    // that follows another within 32 samples at the earlier one's sample. A voice renders any
    // length, down to one sample.
    setMinimumRenderingSubdivisionSize (1, true);
}

// Defaulted here because destroying the unique_ptr members needs their complete types.
VantorelSynthesiser::~VantorelSynthesiser() = default;

//==============================================================================
void VantorelSynthesiser::refreshVoiceList() const
{
    // The lists are rebuilt only when the pool's size differs from the one last seen, which keeps
    // this cheap enough to call at every entry.
    if (voiceListSize == voices.size())
        return;

    voiceList.clear();
    for (auto* v : voices)
    {
        auto* vv = dynamic_cast<VantorelVoice*> (v);
        if (vv != nullptr)
            vv->setWorkArea (workArea.get());
        // A voice of another class is entered as null rather than left out, so that an index means
        // the same voice here and in the pool.
        voiceList.push_back (vv);
    }
    // The word count below rounds up: 100 voices need two words. Every bit is set, also those past
    // the end of the pool, which forEachLiveVoice stops at.
    voiceListSize = voices.size();
    // Any voice may be playing after a change of the pool; the next walks sort them out.
    liveVoices.assign ((size_t)(voiceListSize + 63) / 64, ~std::uint64_t{0});
    anyLive.store (voiceListSize > 0, std::memory_order_relaxed);
}

void VantorelSynthesiser::noteLiveVoices() noexcept
{
    bool any = false;
    for (const auto word : liveVoices)
        any = any || word != 0;
    // Relaxed order publishes the flag alone; a reader must not take it as a sign that other data
    // is ready.
    anyLive.store (any, std::memory_order_relaxed);
}

// Has to follow each startVoice, because a voice without its bit is not visited by
// forEachLiveVoice and so not rendered. Pool index 70 sets bit 6 of word 1.
void VantorelSynthesiser::markLive (const juce::SynthesiserVoice* voice) noexcept
{
    for (int i = 0; i < voices.size(); ++i)
        if (voices.getUnchecked (i) == voice)
        {
            liveVoices[(size_t)i / 64] |= std::uint64_t{1} << (i % 64);
            anyLive.store (true, std::memory_order_relaxed);
            return;
        }
}

// Visits the live voices in pool order; a voice found without a note leaves the set.
template <typename Visit>
void VantorelSynthesiser::forEachLiveVoice (Visit&& visit)
{
    refreshVoiceList();
    const int count = voices.size();
    for (size_t w = 0; w < liveVoices.size(); ++w)
    {
        // The walk uses up a copy, so bits can be cleared in liveVoices[w] without upsetting the
        // loop.
        std::uint64_t bits = liveVoices[w];
        while (bits != 0)
        {
            // Takes the lowest set bit: for binary 1100 the index is 2, bit is 0100, and 1000
            // remains for the next round.
            const int i = (int)w * 64 + __builtin_ctzll (bits);
            const std::uint64_t bit = bits & (~bits + 1);
            bits ^= bit;
            if (i >= count)
                break;
            auto* voice = voices.getUnchecked (i);
            // Voices are pruned lazily: one that ends during its visit keeps its bit until the
            // next walk finds it without a note.
            if (voice->getCurrentlyPlayingNote() < 0)
            {
                liveVoices[w] &= ~bit;
                continue;
            }
            visit (i, voice);
        }
    }
    noteLiveVoices();
}

// Finds the next marked slot after index, or -1. It reads the bits alone, so the slot may hold a
// voice that has since ended, or lie past the end of the pool.
int VantorelSynthesiser::nextLiveVoice (int index) const noexcept
{
    for (auto w = (size_t)(index + 1) / 64; w < liveVoices.size(); ++w)
    {
        const int first = (int)w * 64;
        std::uint64_t bits = liveVoices[w];
        // In the word holding index + 1, the slots up to index are masked off. For index 65 that
        // is word 1 shifted by 2, which hides slots 64 and 65. The shift stays below 64.
        if (index + 1 > first)
            bits &= ~std::uint64_t{0} << (index + 1 - first);
        if (bits != 0)
            return first + __builtin_ctzll (bits);
    }
    return -1;
}

// Gives null both past the end of the list and for a voice of another class, so callers need one
// test. The index must not be negative.
VantorelVoice* VantorelSynthesiser::vantorelVoice (int index) const noexcept
{
    return index < (int)voiceList.size() ? voiceList[(size_t)index] : nullptr;
}

bool VantorelSynthesiser::isFading (int index) const noexcept
{
    const auto* v = vantorelVoice (index);
    return v != nullptr && v->isFading();
}

// Tells whether candidate should be stolen before best, so it looks from the far end of the
// priority: with low priority, key 72 goes before key 60, and with last priority the older voice
// goes first.
bool VantorelSynthesiser::prefers (const juce::SynthesiserVoice* candidate,
                                   const juce::SynthesiserVoice* best) const noexcept
{
    switch (notePriority)
    {
    case priorityLow:
        return candidate->getCurrentlyPlayingNote() > best->getCurrentlyPlayingNote();
    case priorityHigh:
        return candidate->getCurrentlyPlayingNote() < best->getCurrentlyPlayingNote();
    case priorityLast:
        return candidate->wasStartedBefore (*best);
    default:
        return false;
    }
}

void VantorelSynthesiser::setVoiceCap (int cap) noexcept
{
    const juce::ScopedLock sl (lock);
    // The cap counts distinct keys in findFreeVoice, not voices, and at least one key is allowed.
    voiceCap = juce::jmax (1, cap);
    refreshVoiceList();
}

VantorelSynthesiser::HeldNote VantorelSynthesiser::getHeldNote (int index) const noexcept
{
    // An index outside the list yields a default entry instead of reading past the held notes.
    return index >= 0 && index < heldNoteCount ? heldNotes[index] : HeldNote{};
}

void VantorelSynthesiser::clearHeldNotes() noexcept
{
    // Only the bookkeeping is reset; a sounding voice plays on.
    heldNoteCount = 0;
    monoNote = -1;
}

int VantorelSynthesiser::voiceCapFromValue (float value) noexcept
{
    static constexpr int caps[6] = {4, 8, 16, 32, 64, 128};
    // Six equal steps: 0.5 gives index 3, a cap of 32. The value 1.0 gives 6 and needs the clamp
    // to reach the last entry, 128.
    const int index = std::clamp ((int)(6.0f * std::clamp (value, 0.0f, 1.0f)), 0, 5);
    return caps[index];
}

int VantorelSynthesiser::notePriorityFromValue (float value) noexcept
{
    // Thirds of the range: 0.4 gives 1, and 1.0 gives 3, which is clamped to 2.
    return std::clamp ((int)std::floor (3.0f * value), 0, 2);
}

//==============================================================================
juce::SynthesiserVoice* VantorelSynthesiser::findFreeVoice (juce::SynthesiserSound* sound, int channel,
                                                            int key, bool stealIfNoneAvailable) const
{
    refreshVoiceList();

    // Census: the first free voice, and the distinct keys of the sounding voices that are not
    // fading out.
    bool seen[128]{};
    int distinctKeys = 0;
    bool keySounding = false;
    juce::SynthesiserVoice* freeVoice = nullptr;

    for (int i = 0; i < voices.size(); ++i)
    {
        auto* v = voices.getUnchecked (i);
        if (v == nullptr || !v->canPlaySound (sound))
            continue;
        if (!v->isVoiceActive())
        {
            if (freeVoice == nullptr)
                freeVoice = v;
            continue;
        }
        // A fading voice is neither free nor counted, so a stolen key makes room under the cap as
        // soon as its fade begins.
        if (isFading (i))
            continue;

        const int k = v->getCurrentlyPlayingNote();
        if (k >= 0 && k < 128)
        {
            // Several voices on one key use up one place under the cap.
            if (!seen[k])
            {
                seen[k] = true;
                ++distinctKeys;
            }
            if (k == key)
                keySounding = true;
        }
    }

    // With a cap of 4 and keys 60, 64, 67 and 71 sounding, a new 72 has to steal, while another 60
    // takes a free voice at once.
    if ((keySounding || distinctKeys < voiceCap) && freeVoice != nullptr)
        return freeVoice;

    if (!stealIfNoneAvailable)
        return nullptr;

    const int victim = pickVictimKey (sound, key);
    // No other key can give way, so the cap yields to a free voice if there is one; otherwise the
    // result is null.
    if (victim < 0)
        return freeVoice;

    // The victim fades in its own voices while the new note starts in the free one, so the two
    // overlap instead of cutting off.
    fadeOutKey (sound, victim);

    if (freeVoice != nullptr)
        return freeVoice;

    // With the pool used up, a sounding voice must be taken over directly.
    return findVoiceToSteal (sound, channel, key);
}

// Channel and key play no part here; the note priority alone chooses. Fading voices are passed
// over, so the result is null when nothing else is sounding.
juce::SynthesiserVoice* VantorelSynthesiser::findVoiceToSteal (juce::SynthesiserSound* sound, int, int) const
{
    refreshVoiceList();

    juce::SynthesiserVoice* best = nullptr;
    for (int i = 0; i < voices.size(); ++i)
    {
        auto* v = voices.getUnchecked (i);
        if (v == nullptr || !v->canPlaySound (sound) || !v->isVoiceActive() || isFading (i))
            continue;
        if (best == nullptr || prefers (v, best))
            best = v;
    }
    return best;
}

// Uses the same order as prefers but returns a key, and leaves out newKey so that a note never
// pushes out its own key. With high priority and keys 48, 60 and 72 the victim is 48. Returns -1
// if no key qualifies.
int VantorelSynthesiser::pickVictimKey (juce::SynthesiserSound* sound, int newKey) const noexcept
{
    const juce::SynthesiserVoice* best = nullptr;
    for (int i = 0; i < voices.size(); ++i)
    {
        auto* v = voices.getUnchecked (i);
        if (v == nullptr || !v->canPlaySound (sound) || !v->isVoiceActive() || isFading (i))
            continue;
        const int k = v->getCurrentlyPlayingNote();
        if (k < 0 || k > 127 || k == newKey)
            continue;

        if (best == nullptr)
            best = v;
        else if (notePriority == priorityLow    ? k > best->getCurrentlyPlayingNote()
                 : notePriority == priorityHigh ? k < best->getCurrentlyPlayingNote()
                                                : v->wasStartedBefore (*best))
            best = v;
    }
    return best != nullptr ? best->getCurrentlyPlayingNote() : -1;
}

// Fades every voice on the key, on whatever channel, since the key as a whole has to leave the
// count. It can be const, as findFreeVoice needs, because it changes the voices and not the
// synthesiser's own members.
void VantorelSynthesiser::fadeOutKey (juce::SynthesiserSound* sound, int key) const noexcept
{
    for (int i = 0; i < voices.size(); ++i)
    {
        auto* v = voices.getUnchecked (i);
        if (v == nullptr || !v->canPlaySound (sound) || !v->isVoiceActive() || isFading (i))
            continue;
        if (v->getCurrentlyPlayingNote() != key)
            continue;
        if (auto* vv = vantorelVoice (i))
            vv->startStealFade();
    }
}

//==============================================================================
void VantorelSynthesiser::noteOn (int channel, int key, float velocity)
{
    // Kept in both modes: updateVoiceMode stops voices whose key is not marked here.
    if (key >= 0 && key < 128)
        keyDown[key] = true;

    const juce::ScopedLock sl (lock);
    refreshVoiceList();

    if (!monoMode)
    {
        // Each sound that accepts the key and channel gets a voice of its own.
        for (auto* sound : sounds)
        {
            if (!sound->appliesToNote (key) || !sound->appliesToChannel (channel))
                continue;

            // A re-struck key releases its old voice normally; the new voice takes over its phases.
            VantorelVoice* previous = nullptr;
            for (int i = 0; i < voices.size(); ++i)
            {
                auto* v = voices.getUnchecked (i);
                if (v->getCurrentlyPlayingNote() == key && v->isPlayingChannel (channel))
                {
                    // Among several matches the first in pool order hands over its phases, but all
                    // of them are released.
                    if (previous == nullptr)
                        previous = vantorelVoice (i);
                    stopVoice (v, 1.0f, true);
                }
            }

            auto* voice = findFreeVoice (sound, channel, key, isNoteStealingEnabled());
            if (voice == nullptr)
                continue;

            // The handover is filled before startVoice, so that it is in place when the new note
            // begins.
            if (previous != nullptr)
                if (auto* target = dynamic_cast<VantorelVoice*> (voice))
                    previous->capturePhases (target->handover);

            startVoice (voice, sound, channel, key, velocity);
            markLive (voice);
        }
        return;
    }

    const int previousMonoNote = monoNote;
    // Taking the key out first keeps it from being listed twice and moves a re-struck key to the
    // end, the newest place.
    removeHeldNote (channel, key);
    if (heldNoteCount < maxHeldNotes)
        heldNotes[heldNoteCount++] = {channel, key, velocity};

    const int i = pickHeldNote();
    if (i < 0)
        return;

    const HeldNote entry = heldNotes[i];
    // With low priority and 48 sounding, a new 60 leaves the pick at 48 and nothing starts.
    // Striking 48 again does start it, though the pick has not changed.
    if (entry.note != monoNote || entry.note == key)
        startMonoNote (entry, legatoMode && previousMonoNote >= 0, previousMonoNote >= 0);
}

void VantorelSynthesiser::noteOff (int channel, int key, float velocity, bool allowTailOff)
{
    if (key >= 0 && key < 128)
        keyDown[key] = false;

    if (!monoMode)
    {
        juce::Synthesiser::noteOff (channel, key, velocity, allowTailOff);
        return;
    }

    const juce::ScopedLock sl (lock);
    refreshVoiceList();
    removeHeldNote (channel, key);
    const int i = pickHeldNote();

    // The last key is up. The release goes to the channel the mono note was started on, which can
    // differ from the channel of this event.
    if (i < 0)
    {
        if (monoNote >= 0)
            juce::Synthesiser::noteOff (monoChannel, monoNote, velocity, allowTailOff);
        monoNote = -1;
        return;
    }

    const HeldNote entry = heldNotes[i];
    // Letting go of a silent key changes nothing. With last priority, holding 60 and then
    // releasing 64 brings 60 back.
    if (entry.note != monoNote)
        startMonoNote (entry, legatoMode, true);
}

void VantorelSynthesiser::allNotesOff (int midiChannel, bool allowTailOff)
{
    // JUCE's lock is re-entrant, so the base class may take it again inside this call.
    const juce::ScopedLock sl (lock);
    juce::Synthesiser::allNotesOff (midiChannel, allowTailOff);
    heldNoteCount = 0;
    std::fill (std::begin (keyDown), std::end (keyDown), false);
    monoNote = -1;
}

void VantorelSynthesiser::setCurrentPlaybackSampleRate (double newRate)
{
    // The comparison must come before the base call, which replaces the old rate. Voices are cut
    // without a tail, as their running state belongs to the old rate.
    if (newRate != getSampleRate())
    {
        const juce::ScopedLock sl (lock);
        refreshVoiceList();
        for (int i = 0; i < voices.size(); ++i)
            if (auto* v = vantorelVoice (i))
                v->stopImmediately();
    }
    juce::Synthesiser::setCurrentPlaybackSampleRate (newRate);
}

int VantorelSynthesiser::getNumActiveVoices() const
{
    const juce::ScopedLock sl (lock);
    // Counts over the whole pool rather than the live bits, so this const query does not prune
    // anything. Fading voices count while they are active.
    int count = 0;
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* voice = getVoice (i); voice != nullptr && voice->isVoiceActive())
            ++count;
    return count;
}

//==============================================================================
void VantorelSynthesiser::removeHeldNote (int channel, int note) noexcept
{
    for (int i = 0; i < heldNoteCount; ++i)
    {
        if (heldNotes[i].note == note && heldNotes[i].channel == channel)
        {
            // Closing the gap in order matters, because pickHeldNote reads the last entry as the
            // newest. One removal is enough, since noteOn keeps each channel and note pair single.
            for (int j = i + 1; j < heldNoteCount; ++j)
                heldNotes[j - 1] = heldNotes[j];
            --heldNoteCount;
            heldNotes[heldNoteCount] = HeldNote{};
            return;
        }
    }
}

// Returns an index into heldNotes, or -1 when no key is held.
int VantorelSynthesiser::pickHeldNote() const noexcept
{
    if (heldNoteCount <= 0)
        return -1;
    if (notePriority == priorityLast)
        return heldNoteCount - 1;

    int best = 0;
    for (int i = 1; i < heldNoteCount; ++i)
    {
        // The strict comparisons keep the earlier entry when the same note is held on two
        // channels.
        const bool better = notePriority == priorityLow ? heldNotes[i].note < heldNotes[best].note
                                                        : heldNotes[i].note > heldNotes[best].note;
        if (better)
            best = i;
    }
    return best;
}

// Moves the mono line to entry. The current voice is started again in place if the change is
// legato or its note is still held; otherwise it is released with its tail and findFreeVoice
// supplies another. Without a matching sound or a voice it returns with monoNote unchanged.
void VantorelSynthesiser::startMonoNote (const HeldNote& entry, bool legato, bool glide)
{
    juce::SynthesiserSound* sound = nullptr;
    for (auto* s : sounds)
        if (s->appliesToNote (entry.note) && s->appliesToChannel (entry.channel))
        {
            sound = s;
            break;
        }
    if (sound == nullptr)
        return;

    // The voice playing the current mono note; any duplicates are released.
    juce::SynthesiserVoice* current = nullptr;
    if (monoNote >= 0)
    {
        for (int i = 0; i < voices.size(); ++i)
        {
            auto* v = voices.getUnchecked (i);
            if (v == nullptr || !v->isVoiceActive() || isFading (i) || !v->canPlaySound (sound))
                continue;
            if (v->getCurrentlyPlayingNote() != monoNote || !v->isPlayingChannel (monoChannel))
                continue;
            if (current == nullptr)
                current = v;
            else
                stopVoice (v, 1.0f, true);
        }
    }

    auto* currentVoice = dynamic_cast<VantorelVoice*> (current);
    // Even without legato a held voice is reused; only one already released is left to ring out
    // beside the new note.
    const bool continued =
        current != nullptr && (legato || (currentVoice != nullptr && currentVoice->isHeld()));
    // Read before the old voice is stopped, while it still has the frequency of the sounding note.
    const float previousFrequency = currentVoice != nullptr ? currentVoice->noteFrequency : 0.0f;

    if (current != nullptr && !continued)
        stopVoice (current, 1.0f, true);

    juce::SynthesiserVoice* target = current;
    if (current == nullptr || !continued)
    {
        target = findFreeVoice (sound, entry.channel, entry.note, true);
        if (target == nullptr)
            return;
        // A different voice has no pitch of this line to glide from, so it is given the old
        // voice's frequency.
        if (current != nullptr && previousFrequency > 0.0f)
            if (auto* t = dynamic_cast<VantorelVoice*> (target))
                t->noteFrequency = previousFrequency;
    }

    // Both flags are set before startVoice, so that they are there when the note begins.
    if (auto* t = dynamic_cast<VantorelVoice*> (target))
    {
        t->legatoStart = legato;
        t->glideFromPrevious = glide;
    }
    startVoice (target, sound, entry.channel, entry.note, entry.velocity);
    markLive (target);

    // This pair is how noteOff and the next startMonoNote find the sounding voice.
    monoNote = entry.note;
    monoChannel = entry.channel;
}

//==============================================================================
void VantorelSynthesiser::renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // The block values the voices without routes of their own share are read afresh per call.
    blockShare->filled = false;

    // The voices share one engine state: the first one's paths say whether they render in groups,
    // and its cache serves the pass.
    refreshVoiceList();
    const auto* first = vantorelVoice (0);
    const vantorel::ParameterPass pass (first != nullptr ? first->getValueCache() : nullptr);
    const bool grouped = first != nullptr && first->getPaths().groups && vantorel::VoiceGroupRender::available();

    // What isVoiceActive checks (our voices keep JUCE's test), without a virtual call per voice.
    if (numSamples <= 0 || !grouped)
    {
        forEachLiveVoice ([&] (int i, juce::SynthesiserVoice* voice)
        {
            auto* vv = vantorelVoice (i);
            // The share is lent for this one call and taken back, so no voice keeps the pointer
            // between blocks.
            if (vv != nullptr)
                vv->useBlockShare (blockShare.get());
            voice->renderNextBlock (buffer, startSample, numSamples);
            if (vv != nullptr)
                vv->useBlockShare (nullptr);
        });
        return;
    }

    // Runs of consecutive voices that can share lanes render as groups; the others alone, in
    // their place, so every voice still adds into the outputs in the pool's order.
    constexpr int groupSize = vantorel::VoiceGroupRender::maxVoices;
    VantorelVoice* group[groupSize]{};
    int count = 0;
    // Renders the voices waiting in group and empties it. A single one skips the group renderer.
    // Each voice then returns to the common work area, because the next group reuses the slots.
    const auto flush = [&]
    {
        if (count == 1)
            group[0]->renderBegunCall (buffer, startSample, numSamples);
        else if (count > 1)
            groupRender->render (group, count, buffer, startSample, numSamples);
        for (int j = 0; j < count; ++j)
            group[j]->useWorkArea (workArea.get());
        count = 0;
    };

    forEachLiveVoice ([&] (int i, juce::SynthesiserVoice* voice)
    {
        auto* vv = vantorelVoice (i);
        if (vv == nullptr)
        {
            // The waiting voices are written out first, so that this one still adds in pool order.
            flush();
            voice->renderNextBlock (buffer, startSample, numSamples);
            return;
        }

        // The next live voice's state is on its way while this one sets up.
        const int next = nextLiveVoice (i);
        // The null check also covers a bit past the end of the pool and a voice of another class.
        if (next >= 0 && vantorelVoice (next) != nullptr)
            vantorelVoice (next)->prefetchBlockState();
        // The next slot's area from the start of the call: the block set-up may point into it.
        vv->useWorkArea (groupRender->area (count));
        vv->useBlockShare (blockShare.get());
        // A voice that declines here does not raise count, so the next one is given the same slot.
        if (!vv->beginRender (startSample, numSamples))
        {
            vv->useWorkArea (workArea.get());
            return;
        }
        if (vv->canRenderInGroup())
        {
            group[count++] = vv;
            // Flushing as soon as the group is full keeps count below groupSize, so area (count)
            // is in range for the next voice.
            if (count == groupSize)
                flush();
            return;
        }
        // With three voices waiting, this one was set up in area 3 while the flush works in 0 to
        // 2, so its prepared block survives.
        flush(); // its area is not one of the group's
        vv->renderBegunCall (buffer, startSample, numSamples);
        vv->useWorkArea (workArea.get());
    });
    // The last run is usually shorter than a full group and is still waiting here.
    flush();
}

void VantorelSynthesiser::updateVoiceMode (bool mono, bool legato, int cap, int priority)
{
    const juce::ScopedLock sl (lock);
    refreshVoiceList();

    if (mono != monoMode)
    {
        // Held keys are gathered only in mono mode, so a switch either way starts with an empty
        // list.
        heldNoteCount = 0;
        monoNote = -1;
        for (auto* v : voices)
            if (v != nullptr && v->isVoiceActive() && v->isKeyDown())
            {
                stopVoice (v, 1.0f, true);
                // With the key flag cleared, the walk further down does not stop this voice a
                // second time.
                v->setKeyDown (false);
            }
    }

    monoMode = mono;
    legatoMode = mono && legato;
    const int numVoices = voices.size();
    // Mono mode allows one key. Otherwise a cap of 128 on a pool of 32 becomes 32, and an empty
    // pool still gives 1.
    voiceCap = mono && numVoices > 0 ? 1 : juce::jmax (1, juce::jmin (cap, juce::jmax (1, numVoices)));
    notePriority = juce::jlimit (0, 2, priority);
    setNoteStealingEnabled (true);

    // Voices whose key the synthesiser no longer holds down.
    forEachLiveVoice ([this] (int, juce::SynthesiserVoice* v)
    {
        if (!v->isKeyDown() || !v->isVoiceActive())
            return;
        const int k = v->getCurrentlyPlayingNote();
        // A note outside 0 to 127 has no entry in keyDown and is treated as released.
        if (k < 0 || k > 127 || !keyDown[k])
        {
            stopVoice (v, 1.0f, true);
            v->setKeyDown (false);
        }
    });
}

//==============================================================================
VantorelVoice* VantorelSynthesiser::findNewestVoice()
{
    VantorelVoice* newest = nullptr;
    forEachLiveVoice ([&] (int i, juce::SynthesiserVoice*)
    {
        auto* v = vantorelVoice (i);
        if (v == nullptr || !v->isVoiceActive())
            return;
        // Keeps the latest start seen so far; the result stays null if no voice is active.
        if (newest == nullptr || newest->wasStartedBefore (*v))
            newest = v;
    });
    return newest;
}

// Fills the markers, the envelope positions and the newest voice's modulation in one walk, and
// returns the number of markers written.
int VantorelSynthesiser::snapshotVoices (vantorel::VoiceMarkers& markers, float time[numEnvelopeSlots],
                                         float level[numEnvelopeSlots], float segment[numEnvelopeSlots],
                                         float startLevel[numEnvelopeSlots], float fraction[numEnvelopeSlots],
                                         float newest[numModulationValues])
{
    for (int k = 0; k < numEnvelopeSlots; ++k)
    {
        // -1 stands for no position, so a slot that no voice reaches can be told from one at time
        // 0.
        time[k] = segment[k] = fraction[k] = -1.0f;
        level[k] = startLevel[k] = 0.0f;
    }
    std::fill (newest, newest + numModulationValues, 0.0f);

    const juce::ScopedLock sl (lock);
    int count = 0;
    VantorelVoice* newestVoice = nullptr;
    forEachLiveVoice ([&] (int i, juce::SynthesiserVoice*)
    {
        auto* v = vantorelVoice (i);
        if (v == nullptr || !v->isVoiceActive())
            return;
        if (newestVoice == nullptr || newestVoice->wasStartedBefore (*v))
            newestVoice = v;

        // The capacity limits the markers alone; later voices still count for the newest voice and
        // the envelopes.
        if (count < vantorel::VoiceMarkers::capacity)
        {
            vantorel::VoiceMarker m;
            m.keyPosition = juce::jlimit (0.0f, 1.0f, (float)v->getCurrentlyPlayingNote() / 127.0f);
            m.velocity = v->curvedVelocity;
            m.releaseVelocity = v->releaseVelocity;
            m.sounding = v->isSounding() ? 1 : 0;

            bool duplicate = false;
            for (int j = 0; j < count && !duplicate; ++j)
            {
                const auto& o = markers.markers[j];
                // Voices that would give the same marker share one. Neighbouring keys lie 1/127,
                // about 0.0079, apart, so the tolerance does not merge them.
                duplicate = std::abs (o.keyPosition - m.keyPosition) <= 1.0e-4f &&
                            std::abs (o.velocity - m.velocity) <= 1.0e-4f &&
                            std::abs (o.releaseVelocity - m.releaseVelocity) <= 1.0e-4f &&
                            o.sounding == m.sounding;
            }
            if (!duplicate)
                markers.markers[count++] = m;
        }

        for (int k = 0; k < numEnvelopeSlots; ++k)
        {
            const auto& e = v->getEnvelope (k);
            const int s = e.segment;
            // A segment needs its end point too, so an envelope outside the curve's segments is
            // skipped.
            if (s < 0 || s + 1 >= e.curve.count)
                continue;
            const float progress = (float)std::min (e.position, 1.0);
            const float x0 = e.curve.points[s].x, x1 = e.curve.points[s + 1].x;
            // Progress runs linearly between the segment's points: halfway from 0.2 to 0.6 is 0.4.
            const float t = x0 + (x1 - x0) * progress;
            // Each slot keeps the voice least far along its curve, so different slots may show
            // different voices.
            if (t >= 0.0f && (time[k] < 0.0f || time[k] > t))
            {
                time[k] = t;
                // The level is given relative to the depth; a depth near zero yields 0 instead of
                // a huge quotient.
                level[k] = e.stages.depth > 1.0e-6f ? e.output / e.stages.depth : 0.0f;
                segment[k] = (float)s;
                startLevel[k] = e.startLevel;
                fraction[k] = e.position > 0.0 ? progress : 0.0f;
            }
        }
    });

    // The newest voice is known only after the full walk; the lock is still held, so it cannot
    // change in between.
    if (newestVoice != nullptr)
        newestVoice->collectModulation (newest);

    return count;
}

void VantorelSynthesiser::snapshotNewestVoice (float newest[numModulationValues])
{
    // collectNewestVoice leaves the array untouched when nothing plays, so the zeros set here are
    // the result for silence.
    std::fill (newest, newest + numModulationValues, 0.0f);
    collectNewestVoice (newest);
}

void VantorelSynthesiser::collectNewestVoice (float values[numModulationValues])
{
    // The lock spans both the search and the reading, so the voice found is still the one being
    // read.
    const juce::ScopedLock sl (lock);
    if (auto* v = findNewestVoice())
        v->collectModulation (values);
}
