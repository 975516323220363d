#include "ui/toolkit/OnScreen.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

// The parents answered during the current pass, in an open-addressed table on their addresses:
// a walk asks about a few hundred parents, each many times. A slot counts only in the pass whose
// number it holds, so a new pass starts empty without clearing; the table allocates only when it
// grows.
struct PassAnswers
{
    struct Slot
    {
        const juce::Component* component = nullptr;
        juce::uint32 pass = 0;
        bool shown = false;
    };

    bool active = false;
    juce::uint32 pass = 1;
    size_t used = 0;
    std::vector<Slot> slots = std::vector<Slot> (512);

    Slot& slotFor (const juce::Component* c) noexcept
    {
        const auto mask = slots.size() - 1;
        auto i = (size_t) (((std::uint64_t) reinterpret_cast<std::uintptr_t> (c) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (slots[i].pass == pass && slots[i].component != c)
            i = (i + 1) & mask;
        return slots[i];
    }

    const Slot* find (const juce::Component* c) noexcept
    {
        auto& slot = slotFor (c);
        return slot.pass == pass ? &slot : nullptr;
    }

    void add (const juce::Component* c, bool shown)
    {
        if (2 * (used + 1) > slots.size())
            grow();
        slotFor (c) = {c, pass, shown};
        ++used;
    }

    void grow()
    {
        auto old = std::move (slots);
        slots.assign (old.size() * 2, Slot{});
        for (const auto& slot : old)
            if (slot.pass == pass)
                slotFor (slot.component) = slot;
    }

    void endPass() noexcept
    {
        active = false;
        used = 0;
        if (++pass == 0) // after four billion passes the old numbers come round again
        {
            std::fill (slots.begin(), slots.end(), Slot{});
            pass = 1;
        }
    }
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

    if (const auto* known = answers.find (parent))
        return known->shown;
    const bool shown = shownInPass (answers, *parent);
    answers.add (parent, shown);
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
    passAnswers().endPass();
}

bool isShownOnScreen (const juce::Component& component)
{
    auto& answers = passAnswers();
    return answers.active ? shownInPass (answers, component) : shownWithoutPass (component);
}
} // namespace vantorel
