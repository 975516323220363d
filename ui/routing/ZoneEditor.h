#pragma once

#include "ui/toolkit/FrameTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <memory>

class VantorelProcessor;

// The key and velocity zones of the seven sound layers, one axis at a time: a track per layer
// whose zone bar is dragged by its edges or its body, with lines where the sounding voices fall
// and the name of the newest note. Its owner gives it its bounds and shows it. Message thread.

namespace vantorel
{
class ZoneEditor : public juce::Component,
                   public FrameTimer
{
public:
    struct Layer
    {
        juce::String id;
        juce::String caption;
    };

    enum class Axis : int
    {
        Key = 0,
        Velocity = 1
    };

    enum class ZonePart : int
    {
        None = 0,
        LowEdge = 1,
        HighEdge = 2,
        Body = 3
    };

    struct ZoneHit
    {
        int layer = -1;
        ZonePart part = ZonePart::None;
    };

    static constexpr int numLayers = 7;
    static constexpr int maxMarkers = 16;

    ZoneEditor (VantorelProcessor& processor, juce::AudioProcessorValueTreeState& parameters);
    ~ZoneEditor() override;

    ZoneHit zoneAt (juce::Point<int> position) const;
    // The track of a layer row, where its zone is drawn and dragged.
    juce::Rectangle<int> laneArea (int layer) const;
    // An edge value on the shown axis: the nearest note name, or the velocity in percent.
    juce::String valueText (float value) const;
    // The distinct marker positions of the sounding voices on the shown axis; the count written.
    int markerValues (float* out, int max) const;
    // The attachment of a zone parameter; null when the parameter did not exist at construction.
    juce::ParameterAttachment* attachmentFor (const juce::String& parameterId) const;

    Axis getAxis() const noexcept { return axis; }
    int getLastNote() const noexcept { return lastNote; }
    const Layer& getLayer (int index) const { return layers[(size_t) juce::jlimit (0, numLayers - 1, index)]; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    void onFrame() override;

private:
    struct Geometry;
    Geometry geometry() const;

    juce::String zoneId (int layer, bool high) const;
    juce::RangedAudioParameter* zoneParameter (int layer, bool high) const;
    float zoneValue (int layer, bool high) const;
    void writeZoneValue (int layer, bool high, float value);
    bool layerIsOn (int layer) const;
    int axisButtonAt (juce::Point<int> position) const;
    float trackPosition (int x) const;
    void endDrag();

    VantorelProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    std::array<Layer, numLayers> layers;
    std::map<juce::String, std::unique_ptr<juce::ParameterAttachment>> attachments;
    Axis axis = Axis::Key;
    int dragLayer = -1;
    ZonePart dragPart = ZonePart::None;
    float grabPosition = 0.0f;
    float grabLow = 0.0f, grabHigh = 1.0f;
    int hoverLayer = -1;
    ZonePart hoverPart = ZonePart::None;
    double markerSignature = -1.0; // double: a note number times 1000 leaves a float too coarse
    int lastNote = -1;
    int lastNotes[maxMarkers] {};
    int lastNoteCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoneEditor)
};
} // namespace vantorel
