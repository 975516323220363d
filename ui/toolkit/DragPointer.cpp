/*
 * Accumulates the scaled travel of a drag into a virtual pointer position. begin sets the starting
 * point, follow adds each event's movement times the current gain, and mouseUp ends a capture and
 * puts the system pointer back. The gain is read from process-wide settings on every follow, so a
 * mode applied during a drag affects the next event.
 */
#include "ui/toolkit/DragPointer.h"

#include <cmath>

namespace vantorel
{
float mouseSensitivity = 1.0f;
bool mouseAcceleration = false;

const std::array<MouseMode, 4> mouseSensitivities { {
    { "PRECISE", 0.45f, false },
    { "NORMAL", 1.0f, false },
    { "QUICK", 1.75f, false },
    { "SMART", 1.0f, true },
} };

void applyMouseMode (int mode)
{
    const auto& row = mouseSensitivities[(size_t) juce::jlimit (0, 3, mode)];
    mouseSensitivity = row.sensitivity;
    mouseAcceleration = row.acceleration;
}

namespace
{
float desktopScale()
{
    return juce::Desktop::getInstance().getGlobalScaleFactor();
}
} // namespace

DragPointer::~DragPointer()
{
    if (auto* component = owner.get())
        component->removeMouseListener (this);
    owner = nullptr;
}

void DragPointer::begin (const juce::MouseEvent& e, bool shouldCapture)
{
    lastRaw = virtualPosition = origin = e.position;
    recentDistance = 0.0;
    recentTime = 0.0;
    lastTime = juce::Time::getMillisecondCounterHiRes();
    if (shouldCapture)
        capture (e);
}

void DragPointer::capture (const juce::MouseEvent& e)
{
    // A second call during a capture changes nothing, so the saved screen position stays that of
    // the first.
    if (captured)
        return;

    if (auto* component = e.eventComponent)
    {
        auto* current = owner.get();
        if (current != component)
        {
            // Listening to one component at a time keeps its mouseUp from arriving through an
            // earlier owner as well.
            if (current != nullptr)
                current->removeMouseListener (this);
            component->addMouseListener (this, false);
            owner = component;
        }
    }

    savedScreenPosition = e.source.getScreenPosition();
    if (const auto scale = desktopScale(); scale != 1.0f)
        savedScreenPosition /= scale;
    hasSavedPosition = true;

    captured = true;
    source = e.source;
    source.enableUnboundedMouseMovement (true);
}

juce::MouseEvent DragPointer::follow (const juce::MouseEvent& e, float maxStep)
{
    const float dx = e.position.x - lastRaw.x;
    const float dy = e.position.y - lastRaw.y;
    double gain = mouseSensitivity;

    if (mouseAcceleration)
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        const double dt = now - lastTime;
        lastTime = now;
        // A pause of 250 ms or more drops the history, so the speed then rests on this event
        // alone; shorter gaps fade it with a 70 ms time constant.
        const double decay = dt >= 250.0 ? 0.0 : std::exp (-dt / 70.0);
        recentTime = std::min (dt, 250.0) + decay * recentTime;
        recentDistance = std::hypot ((double) dx, (double) dy) + decay * recentDistance;
        const double speed = recentTime > 0.0 ? recentDistance / (recentTime / 1000.0) : 0.0;
        // Up to 60 px/s gives a gain of 0.1, from 700 px/s it is 2.0. Moving 4 px in the first 10
        // ms is 400 px/s, so t is 0.53 and the gain about 1.48, times the sensitivity.
        const double t = juce::jlimit (0.0, 1.0, (speed - 60.0) / 640.0);
        gain = (std::sqrt (t) * 1.9 + 0.1) * mouseSensitivity;
    }

    if (e.mods.isShiftDown())
        gain *= 0.1;

    virtualPosition.x += (float) (dx * gain);
    virtualPosition.y += (float) (dy * gain);
    lastRaw = e.position;

    if (maxStep > 0.0f)
    {
        // The clamp is stored, so travel past the limit is dropped and turning back moves the
        // value at once.
        virtualPosition.x = origin.x + juce::jlimit (-maxStep, maxStep, virtualPosition.x - origin.x);
        virtualPosition.y = origin.y + juce::jlimit (-maxStep, maxStep, virtualPosition.y - origin.y);
    }

    return e.withNewPosition (virtualPosition);
}

void DragPointer::mouseUp (const juce::MouseEvent&)
{
    if (!captured)
        return;
    captured = false;
    // Unbounded movement ends first, so the saved position is the last one the pointer is given.
    source.enableUnboundedMouseMovement (false);
    auto back = savedScreenPosition;
    if (const auto scale = desktopScale(); scale != 1.0f)
        back *= scale;
    source.setScreenPosition (back);
    source.revealCursor();
}
} // namespace vantorel
