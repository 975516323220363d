#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantorel
{
// The preferences sheet: lies over the whole editor, dims it and shows a centred panel with the
// pages GENERAL, DISPLAY and LIBRARY. It owns no settings: every choice leaves through a callback
// the editor connects, and the editor shows current values back through the show functions.
// Message thread only.
class SettingsDialog : public juce::Component
{
public:
    static constexpr int panelWidth = 656;
    static constexpr int panelHeight = 340;
    static constexpr int pageCount = 3;

    // A caption with an ON and an OFF button; both report, even when the state did not change.
    class ToggleRow
    {
    public:
        ToggleRow (SettingsDialog& owner, const juce::String& captionText);

        void refresh();
        void layout (juce::Rectangle<int> area);
        void setVisible (bool visible);

        std::function<void (bool)> onChange;
        juce::Rectangle<int> divider;
        juce::Label caption;
        juce::TextButton onButton{"ON"};
        juce::TextButton offButton{"OFF"};
        bool state = true;

    private:
        void choose (bool value);
    };

    // A caption with one action button, optionally guarded by a second "SURE?" click.
    class ActionRow
    {
    public:
        ActionRow (SettingsDialog& owner, const juce::String& captionText, const juce::String& buttonText,
                   bool needsConfirm);

        void disarm();
        void layout (juce::Rectangle<int> area);
        void setVisible (bool visible);

        juce::Rectangle<int> divider;
        std::function<void()> onAction;
        juce::Label caption;
        juce::TextButton button;
        bool armed = false;
        bool needsConfirm = false;
        juce::String buttonText;

    private:
        void clicked();
    };

    SettingsDialog();
    ~SettingsDialog() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    void show();
    void close();
    void showPage (int page);
    void showFrameRate (int index);
    void showMouseMode (int index);
    void showTheme (const juce::String& themeId);
    void showComputerKeyboard (bool enabled);
    void showTrails (bool on);
    void showReinstallResult (int count);
    void refreshLibraryCounts();

    int currentPage() const noexcept { return page; }
    juce::Rectangle<int> panelBounds() const noexcept;

    std::function<void (int)> onInterfaceSize;
    std::function<void (int)> onFrameRate;
    std::function<void (int)> onMouseMode;
    std::function<void (juce::String)> onTheme;
    std::function<void (bool)> onComputerKeyboard;
    std::function<void()> onReinstallFactorySounds;
    std::function<void()> onRescanLibrary;
    std::function<void (bool)> onTrails;
    std::function<void (bool)> onCpuHistory;

    juce::OwnedArray<juce::TextButton> pageTabs;
    juce::Label title;
    juce::Label heading;
    juce::Label frameRateCaption;
    juce::Label interfaceSizeCaption;
    juce::Label mouseCaption;
    juce::Label themeCaption;
    juce::Label libraryCaption;
    juce::Label libraryCounts;
    juce::Label buildCaption;
    juce::TextButton closeButton{"x"};
    juce::OwnedArray<juce::TextButton> frameRateButtons;
    juce::OwnedArray<juce::TextButton> interfaceSizeButtons;
    juce::OwnedArray<juce::TextButton> mouseButtons;
    juce::OwnedArray<juce::TextButton> themeButtons;
    ToggleRow keyboardRow;
    ToggleRow trailsRow;
    ToggleRow cpuHistoryRow;
    ActionRow reinstallRow;
    ActionRow rescanRow;
    ActionRow openFolderRow;

private:
    void setUpCaption (juce::Label& label, const juce::String& text);
    void addOptionRow (juce::OwnedArray<juce::TextButton>& row, const juce::StringArray& choices,
                       std::function<void (int)> clicked);
    bool themeChoiceShown() const noexcept;
    void layoutPage();

    int page = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsDialog)
};

// Binds the button's face and off-state text to the dialog's themed button colours.
void dressOnFace (juce::TextButton& button);

// Sound files below the folder, nested folders and hidden files included; 0 when it is missing.
int countSoundFiles (const juce::File& folder);

// The rectangle a row consumes from the top of its area: at most what is left, never negative.
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height);
} // namespace vantorel
