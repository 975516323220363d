#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Turns the raw pointer travel of a value drag into a virtual pointer whose travel is scaled by
// the user's mouse mode (a tenth with Shift). Optionally hides the system pointer during the
// drag and puts it back where the drag began. Message thread only.

namespace vantorel
{
// Process-wide drag settings, written by the editor and the settings dialog.
extern float mouseSensitivity;
extern bool mouseAcceleration;

struct MouseMode
{
    const char* name;
    float sensitivity;
    bool acceleration;
};

// Indexed as the settings key "uiMouseSensitivity" stores them.
extern const std::array<MouseMode, 4> mouseSensitivities;

// Clamps the mode to 0..3 and applies its row.
void applyMouseMode (int mode);

class DragPointer : public juce::MouseListener
{
public:
    DragPointer() = default;
    ~DragPointer() override;

    void begin (const juce::MouseEvent& e, bool capture);
    void capture (const juce::MouseEvent& e);
    // e with its position replaced by the virtual position; maxStep > 0 holds it within maxStep
    // pixels of the drag's origin on each axis.
    juce::MouseEvent follow (const juce::MouseEvent& e, float maxStep);
    void mouseUp (const juce::MouseEvent& e) override;

    bool isCaptured() const noexcept { return captured; }
    bool hasSavedScreenPosition() const noexcept { return hasSavedPosition; }
    juce::Point<float> getSavedScreenPosition() const noexcept { return savedScreenPosition; }
    juce::Point<float> getVirtualPosition() const noexcept { return virtualPosition; }
    juce::Point<float> startPosition() const noexcept { return origin; }

private:
    juce::WeakReference<juce::Component> owner;
    juce::Point<float> savedScreenPosition;
    bool hasSavedPosition = false;
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    bool captured = false;
    double recentDistance = 0.0;
    double recentTime = 0.0;
    double lastTime = 0.0;
    juce::Point<float> lastRaw, virtualPosition, origin;

    JUCE_DECLARE_NON_COPYABLE (DragPointer)
};
} // namespace vantorel
