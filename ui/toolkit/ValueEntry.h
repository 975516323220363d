#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A one-line text box over any area of any component in which the user types a value. The
// caller owns it through a holder and interprets the committed text. Message thread only.

namespace vantorel
{
class ValueEntryBox : public juce::TextEditor
{
public:
    ValueEntryBox();
    ~ValueEntryBox() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;

    bool isWatchingOutsideClicks() const noexcept { return watchingOutsideClicks; }

    std::function<void()> onClickOutside;
    std::function<void()> onTab;

private:
    bool watchingOutsideClicks = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ValueEntryBox)
};

// Opens a box over `area` of `parent` showing `text` (all selected). Return and Tab commit
// (onCommit, then close); Escape, focus loss and a click outside cancel. Closing is posted and
// deletes the box only while it is still the one in the holder. A box the holder held is deleted.
void openValueEntry (std::unique_ptr<juce::TextEditor>& holder, juce::Component& parent, juce::Rectangle<int> area,
                     const juce::String& text, std::function<void (const juce::String&)> onCommit);
} // namespace vantorel
