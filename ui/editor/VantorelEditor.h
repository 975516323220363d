#pragma once

#include "ui/browser/PatchBrowser.h"
#include "ui/editor/CpuChip.h"
#include "ui/editor/DrawerTabs.h"
#include "ui/editor/EditHistory.h"
#include "ui/editor/GlyphButtons.h"
#include "ui/editor/HeaderMeter.h"
#include "ui/editor/NoteSources.h"
#include "ui/editor/PerformanceKeyboard.h"
#include "ui/editor/PerformanceWheel.h"
#include "ui/editor/PresetChip.h"
#include "ui/editor/TempoChip.h"
#include "ui/modulators/ModulatorPanel.h"
#include "ui/routing/RoutingContext.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/HiddenTimers.h"
#include "ui/toolkit/VantorelLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>
#include <vector>

class VantorelProcessor;

namespace vantorel
{
class ModRoutingPage;
class ModulationAssignmentPanel;
class SelectionPanel;
class ParameterControl;
class SettingsDialog;
class ControlTooltipWindow;
class StepperBubble;
} // namespace vantorel

// The editor window. Everything lives on one child, the canvas, laid out once at the fixed design
// size and drawn through a scale transform, so zoom and window size never relayout a page. The
// editor owns every component; while it exists the processor's editor-open flag is set and its
// 10 ms timer tracks edits for undo and polls the computer keyboard (every 50 ms while nothing
// is pending, until an edit or a key wakes it); the tempo chip, the meter at rest and the source
// strip ride on the same tick.
//
// Regions whose components are still to come (the rack's sections, the drawer's pages, the
// modulator panels) are held as empty components in their rectangles, so layout, painting and
// page switching already run over them.
class VantorelEditor : public juce::AudioProcessorEditor,
                       public juce::Timer,
                       public juce::AudioProcessorListener
{
public:
    explicit VantorelEditor (VantorelProcessor& processor);
    ~VantorelEditor() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;
    void timerCallback() override;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // 100 or 125 (anything else is 100); persist stores it with the sound.
    void setZoom (int percent, bool persist);
    int readZoomPercent() const;
    juce::String initialThemeId() const;

    // 0..6; any other page hides every page.
    void showDrawerPage (int page, bool persist);

    void setComputerKeyboardEnabled (bool enabled);
    void toggleComputerKeyboard();
    void releaseComputerKeys();
    // Whether the keyboard focus lets the computer keys play: not while a text field, a value
    // entry, a dialog or another window holds it, so typed keys go there and nowhere else.
    bool computerKeysMayPlay() const;
    void auditionNote (int note, int milliseconds);

    void undo();
    void redo();
    void markSaved();

    // The overflow menu and its commands.
    void showOverflowMenu();
    void resetToInitPatch();
    void resetEnvelopeViews();

    // The preferences overlay; the header's overflow entry "Settings..." calls showSettings.
    void showSettings();
    vantorel::SettingsDialog* getSettingsDialog() const noexcept { return settingsDialog.get(); }

    // The settings the dialog changes; each is written to the settings file at once.
    void setFrameRate (int index);
    void setMouseMode (int mode);
    void setTheme (const juce::String& themeId);
    void setTrails (bool on);
    int reinstallFactorySounds();
    void rescanLibrary();

private:
    struct PageSlide
    {
        juce::Component::SafePointer<juce::Component> page;
        double startMs = 0.0;
        float startOffset = 0.0f;
        bool finishPosted = false;
        // Steps on the frame clock, which paints each step in the same wake.
        struct Frames : public vantorel::FrameTimer
        {
            std::function<void()> step;
            void onFrame() override { step(); }
        } frames;
    };

    // Tells the editor when the patch browser shows or hides.
    struct SheetHider : public juce::ComponentListener
    {
        std::function<void (bool visible)> onVisibilityChanged;
        void componentVisibilityChanged (juce::Component& component) override;
    };

    class HeaderCard : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;

        juce::Rectangle<int> wordmarkArea; // in the card's coordinates; empty = no wordmark
    };

    void buildHeader();
    void layoutHeader();
    void updateUndoButtons();
    void installNoiseOneShotWatchers();
    void buildModulatorPanels();
    void buildDrawerPages();
    void buildPerformanceControls();
    void layoutPerformanceControls();
    void buildSettingsDialog();
    std::unique_ptr<juce::Component> addRegion (const char* id, bool visible);

    // The drawer's wiring: the patch browser's callbacks, the drawer's and the route pop-ups'.
    void wirePatchBrowser();
    void wireDrawer();
    void showSource (const juce::String& sourceId);
    void revealSource (const juce::String& sourceId);
    void showSourceRoutes (int sourceIndex);
    vantorel::ModRoutingPage* routeTablePage() const;
    void browserVisibilityChanged (bool visible);
    void soundNamed (const juce::String& name);
    void loadedSoundChanged();
    void browserEditedChanged();

    void slidePage (juce::Component* page, bool show, bool showing, int direction);
    bool patternPageEditing() const;
    void stepSlide (PageSlide& slide);
    void finishSlide (juce::Component* page);
    void pollComputerKeyboard();
    // Back to the 10 ms tick from the slower one of a settled history.
    void wakeTick();
    void startInputPump();
    void postPumpIfInputQueued();
    static void pumpInput();

    // The developer checks: the grid audit after every layout, the self-audit when asked for.
    void runLayoutAudit();
    void startSelfAuditIfAsked();

    bool firstPaintDone = false;
    // The layouts the constructor makes on its way are audited (and the standalone's size
    // stored) once, when it is done.
    bool constructed = false;
    juce::String lastGridReport;
    int currentDrawerPage = -1;
    std::vector<std::unique_ptr<PageSlide>> slides;
    std::unique_ptr<juce::VBlankAttachment> inputPump; // standalone only
    bool inputPumpPosted = false;

    VantorelProcessor& processor;
    // What the controls of this editor preview (hovered source, previewed route, sources page);
    // outlives every page and control.
    vantorel::RoutingContext routing{processor};
    vantorel::VantorelLookAndFeel lookAndFeel;
    juce::Component canvas;
    HeaderCard headerCard;
    vantorel::PresetChip presetChip;
    vantorel::GlyphButton saveButton{"save", 2};
    vantorel::GlyphButton saveAsButton{"save as", 3};
    vantorel::GlyphButton undoButton{"undo", 0};
    vantorel::GlyphButton redoButton{"redo", 1};
    vantorel::TempoChip tempoChip{processor};
    vantorel::CpuChip cpuChip{processor};
    vantorel::HeaderMeter headerMeter{processor};
    vantorel::OverflowButton menuButton{"menu"};
    std::vector<std::unique_ptr<juce::ParameterAttachment>> headerAttachments;

    std::unique_ptr<vantorel::StepperBubble> stepperBubble;
    std::unique_ptr<vantorel::SelectionPanel> selectionPanel;
    std::unique_ptr<vantorel::PatchBrowser> patchBrowser;
    SheetHider sheetHider;
    bool browserSheetShown = false;
    std::unique_ptr<juce::Component> rack;
    std::unique_ptr<juce::Component> subFlyOut; // anchored to the rack, so it goes first
    std::unique_ptr<juce::Component> routingPage;
    std::unique_ptr<juce::Component> modRoutesPage;
    std::unique_ptr<juce::Component> patternPage;
    std::unique_ptr<juce::Component> fxRackPage;
    std::unique_ptr<juce::Component> mixPage;
    std::unique_ptr<vantorel::ModulatorPanel> lfoPanel;
    std::unique_ptr<vantorel::ModulatorPanel> envelopePanel;
    std::unique_ptr<vantorel::ModulatorPanel> trackerPanel;
    std::unique_ptr<vantorel::DrawerTabs> drawerTabs;
    std::unique_ptr<vantorel::ModulationAssignmentPanel> assignmentPanel;
    // The drawer pages' timers stop while their page is hidden; these go before the pages.
    std::vector<std::unique_ptr<vantorel::TimersPausedWhileHidden>> hiddenPageTimers;

    juce::MidiKeyboardState keyboardState;
    vantorel::PerformanceKeyboard keyboard{keyboardState};
    vantorel::PerformanceWheel pitchWheel{vantorel::PerformanceWheel::pitch};
    vantorel::PerformanceWheel modWheel{vantorel::PerformanceWheel::modulation};
    std::vector<std::unique_ptr<vantorel::ParameterControl>> macroKnobs;
    std::vector<std::unique_ptr<vantorel::DrawerTabs::SourceHandle>> macroHandles;
    std::unique_ptr<vantorel::NoteSources> noteSources;
    bool computerKeyboardEnabled = true;

    vantorel::EditHistory history;

    // Last child: it lies over everything, and goes first.
    std::unique_ptr<vantorel::SettingsDialog> settingsDialog;
    std::unique_ptr<vantorel::ControlTooltipWindow> tooltipWindow;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VantorelEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorelEditor)
};
