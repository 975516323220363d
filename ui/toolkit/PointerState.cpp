/*
 * Caches the pointer's screen position from mouse events and answers position and hover questions
 * from it. One shared listener is attached to the tracked components and converts each mouse event
 * to screen coordinates. The list of tracked components tells isOver whether that cached position
 * applies to what is under the pointer or the framework must be asked.
 */
#include "ui/toolkit/PointerState.h"

#include <algorithm>
#include <vector>

namespace vantorel::pointer
{
namespace
{
// Stays finite because position rounds it to int, where a million still fits.
constexpr float unknown = -1.0e6f;

class Tracker : public juce::MouseListener
{
public:
    juce::Point<float> last{unknown, unknown};

    void mouseMove (const juce::MouseEvent& e) override { note (e); }
    void mouseEnter (const juce::MouseEvent& e) override { note (e); }
    void mouseExit (const juce::MouseEvent& e) override { note (e); }
    void mouseDown (const juce::MouseEvent& e) override { note (e); }
    void mouseDrag (const juce::MouseEvent& e) override { note (e); }
    void mouseUp (const juce::MouseEvent& e) override { note (e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override { note (e); }

private:
    void note (const juce::MouseEvent& e)
    {
        // Touch and pen sources are ignored, so last is the mouse's position alone.
        if (e.source.isMouse() && e.eventComponent != nullptr)
            last = e.eventComponent->localPointToGlobal (e.position);
    }
};

Tracker& tracker()
{
    static Tracker instance;
    return instance;
}

std::vector<juce::Component::SafePointer<juce::Component>>& trackedComponents()
{
    static std::vector<juce::Component::SafePointer<juce::Component>> list;
    return list;
}

bool isTracked (const juce::Component& c)
{
    // A tracked ancestor counts, since the listener is registered for nested children too.
    for (auto& t : trackedComponents())
        if (auto* tracked = t.getComponent(); tracked != nullptr && (tracked == &c || tracked->isParentOf (&c)))
            return true;
    return false;
}
} // namespace

void track (juce::Component& component)
{
    // Tracking the same component twice leaves one entry in the list.
    untrack (component);
    component.addMouseListener (&tracker(), true);
    trackedComponents().emplace_back (&component);
}

void untrack (juce::Component& component)
{
    component.removeMouseListener (&tracker());
    auto& list = trackedComponents();
    // Entries whose component was deleted without untrack are dropped here too.
    list.erase (std::remove_if (list.begin(), list.end(),
                                [&] (const auto& t) { return t.getComponent() == nullptr || t.getComponent() == &component; }),
                list.end());
}

juce::Point<float> screenPosition() noexcept { return tracker().last; }

juce::Point<int> position (const juce::Component& relativeTo)
{
    return relativeTo.getLocalPoint (nullptr, screenPosition()).roundToInt();
}

bool isOver (const juce::Component& component, bool includeChildren)
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();
        if (!source.isMouse() || under == nullptr || (under != &component && !(includeChildren && component.isParentOf (under))))
            continue;
        // A window nobody tracks (a pop-up of the framework's) has no position here: ask.
        if (!isTracked (*under))
            return under->isMouseOver (false);
        // The point must hit the component itself, not a child or something covering it, so a
        // stale position outside it does not count.
        if (under->reallyContains (under->getLocalPoint (nullptr, screenPosition()), false))
            return true;
    }
    return false;
}
} // namespace vantorel::pointer
