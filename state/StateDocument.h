#pragma once

#include "engine/modulation/CurveShapeStore.h"
#include "engine/modulation/Graph.h"
#include "engine/modulation/ModulationMatrix.h"
#include "engine/modulation/SequenceStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace vantorel
{
// Everything the state document reads and writes, handed in by the processor. The callbacks
// are the processor's own stores; a null callback leaves that part of the sound alone.
struct StateDocumentParts
{
    juce::AudioProcessorValueTreeState& parameters;
    ModulationMatrix& matrix;
    CurveShapeStore& curves;
    SequenceStore& sequence;

    std::function<juce::String (int macro)> getMacroName;                  // macro 0..7
    std::function<void (int macro, const juce::String& name)> setMacroName; // ignores other indices

    // Oscillator 0..2: the catalogue index of its wave; the setter stores the index (atomic
    // exchange), requests the table, and returns whether the index changed.
    std::function<int (int oscillator)> getWaveIndex;
    std::function<bool (int oscillator, int waveIndex)> setWaveIndex;

    // Compiles the graph into the route plan (RoutePlanStore::commitGraph).
    std::function<void (const Graph& graph)> commitGraph;

    // Asks the audio thread to return its note pipeline to rest at the start of its next block.
    // Must not touch the audio thread's lists itself.
    std::function<void()> requestPlaybackReset;

    // Runs the change of every store while the audio thread renders no block, so that each
    // block plays either the old sound or the new one; null runs it at once.
    std::function<void (const std::function<void()>& change)> changeBetweenBlocks;

    // Builds the table of a wave that a loaded sound names, before the change; may be null.
    std::function<void (int waveIndex)> prepareWave;
};

// The whole sound as one "PARAMS" element. Never null.
std::unique_ptr<juce::XmlElement> writeStateDocument (const StateDocumentParts& parts);

// Replaces the whole sound from a "PARAMS" element. False, with nothing changed and one log
// line, when the root has another tag. sizeInBytes only goes into the log lines.
bool readStateDocument (const StateDocumentParts& parts, const juce::XmlElement& document,
                        int sizeInBytes = 0);

// The document in the framework's binary XML container (getStateInformation).
void writeStateInformation (const StateDocumentParts& parts, juce::MemoryBlock& destination);

// The container from a host (setStateInformation). Outside bytes: anything that is not a
// container holding a bounded, well-formed document is refused with false and one log line.
bool readStateInformation (const StateDocumentParts& parts, const void* data, int sizeInBytes);

// The document as XML text in the framework's default text format; empty on failure.
juce::String capturePatchXml (const StateDocumentParts& parts);

// Loads a document given as text, keeping the editor's own "ui" properties (every one that is
// not a curve shape). False when the text is not XML or the document was not taken.
bool applyPatchXml (const StateDocumentParts& parts, const juce::String& text);

// One oscillator wave per "osc1".."osc3" property; false, with no change, unless all three name
// a wave.
bool applyWaveforms (const StateDocumentParts& parts, const juce::var& waves);
} // namespace vantorel
