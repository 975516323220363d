#pragma once

#include "ui/panel/ModulationPreviewCache.h"
#include "ui/panel/PanelAudit.h"
#include "ui/toolkit/DragPointer.h"
#include "ui/toolkit/FrameTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>

class VantorelProcessor;

// An oscillator's pitch offset as three readouts side by side (semitones, cents, semitones with
// three decimals), or one frequency readout while the fixed-frequency switch is on. Each readout
// drags in its own step, opens typed entry on a click, resets its part on Ctrl-click or double
// click; right-click opens the route menu, and a dropped source makes a route. Message thread only.

namespace vantorel
{
// Pitch offsets in integer units of 1/10000 semitone, +-100.99 semitones.
namespace pitchUnits
{
constexpr int limit = 1009900;
int fromNormalised (float x) noexcept;
float toNormalised (int v) noexcept;
int semitonesOf (int v) noexcept;
int centsOf (int v) noexcept;
double frequencyOf (int v) noexcept;
// The frequency readout: its number and whether it is in kHz.
juce::String frequencyText (int v, bool& kiloHertz);
} // namespace pitchUnits

class PitchField : public juce::Component,
                   public juce::DragAndDropTarget,
                   public FrameTimer,
                   public audit::OwnsParameters
{
public:
    enum Grab : int
    {
        none = 0,
        semitones = 1,
        cents = 2,
        fine = 3,
        frequency = 4
    };

    PitchField (juce::AudioProcessorValueTreeState& state, const juce::String& pitchId, const juce::String& fixedId);
    ~PitchField() override;

    juce::StringArray ownedParameterIds() const override;

    void openTypedValue (Grab g);
    bool refreshReadout();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void onFrame() override;

    Grab grabAt (juce::Point<float> p) const;
    juce::Rectangle<float> zoneBounds (Grab g) const;
    // The texts the readouts draw for a value (upper-cased as painted).
    static juce::String readoutText (Grab g, int v);
    // The font size the readouts share at this size.
    float readoutFontHeight() const;
    void resetPart (Grab g);

    // Whether the frame work runs: the component is showing (tests replace it).
    std::function<bool()> showingTest;

    int getBaseValue() const noexcept { return baseValue; }
    int getShownValue() const noexcept { return shownValue; }
    bool isFixed() const noexcept { return fixed; }
    bool isModulated() const noexcept { return modulated; }
    bool hasRoutes() const noexcept { return routed; }
    Grab getGrab() const noexcept { return grab; }
    Grab getHover() const noexcept { return hover; }
    bool isDropHighlighted() const noexcept { return dropHighlight; }
    juce::TextEditor* getValueEntry() const noexcept { return valueEntry.get(); }

private:
    void setUnits (int v, bool asGesture);
    void setDropHighlight (bool on);

    juce::String ownedId;
    VantorelProcessor* processor = nullptr;
    juce::String destinationId;
    int destinationIndex = -1;
    ModulationPreviewCache previewCache;
    bool fixed = false;
    juce::RangedAudioParameter* pitchParameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> pitchAttachment;
    juce::RangedAudioParameter* fixedParameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> fixedAttachment;
    int baseValue = 0;
    int shownValue = 0;
    bool modulated = false;
    bool routed = false;
    std::int64_t lastMatrixRevision = -1;
    std::unique_ptr<juce::TextEditor> valueEntry;
    float dragStartValue = 0.0f;
    int dragStartY = 0;
    DragPointer dragPointer;
    Grab grab = none, hover = none;
    bool dropHighlight = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchField)
};
} // namespace vantorel
