#include "ui/toolkit/OnScreen.h"

#include <array>

namespace vantorel
{
namespace
{
constexpr juce::uint32 minimisedCheckMs = 250;

struct MinimisedAnswer
{
    const juce::ComponentPeer* peer = nullptr;
    juce::uint32 askedAt = 0;
    bool minimised = false;
};

bool isMinimised (juce::ComponentPeer& peer)
{
    // A few windows at most: the editor's and its pop-ups'.
    static std::array<MinimisedAnswer, 4> answers;
    static size_t nextSlot = 0;
    const auto now = juce::Time::getMillisecondCounter();

    for (auto& a : answers)
        if (a.peer == &peer)
        {
            if (now - a.askedAt >= minimisedCheckMs)
            {
                a.minimised = peer.isMinimised();
                a.askedAt = now;
            }
            return a.minimised;
        }

    auto& slot = answers[nextSlot];
    nextSlot = (nextSlot + 1) % answers.size();
    slot = {&peer, now, peer.isMinimised()};
    return slot.minimised;
}
} // namespace

bool isShownOnScreen (const juce::Component& component)
{
    const juce::Component* top = &component;
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (!c->isVisible())
            return false;
        top = c;
    }
    auto* peer = top->getPeer();
    return peer != nullptr && !isMinimised (*peer);
}
} // namespace vantorel
