#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The two fields at the left of a modulator page's tool strip: the selected node's level in
// percent and its position. Each can be dragged up or down, or clicked and typed into.

namespace vantorel
{
class NodeReadout : public juce::Component
{
public:
    class Field : public juce::Component
    {
    public:
        ~Field() override;

        std::function<void()> onDragStart;
        std::function<void (int)> onDrag;
        std::function<void (juce::String)> onCommit;

        void setText (const juce::String& newText, bool canEdit);
        void clear();
        void openEditor();
        void closeEditor (bool commit);

        const juce::String& getText() const noexcept { return text; }
        bool isEditable() const noexcept { return editable; }
        juce::TextEditor* getEditor() const noexcept { return editor.get(); }

        void resized() override;
        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        juce::Colour accent() const;

        juce::String text{"-"};
        bool editable = false;
        bool dragged = false;
        std::unique_ptr<juce::TextEditor> editor;
    };

    NodeReadout();

    std::function<void()> onDragStart;
    std::function<void (int pixels)> onDragLevel;
    std::function<void (int steps)> onDragPosition;
    std::function<void (float level)> onLevelTyped;
    std::function<void (const juce::String& text)> onPositionTyped;

    Field levelField, positionField;

    void setValues (float level, bool levelEditable, const juce::String& positionText);
    void clear();
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodeReadout)
};
} // namespace vantorel
