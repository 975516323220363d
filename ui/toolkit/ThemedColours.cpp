/*
 * Keeps a process-wide list tying a colour function to a component and colour id, so that colours
 * set on framework components can be worked out again when the theme changes.
 */
#include "ui/toolkit/ThemedColours.h"

#include <algorithm>

namespace vantorel
{
std::vector<ThemedColourBinding>& themedColourBindings()
{
    static std::vector<ThemedColourBinding> bindings;
    return bindings;
}

void bindThemedColour (juce::Component& component, int colourId, std::function<juce::Colour()> colour)
{
    if (colour == nullptr)
        return;

    // Evaluated before the function is moved into the list below; afterwards the parameter is no
    // longer usable.
    component.setColour (colourId, colour());

    for (auto& binding : themedColourBindings())
    {
        if (binding.component.get() == &component && binding.colourId == colourId)
        {
            binding.colour = std::move (colour);
            return;
        }
    }

    themedColourBindings().push_back ({&component, colourId, std::move (colour)});
}

void reapplyThemedColours()
{
    auto& bindings = themedColourBindings();
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [] (const ThemedColourBinding& b) { return b.component == nullptr; }),
                    bindings.end());

    // A colour function must not bind a new colour from here, since push_back may reallocate the
    // vector being walked.
    for (auto& binding : bindings)
    {
        if (auto* component = binding.component.get())
        {
            component->setColour (binding.colourId, binding.colour());
            component->repaint();
        }
    }
}
} // namespace vantorel
