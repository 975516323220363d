#include "ui/toolkit/ValueEntry.h"

#include "ui/toolkit/Fonts.h"

namespace vantorel
{
void openValueEntry (std::unique_ptr<juce::TextEditor>& holder, juce::Component& parent, juce::Rectangle<int> area,
                     const juce::String& initialText, std::function<void (const juce::String&)> onCommit)
{
    holder = std::make_unique<juce::TextEditor>();
    auto* box = holder.get();
    applyNamedFont (*box, namedFontField);
    box->setJustification (juce::Justification::centred);
    box->setBounds (area);
    box->setText (initialText, false);
    box->selectAll();
    parent.addAndMakeVisible (box);

    // Closing deletes the box, so it is deferred out of the box's own callback.
    auto close = [&holder, box, safeParent = juce::Component::SafePointer<juce::Component> (&parent)] {
        juce::MessageManager::callAsync ([&holder, box, safeParent] {
            if (safeParent != nullptr && holder.get() == box)
                holder.reset();
        });
    };

    box->onReturnKey = [box, close, onCommit = std::move (onCommit)] {
        const auto text = box->getText();
        box->setVisible (false);
        close();
        if (onCommit)
            onCommit (text);
    };
    box->onEscapeKey = [box, close] {
        box->setVisible (false);
        close();
    };
    box->onFocusLost = box->onEscapeKey;

    if (box->isShowing())
        box->grabKeyboardFocus();
}
} // namespace vantorel
