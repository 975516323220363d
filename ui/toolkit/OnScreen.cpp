#include "ui/toolkit/OnScreen.h"

#include <array>
#include <utility>
#include <vector>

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

bool shownWithoutPass (const juce::Component& component)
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

// The parents answered during the current pass, the latest last: controls are walked parent by
// parent, so a lookup from the back finds its parent at once. Kept between passes, so a pass
// allocates nothing once the list has grown.
struct PassAnswers
{
    bool active = false;
    std::vector<std::pair<const juce::Component*, bool>> parents;
};

PassAnswers& passAnswers()
{
    static PassAnswers answers;
    return answers;
}

bool shownInPass (PassAnswers& answers, const juce::Component& component)
{
    if (!component.isVisible())
        return false;
    auto* parent = component.getParentComponent();
    if (parent == nullptr)
        return shownWithoutPass (component);

    for (auto it = answers.parents.rbegin(); it != answers.parents.rend(); ++it)
        if (it->first == parent)
            return it->second;
    const bool shown = shownInPass (answers, *parent);
    answers.parents.emplace_back (parent, shown);
    return shown;
}
} // namespace

ShownOnScreenPass::ShownOnScreenPass() : outermost (!passAnswers().active)
{
    passAnswers().active = true;
}

ShownOnScreenPass::~ShownOnScreenPass()
{
    if (!outermost)
        return;
    auto& answers = passAnswers();
    answers.active = false;
    answers.parents.clear();
}

bool isShownOnScreen (const juce::Component& component)
{
    auto& answers = passAnswers();
    return answers.active ? shownInPass (answers, component) : shownWithoutPass (component);
}
} // namespace vantorel
