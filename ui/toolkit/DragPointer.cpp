#include "ui/toolkit/DragPointer.h"

namespace vantorel
{
float& DragPointer::gain() noexcept
{
    static float value = 1.0f;
    return value;
}

void DragPointer::begin (const juce::MouseEvent& e, bool capture)
{
    start = last = virtualPosition = e.position;
    if (capture)
        e.source.enableUnboundedMouseMovement (true, false); // only takes effect while a button is down
}

juce::Point<float> DragPointer::follow (const juce::MouseEvent& e, float maxStep)
{
    const float factor = gain() * (e.mods.isShiftDown() ? 0.1f : 1.0f);
    virtualPosition += (e.position - last) * factor;
    last = e.position;

    if (maxStep > 0.0f)
        virtualPosition = { juce::jlimit (start.x - maxStep, start.x + maxStep, virtualPosition.x),
                            juce::jlimit (start.y - maxStep, start.y + maxStep, virtualPosition.y) };
    return virtualPosition;
}
} // namespace vantorel
