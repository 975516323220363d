/*
 * Puts a one-line text editor over part of a parent component and ends it with either a commit or
 * a cancel. openValueEntry builds and styles the box, then hangs shared commit and cancel closures
 * on its callbacks. The box adds two triggers of its own: plain Tab, and a press outside its
 * bounds seen through a global mouse listener. The first ending sets a shared flag that turns
 * later ones into no-ops, and the deletion itself waits for a later message.
 */
#include "ui/toolkit/ValueEntry.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Theme.h"

namespace vantorel
{
ValueEntryBox::ValueEntryBox()
{
    // Armed on the next message-loop turn, so the click that opened the box cannot close it.
    juce::WeakReference<ValueEntryBox> self (this);
    // The weak reference covers a box deleted before this message arrives; it is then null and no
    // listener is registered.
    juce::MessageManager::callAsync ([self] {
        if (auto* box = self.get())
        {
            box->watchingOutsideClicks = true;
            juce::Desktop::getInstance().addGlobalMouseListener (box);
        }
    });
}

ValueEntryBox::~ValueEntryBox()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    onReturnKey = nullptr;
    onEscapeKey = nullptr;
    onFocusLost = nullptr;
    onClickOutside = nullptr;
    onTab = nullptr;
}

bool ValueEntryBox::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::tabKey && !mods.isShiftDown() && !mods.isCtrlDown()
        && !mods.isAltDown() && onTab)
    {
        onTab();
        return true;
    }
    return juce::TextEditor::keyPressed (key);
}

void ValueEntryBox::mouseDown (const juce::MouseEvent& e)
{
    const auto onScreen = getScreenBounds();
    // As a global listener the box also receives presses on other components, with positions
    // relative to those components, so the conversion to screen coordinates starts from the
    // component of the event.
    auto* from = e.eventComponent != nullptr ? e.eventComponent : this;
    const auto down = from->localPointToGlobal (e.getMouseDownPosition());
    if (onScreen.contains (down))
    {
        if (e.eventComponent == this)
            juce::TextEditor::mouseDown (e);
        return;
    }
    if (watchingOutsideClicks && onClickOutside)
        onClickOutside();
}

void openValueEntry (std::unique_ptr<juce::TextEditor>& holder, juce::Component& parent, juce::Rectangle<int> area,
                     const juce::String& text, std::function<void (const juce::String&)> onCommit)
{
    auto owned = std::make_unique<ValueEntryBox>();
    auto* box = owned.get();
    holder = std::move (owned);

    // A child of the parent, so it draws with the parent's look and feel.
    box->setMultiLine (false, false);
    box->setReturnKeyStartsNewLine (false);
    box->setJustification (juce::Justification::centred);
    applyFont (*box, 11.0f, false, 0.0f, 1);
    box->setBorder ({});
    box->setIndents (2, 0);

    box->setColour (juce::TextEditor::backgroundColourId, palette.entryFill);
    box->setColour (juce::TextEditor::textColourId, palette.text);
    box->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    box->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    box->setColour (juce::CaretComponent::caretColourId, accentFor (parent));

    // Text goes in after the font and colour, because a TextEditor applies those to newly inserted
    // text. The false suppresses the change notification.
    box->setText (text, false);
    parent.addAndMakeVisible (*box);
    box->setBounds (area);
    box->grabKeyboardFocus();
    box->selectAll();

    // A posted close empties the holder only while it still holds this box: a newer box opened
    // into the same holder must survive the older one's close.
    juce::Component::SafePointer<juce::Component> parentRef (&parent);
    juce::WeakReference<ValueEntryBox> boxRef (box);
    // This raw address is read only after the parent is found alive, so the holder must live at
    // least as long as the parent.
    auto* slot = &holder;
    auto ended = std::make_shared<bool> (false);
    auto close = [parentRef, boxRef, slot, ended] {
        *ended = true;
        juce::MessageManager::callAsync ([parentRef, boxRef, slot] {
            if (parentRef == nullptr || boxRef.get() == nullptr || slot->get() != boxRef.get())
                return;
            slot->reset();
        });
    };
    auto commit = [boxRef, onCommit = std::move (onCommit), close, ended] {
        if (*ended || boxRef.get() == nullptr)
            return;
        // The text is read first, and close() sets the flag before onCommit runs, so a focus loss
        // caused by onCommit cannot cancel as well.
        const auto typed = boxRef->getText();
        close();
        if (onCommit)
            onCommit (typed);
    };
    auto cancel = [close, ended] {
        if (!*ended)
            close();
    };

    // Assigned after the focus has been grabbed, so nothing during the setup can end the entry.
    box->onReturnKey = commit;
    box->onTab = commit;
    box->onEscapeKey = cancel;
    box->onFocusLost = cancel;
    box->onClickOutside = cancel;
}
} // namespace vantorel
