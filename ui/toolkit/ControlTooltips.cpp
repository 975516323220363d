#include "ui/toolkit/ControlTooltips.h"

namespace vantorel
{
namespace
{
constexpr int tipDelayMs = 600;
} // namespace

juce::String tooltipFor (juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        {
            auto tip = client->getTooltip();
            if (tip.isNotEmpty())
                return tip;
        }
    return {};
}

ControlTooltipWindow::ControlTooltipWindow (juce::Component* parent) : juce::TooltipWindow (parent, tipDelayMs)
{
    setComponentID ("tooltips");
}

juce::String ControlTooltipWindow::getTipFor (juce::Component& component)
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || component.isCurrentlyBlockedByAnotherModalComponent())
        return {};
    return tooltipFor (component);
}
} // namespace vantorel
