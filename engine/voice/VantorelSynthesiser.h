#pragma once

#include "engine/core/ModDestinations.h"
#include "engine/voice/VoiceMarkers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantorel
{
class VantorelVoice;
class VoiceGroupRender;
struct VoiceWorkArea;
struct VoiceBlockShare;
} // namespace vantorel

// The synthesiser that owns the voices and their one sound. Voice allocation, stealing and
// the mono and legato modes live here; the framework's lock guards all of it.
class VantorelSynthesiser : public juce::Synthesiser
{
public:
    struct HeldNote
    {
        int channel = 0;
        int note = -1;
        float velocity = 0.0f;
    };

    static constexpr int maxHeldNotes = 128;
    static constexpr int numEnvelopeSlots = 18;
    static constexpr int numModulationValues = vantorel::numModDestinations;

    enum NotePriority
    {
        priorityLow = 0,  // the lowest key plays; a steal takes the highest
        priorityLast = 1, // the newest key plays; a steal takes the oldest
        priorityHigh = 2  // the highest key plays; a steal takes the lowest
    };

    VantorelSynthesiser();
    ~VantorelSynthesiser() override;

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff) override;

    // All notes off under the voice lock, then the held-note stack of mono and legato play is
    // emptied, every key is up and the mono note cleared.
    void allNotesOff (int midiChannel, bool allowTailOff) override;

    // A new rate stops every voice at once, held ones included.
    void setCurrentPlaybackSampleRate (double newRate) override;

    // Renders the active voices only: an idle voice has nothing to render, and the whole pool
    // is walked every block.
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

    // Voices sounding now (release tails and steal fades included); takes the voice lock.
    int getNumActiveVoices() const;

    const juce::CriticalSection& getVoiceLock() const noexcept { return lock; }

    // The work area the voices render in by turn; a voice constructed with it skips its own.
    vantorel::VoiceWorkArea* getSharedWorkArea() const noexcept { return workArea.get(); }

    //==============================================================================
    // Voice mode. The note engine's voice-mode update calls updateVoiceMode before each block.
    // Called once after the voices are added, setVoiceCap also hands them the synthesiser's
    // shared work area (off the audio thread).
    void setVoiceCap (int cap) noexcept;
    int getVoiceCap() const noexcept { return voiceCap; }
    void setNotePriority (int priority) noexcept { notePriority = priority; }
    int getNotePriority() const noexcept { return notePriority; }
    void setMonoMode (bool shouldBeMono) noexcept { monoMode = shouldBeMono; }
    bool isMonoMode() const noexcept { return monoMode; }
    void setLegatoMode (bool shouldBeLegato) noexcept { legatoMode = shouldBeLegato; }
    bool isLegatoMode() const noexcept { return legatoMode; }

    int getMonoNote() const noexcept { return monoNote; }
    int getMonoChannel() const noexcept { return monoChannel; }
    int getHeldNoteCount() const noexcept { return heldNoteCount; }
    HeldNote getHeldNote (int index) const noexcept;
    bool isKeyDown (int note) const noexcept { return note >= 0 && note < 128 && keyDown[note]; }

    // Empties the held stack and clears the mono note.
    void clearHeldNotes() noexcept;

    // The whole per-block update: mono and legato switches, the cap (1 in mono mode, else
    // capped by the voices), the priority (clamped to 0..2) and note stealing on; on a change of
    // mono mode the held stack empties and voices with their key down are released; every block,
    // voices whose key is down but not in the key-down table are released.
    void updateVoiceMode (bool mono, bool legato, int cap, int priority);

    // "voice-count" choice (4, 8, 16, 32, 64, "MAX" = 128) and "voice-priority" from their
    // normalised values.
    static int voiceCapFromValue (float value) noexcept;
    static int notePriorityFromValue (float value) noexcept;

    //==============================================================================
    // The editor's view: up to 16 distinct voice markers, the envelope playheads of the
    // least-advanced voice per envelope slot, and the newest voice's per-voice modulation.
    // Returns the marker count.
    int snapshotVoices (vantorel::VoiceMarkers& markers, float time[numEnvelopeSlots],
                        float level[numEnvelopeSlots], float segment[numEnvelopeSlots],
                        float startLevel[numEnvelopeSlots], float fraction[numEnvelopeSlots],
                        float newest[numModulationValues]);
    void snapshotNewestVoice (float newest[numModulationValues]);
    // The newest voice's per-voice modulation written into values (only its routed destinations:
    // the caller clears the rest); nothing is written when no voice sounds.
    void collectNewestVoice (float values[numModulationValues]);

    // False once every voice was found without a note: no voice can sound until one starts.
    // Lock-free, for the audio thread's per-block checks; it turns true when a voice starts.
    bool mayHaveSoundingVoices() const noexcept { return anyLive.load (std::memory_order_relaxed); }

protected:
    juce::SynthesiserVoice* findFreeVoice (juce::SynthesiserSound* sound, int midiChannel, int midiNoteNumber,
                                           bool stealIfNoneAvailable) const override;
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* sound, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    // The voices as VantorelVoices (null for any other kind), refreshed when the count changes.
    void refreshVoiceList() const;
    // Every voice that may be playing has its bit set: startVoice sets it, a walk that finds the
    // voice idle clears it, so the per-block walks never touch the idle voices of the pool.
    void markLive (const juce::SynthesiserVoice* voice) noexcept;
    template <typename Visit>
    void forEachLiveVoice (Visit&& visit);
    vantorel::VantorelVoice* vantorelVoice (int index) const noexcept;
    // The first live voice after index (-1 for none).
    int nextLiveVoice (int index) const noexcept;
    bool isFading (int index) const noexcept;
    bool prefers (const juce::SynthesiserVoice* candidate, const juce::SynthesiserVoice* best) const noexcept;

    void removeHeldNote (int channel, int note) noexcept;
    int pickHeldNote() const noexcept;
    void startMonoNote (const HeldNote& entry, bool legato, bool glide);
    int pickVictimKey (juce::SynthesiserSound* sound, int newKey) const noexcept;
    void fadeOutKey (juce::SynthesiserSound* sound, int key) const noexcept;
    vantorel::VantorelVoice* findNewestVoice();
    void noteLiveVoices() noexcept;

    HeldNote heldNotes[maxHeldNotes];
    int heldNoteCount = 0;
    bool keyDown[128]{};
    int voiceCap = 1;
    int notePriority = priorityLast;
    bool monoMode = false;
    bool legatoMode = false;
    int monoNote = -1;
    int monoChannel = 1;

    std::unique_ptr<vantorel::VoiceWorkArea> workArea; // shared by the voices, which render in turn
    std::unique_ptr<vantorel::VoiceGroupRender> groupRender; // voices in groups, with areas of their own
    std::unique_ptr<vantorel::VoiceBlockShare> blockShare;    // block values of the voices without routes
    mutable std::vector<vantorel::VantorelVoice*> voiceList;
    mutable std::vector<std::uint64_t> liveVoices; // bit i: voice i may be playing
    mutable int voiceListSize = -1;
    mutable std::atomic<bool> anyLive { false }; // some bit of liveVoices is set
};
