#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Hooks the developer tools' audits use on panel components.

namespace vantorel::audit
{
// Implemented by panel components that edit parameters other than through their parameter
// controls; the self-audit walks the component tree and collects these lists.
class OwnsParameters
{
public:
    virtual ~OwnsParameters() = default;
    virtual juce::StringArray ownedParameterIds() const = 0;
};

// Appends "what moved: old -> new" to the report when the rectangles differ, entries joined by
// "; ".
void noteMoved (juce::String& report, const juce::String& what, juce::Rectangle<int> before,
                juce::Rectangle<int> after);
} // namespace vantorel::audit
