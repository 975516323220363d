#include "ui/editor/VantorelEditor.h"

#include "platform/InputQueue.h"
#include "platform/KeyboardFocus.h"
#include "processor/SettingsStore.h"
#include "processor/VantorelProcessor.h"
#include "ui/browser/TagManagerPanel.h"
#include "ui/editor/EditorBackdrop.h"
#include "ui/editor/EditorCanvas.h"
#include "ui/editor/ModulationSourceStrip.h"
#include "ui/editor/ModulatorPageSpecs.h"
#include "ui/editor/SourceHandle.h"
#include "ui/editor/UiState.h"
#include "ui/editor/VoiceStripSpec.h"
#include "ui/effects/FxRackPage.h"
#include "ui/panel/Rack.h"
#include "ui/panel/SubFlyOut.h"
#include "ui/pattern/PatternPage.h"
#include "ui/routing/MixBridge.h"
#include "ui/routing/ModRoutesBridge.h"
#include "ui/routing/ModulationAssignmentPanel.h"
#include "ui/routing/RoutingBridge.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/ControlTooltips.h"
#include "ui/toolkit/FrameClock.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/PointerState.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/SharedChoices.h"
#include "ui/toolkit/StepperBubble.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"

namespace
{
constexpr int editorTickMs = 10;
// With nothing pending the tick only watches what nobody reports to the editor (the state
// counter, automation on the audio thread); edits and keys on the message thread wake it at once.
constexpr int settledTickMs = 50;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

template <typename ComponentType>
void placeIfPresent (const std::unique_ptr<ComponentType>& component, juce::Rectangle<int> area)
{
    if (component != nullptr)
        component->setBounds (area);
}
} // namespace

VantorelEditor::VantorelEditor (VantorelProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), history (p)
{
    // Ready long before the first paint asks for it.
    vantorel::prepareWheelPictureInBackground();
    // Derives choice lists beside the control building below; stopped once every control is made.
    const vantorel::ChoicePrefetch choicePrefetch (vantorel::choiceCandidates (processor));
    lookAndFeel.applyPaletteColours();
    history.onRestored = [this] { canvas.repaint(); };

    // The on-screen keys never take the focus and have no computer-key mappings of their own:
    // the editor's polling is the only path from the computer keyboard to notes.
    keyboard.setWantsKeyboardFocus (false);
    keyboard.clearKeyMappings();

    // The Windows build raises the system timer resolution here; Linux timers are already fine
    // enough for the 10 ms tick.

    const auto storedWindow = vantorel::isRunningStandalone()
                                  ? vantorel::readWindowSize (vantorel::userSettings())
                                  : juce::Point<int>();

    vantorel::applyTheme (initialThemeId());
    lookAndFeel.applyPaletteColours();
    if (&getLookAndFeel() != &lookAndFeel)
        setLookAndFeel (&lookAndFeel);

    setWantsKeyboardFocus (vantorel::isRunningStandalone());

    buildHeader();

    rack = std::make_unique<vantorel::Rack> (processor.getParameterState(), vantorel::buildStandingRackSpec(), 3, 6);
    rack->setComponentID ("rack");
    vantorel::setStyleFlag (*rack, vantorel::styleKeys::standingSurface, true);
    canvas.addAndMakeVisible (*rack);

    buildModulatorPanels();
    buildDrawerPages();
    buildPerformanceControls();
    buildSettingsDialog();
    // On the canvas, so tips scale with the interface size; at the back of it while hidden (a tip
    // brings itself to the front when it shows).
    tooltipWindow = std::make_unique<vantorel::ControlTooltipWindow> (nullptr);
    canvas.addChildComponent (*tooltipWindow, 0);
    tooltipWindow->watch (*this);

    setZoom (readZoomPercent(), false);

    if (storedWindow.x > 0 && storedWindow.y > 0)
    {
        juce::Component::SafePointer<VantorelEditor> self (this);
        const int width = storedWindow.x;
        juce::MessageManager::callAsync (
            [self, width]
            {
                if (self != nullptr)
                    self->setSize (width, vantorel::canvas::heightForWidth (width));
            });
    }

    showDrawerPage (drawerTabs->getCurrentPage(), false);

    processor.setEditorOpen (true);
    vantorel::pointer::track (*this);
    startTimer (editorTickMs);
    if (auto* strip = drawerTabs->getStrip())
        strip->stopTimer(); // it ticks on the editor's timer
    if (vantorel::isRunningStandalone())
        startInputPump();
    startSelfAuditIfAsked();

    constructed = true;
    runLayoutAudit();
    // A stored size is set again just after this and stored then; a first size is stored now.
    if (vantorel::isRunningStandalone() && (storedWindow.x <= 0 || storedWindow.y <= 0))
        vantorel::storeWindowSize (vantorel::userSettings(), {getWidth(), getHeight()});
}

VantorelEditor::~VantorelEditor()
{
    processor.setEditorOpen (false);
    stopTimer();
    if (inputPump != nullptr)
        vantorel::FrameClock::instance().afterPaint = nullptr;
    inputPump.reset();
    vantorel::pointer::untrack (*this);
    // A running slide's frames hold its page; they must go before the pages do.
    slides.clear();
    routing.setRevealHook ({}); // no route pop-up reaches this editor from here on
    if (patchBrowser != nullptr)
        patchBrowser->removeComponentListener (&sheetHider);
    processor.removeListener (this);
    noteSources.reset(); // ends every note the editor started
    tooltipWindow.reset();
    settingsDialog.reset();
    setLookAndFeel (nullptr);
}

std::unique_ptr<juce::Component> VantorelEditor::addRegion (const char* id, bool visible)
{
    auto region = std::make_unique<juce::Component> (id);
    region->setComponentID (id);
    if (visible)
        canvas.addAndMakeVisible (*region);
    else
        canvas.addChildComponent (*region);
    return region;
}

void VantorelEditor::buildModulatorPanels()
{
    const auto make = [this] (const char* id, std::vector<vantorel::ModulatorPanel::Entry> entries, int columns,
                              const juce::Colour& accent) {
        auto panel = std::make_unique<vantorel::ModulatorPanel> (processor, std::move (entries));
        panel->setComponentID (id);
        panel->canvasColumns = columns;
        vantorel::setPanelAccent (*panel, accent);
        panel->onSourceDrag = [this] (const juce::String& sourceId, juce::Component& origin, const juce::Image& image) {
            if (drawerTabs != nullptr)
                drawerTabs->beginSourceDrag (sourceId, origin, image);
        };
        panel->onTabDoubleClick = [this] (int sourceIndex) {
            if (assignmentPanel != nullptr)
                assignmentPanel->showForSource (sourceIndex);
        };
        canvas.addChildComponent (*panel);
        return panel;
    };
    lfoPanel = make ("lfoPanel", vantorel::buildLfoEntries(), 5, vantorel::palette.signalAccent);
    envelopePanel = make ("envelopePanel", vantorel::buildEnvelopeEntries(), 6, vantorel::defaultAccent);
    envelopePanel->tabsOnRight = true;
    envelopePanel->resized();
    envelopePanel->useThreeTabColumns();
    trackerPanel = make ("trackerPanel", vantorel::buildTrackerEntries(), 15, vantorel::defaultAccent);
}

void VantorelEditor::buildDrawerPages()
{
    auto signalRouting = std::make_unique<vantorel::RoutingBridge> (processor);
    signalRouting->setComponentID ("routingPage");
    canvas.addChildComponent (*signalRouting);
    routingPage = std::move (signalRouting);
    auto routeTable = std::make_unique<vantorel::ModRoutesBridge> (processor);
    routeTable->setComponentID ("modRoutesPage");
    canvas.addChildComponent (*routeTable);
    modRoutesPage = std::move (routeTable);
    auto patterns = std::make_unique<vantorel::PatternPage> (processor);
    patterns->setComponentID ("patternPage");
    // Edit mode enlarges the page over the rack; the editor's layout gives it the room.
    patterns->onEditingChanged = [this] (bool editing)
    {
        resized();
        // In front of the rack and the drawer, still under the pop-ups its own controls open.
        if (editing && patternPage != nullptr && assignmentPanel != nullptr)
            patternPage->toBehind (assignmentPanel.get());
        repaint();
    };
    canvas.addChildComponent (*patterns);
    patternPage = std::move (patterns);
    fxRackPage = std::make_unique<vantorel::FxRackPage> (processor);
    fxRackPage->setComponentID ("fxRackPage");
    canvas.addChildComponent (*fxRackPage);
    auto mixer = std::make_unique<vantorel::MixBridge> (processor);
    mixer->setComponentID ("mixPage");
    canvas.addChildComponent (*mixer);
    mixPage = std::move (mixer);
    for (auto* page : std::initializer_list<juce::Component*>{routingPage.get(), modRoutesPage.get(), patternPage.get(),
                                                              fxRackPage.get(), mixPage.get(), lfoPanel.get(),
                                                              envelopePanel.get(), trackerPanel.get()})
    {
        vantorel::setStyleFlag (*page, vantorel::styleKeys::drawerSurface, true);
        vantorel::setStyleFlag (*page, vantorel::styleKeys::lowerPanel, true);
        hiddenPageTimers.push_back (std::make_unique<vantorel::TimersPausedWhileHidden> (*page));
    }

    const juce::StringArray captions{"MOD SOURCES", "MOD ROUTES", "FX", "PATTERN", "ROUTING", "MAPPING", "MIX"};
    drawerTabs = std::make_unique<vantorel::DrawerTabs> (
        processor, captions, vantorel::readDrawerPage (processor.getParameterState().state));
    drawerTabs->setComponentID ("drawerTabs");
    drawerTabs->onPageChanged = [this] (int page) { showDrawerPage (page, true); };
    canvas.addAndMakeVisible (*drawerTabs);

    // The sub-oscillator's fly-out places and shows itself under its block of the rack.
    auto flyOut = std::make_unique<vantorel::SubFlyOut> (processor.getParameterState());
    flyOut->setComponentID ("subFlyOut");
    flyOut->anchor = rack.get();
    canvas.addChildComponent (*flyOut);
    subFlyOut = std::move (flyOut);

    assignmentPanel = std::make_unique<vantorel::ModulationAssignmentPanel> (processor);
    assignmentPanel->setComponentID ("assignmentPanel");
    canvas.addChildComponent (*assignmentPanel);

    // The process-wide overlays; click-transparent until they open.
    stepperBubble = std::make_unique<vantorel::StepperBubble>();
    stepperBubble->setComponentID ("stepperBubble");
    canvas.addAndMakeVisible (*stepperBubble);
    selectionPanel = std::make_unique<vantorel::SelectionPanel>();
    selectionPanel->setComponentID ("selectionPanel");
    canvas.addAndMakeVisible (*selectionPanel);

    // The library is read behind the first paint; opening the browser waits for it if need be.
    patchBrowser = std::make_unique<vantorel::PatchBrowser> (vantorel::PatchBrowser::Scan::inBackground);
    patchBrowser->setComponentID ("patchBrowser");
    wirePatchBrowser();
    canvas.addChildComponent (*patchBrowser);

    processor.addListener (this);
    wireDrawer();
}

void VantorelEditor::resized()
{
    namespace canvas = vantorel::canvas;

    this->canvas.setTransform (canvas::transformFor (getWidth(), getHeight()));
    this->canvas.setBounds (canvas::bounds());

    placeIfPresent (stepperBubble, canvas::bounds());
    placeIfPresent (selectionPanel, canvas::bounds());
    placeIfPresent (assignmentPanel, canvas::bounds());

    // Each store rewrites the settings file; the sizes the constructor passes through are not
    // the window's.
    if (constructed && vantorel::isRunningStandalone())
        vantorel::storeWindowSize (vantorel::userSettings(), {getWidth(), getHeight()});

    layoutHeader();
    layoutPerformanceControls();

    placeIfPresent (patchBrowser, canvas::expandedPageArea());
    placeIfPresent (drawerTabs, canvas::drawerTabsArea());
    placeIfPresent (routingPage, canvas::routingPageArea());
    placeIfPresent (modRoutesPage, canvas::routingPageArea());
    placeIfPresent (patternPage, patternPageEditing() ? canvas::expandedPageArea() : canvas::patternPageArea());
    placeIfPresent (fxRackPage, canvas::fullWidthPageArea());
    placeIfPresent (mixPage, canvas::fullWidthPageArea());
    if (lfoPanel != nullptr && envelopePanel != nullptr)
    {
        lfoPanel->setBounds (canvas::lfoPanelArea());
        envelopePanel->setBounds (canvas::envelopePanelArea());
        placeIfPresent (trackerPanel, canvas::trackerPanelArea());
        lfoPanel->setInsets (-2);
        envelopePanel->setInsets (-1);
    }
    placeIfPresent (rack, canvas::rackArea());
    placeIfPresent (settingsDialog, getLocalBounds());
    if (constructed)
        runLayoutAudit();
}

bool VantorelEditor::patternPageEditing() const
{
    const auto* page = dynamic_cast<const vantorel::PatternPage*> (patternPage.get());
    return page != nullptr && page->editing;
}

void VantorelEditor::paint (juce::Graphics& g)
{
    if (!firstPaintDone)
    {
        firstPaintDone = true;
        vantorel::editorFirstPaintTime = nowMs();
    }

    // The backdrop covers the whole canvas; only a scaled canvas can leave a fraction of an edge
    // pixel to the plain background.
    if (drawerTabs == nullptr || !canvas.getTransform().isIdentity())
        g.fillAll (vantorel::palette.background);

    if (drawerTabs != nullptr)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (canvas.getTransform());
        vantorel::paintEditorBackdrop (g, drawerTabs->getY(), drawerTabs->getBottom());
    }
}

void VantorelEditor::paintOverChildren (juce::Graphics& g)
{
    if (drawerTabs != nullptr && vantorel::themeMetrics.shadowStrength > 0.01f)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (canvas.getTransform());

        // The shadows never fall over an open overlay.
        const auto exclude = [&g] (const juce::Component* overlay, juce::Rectangle<float> area)
        {
            if (overlay != nullptr && overlay->isVisible() && !area.isEmpty())
                g.excludeClipRegion (area.getSmallestIntegerContainer() + overlay->getPosition());
        };
        if (selectionPanel != nullptr && (selectionPanel->isOpen() || selectionPanel->isClosing()))
            exclude (selectionPanel.get(), selectionPanel->panelBounds());
        if (stepperBubble != nullptr && stepperBubble->currentLevel() > 0.0f)
            exclude (stepperBubble.get(), stepperBubble->bubbleRectangle());
        for (const juce::Component* sheet : std::initializer_list<const juce::Component*>{
                 patchBrowser.get(), assignmentPanel.get(), settingsDialog.get(), subFlyOut.get()})
            if (sheet != nullptr)
                exclude (sheet, sheet->getLocalBounds().toFloat());
        if (patternPageEditing())
            exclude (patternPage.get(), patternPage->getLocalBounds().toFloat());

        vantorel::paintDrawerShadows (g, drawerTabs->getBottom(), vantorel::themeMetrics.shadowStrength);
    }

    g.setColour (vantorel::palette.standingOutline);
    vantorel::drawFrame (g, getLocalBounds(), 1);
}

void VantorelEditor::mouseDown (const juce::MouseEvent& event)
{
    if (patchBrowser == nullptr || !patchBrowser->isVisible())
        return;

    const auto point = event.getEventRelativeTo (&canvas).getPosition();
    if (vantorel::canvas::clickClosesBrowser (point, headerCard.getBounds(), false,
                                              patchBrowser->getBottom()))
        patchBrowser->hideBrowser();
}

void VantorelEditor::visibilityChanged()
{
    if (isVisible() && isShowing() && vantorel::isRunningStandalone())
        grabKeyboardFocus();
}

bool VantorelEditor::keyPressed (const juce::KeyPress& key)
{
    if (!vantorel::isRunningStandalone())
        return false; // the host keeps its keys

    if (vantorel::isComputerKeyboardToggle (key))
        toggleComputerKeyboard();
    return true;
}

bool VantorelEditor::keyStateChanged (bool)
{
    if (!vantorel::isRunningStandalone())
        return false;
    wakeTick();
    return true;
}

void VantorelEditor::timerCallback()
{
    history.tick();
    if (computerKeyboardEnabled && vantorel::isRunningStandalone())
        pollComputerKeyboard();
    // The header's tempo, the meter at rest and the source strip watch for changes on this tick
    // instead of waking the message thread with timers of their own.
    tempoChip.tickFromOutside();
    headerMeter.wakeOnPeak();
    if (auto* strip = drawerTabs->getStrip())
        strip->timerCallback();
    if (inputPump != nullptr)
        postPumpIfInputQueued();

    const bool busy = !history.isSettled() || (noteSources != nullptr && noteSources->isAnyComputerKeyDown())
                      || (inputPump != nullptr && tooltipWindow->isPolling());
    if (const int period = busy ? editorTickMs : settledTickMs; getTimerInterval() != period)
        startTimer (period);
}

void VantorelEditor::wakeTick()
{
    if (getTimerInterval() != editorTickMs)
        startTimer (editorTickMs);
}

void VantorelEditor::pollComputerKeyboard()
{
    // Keys play only while this program is in front and the keyboard focus is in the editor's
    // window, outside anything that takes typed keys. Both come from the window's focus events,
    // and Ctrl from the key and mouse events: asking the display server on every tick would be a
    // round trip that holds back the input arriving meanwhile.
    if (!vantorel::platform::isForegroundOwnedByProcess() || !computerKeysMayPlay())
    {
        releaseComputerKeys();
        return;
    }

    noteSources->pollComputerKeys (vantorel::platform::isCharacterKeyDown,
                                   juce::ModifierKeys::currentModifiers.isCtrlDown());
}

bool VantorelEditor::computerKeysMayPlay() const
{
    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return false;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr)
        return true; // the window's own keys: nothing inside holds the focus
    if (focused->getPeer() != getPeer())
        return false; // another window, or a pop-up of its own

    // The window's own parts (the standalone's frame around the editor) let the keys play.
    for (auto* c = focused; c != nullptr && c != this; c = c->getParentComponent())
    {
        if (auto* text = dynamic_cast<juce::TextInputTarget*> (c); text != nullptr && text->isTextInputActive())
            return false;
        if (dynamic_cast<vantorel::SettingsDialog*> (c) != nullptr || dynamic_cast<vantorel::TagManagerPanel*> (c) != nullptr)
            return false;
        if (auto* browser = dynamic_cast<vantorel::PatchBrowser*> (c);
            browser != nullptr && browser->dialogKind != vantorel::PatchBrowser::dialogNone)
            return false;
    }
    return true;
}

void VantorelEditor::startInputPump()
{
    // Round trips the framework makes itself (the shared-memory paint check reads the connection;
    // the desktop asks for the pointer while a modal component blocks the one under it) can leave
    // input in the client library's queue with nothing to wake the event loop. Such input is handed on,
    // from a posted call at the top of the loop, after every vertical blank (the window's ticks
    // run only while it paints), after each frame's paint, after the tooltip window's pointer
    // queries, and on the editor's tick.
    inputPump = std::make_unique<juce::VBlankAttachment> (this, [this] { postPumpIfInputQueued(); });
    juce::Component::SafePointer<VantorelEditor> self (this);
    vantorel::FrameClock::instance().afterPaint = [self] {
        if (self != nullptr)
            self->postPumpIfInputQueued();
    };
    tooltipWindow->afterPointerQuery = [] { pumpInput(); };
    // While the pointer is busy in the window the tick stays fast, so input left queued by a
    // round trip nobody hands on waits at most one fast tick.
    tooltipWindow->onPointerActive = [self] {
        if (self != nullptr)
            self->wakeTick();
    };
}

void VantorelEditor::postPumpIfInputQueued()
{
    if (inputPumpPosted || !vantorel::platform::hasQueuedInput())
        return;
    inputPumpPosted = true;
    juce::Component::SafePointer<VantorelEditor> self (this);
    juce::MessageManager::callAsync ([self] {
        if (self != nullptr)
            self->inputPumpPosted = false;
        pumpInput();
    });
}

void VantorelEditor::pumpInput()
{
    static bool pumping = false;
    if (pumping || juce::Component::getCurrentlyModalComponent() != nullptr || !vantorel::platform::hasQueuedInput())
        return;
    const juce::ScopedValueSetter<bool> flag (pumping, true);
    vantorel::platform::dispatchQueuedInput();
}

void VantorelEditor::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    history.parameterChanged();
    // Only the message thread may restart a timer; the audio thread's changes wait for the tick.
    if (juce::MessageManager::existsAndIsCurrentThread())
        wakeTick();
}

void VantorelEditor::setZoom (int percent, bool persist)
{
    const int p = vantorel::supportedZoomPercent (percent);
    const auto size = vantorel::canvas::sizeForZoom (p);
    canvas.setTransform (juce::AffineTransform::scale ((float)p / 100.0f));
    setSize (size.x, size.y);

    if (persist)
        vantorel::storeZoomPercent (processor.getParameterState().state, p);
}

int VantorelEditor::readZoomPercent() const
{
    return vantorel::readZoomPercent (processor.getParameterState().state);
}

juce::String VantorelEditor::initialThemeId() const
{
    return vantorel::initialThemeId (processor.getParameterState().state, vantorel::userSettings());
}

void VantorelEditor::showDrawerPage (int page, bool persist)
{
    const bool showing = isVisible() && isShowing();
    const int direction = vantorel::drawerSlideDirection (currentDrawerPage, page);
    currentDrawerPage = page;

    slidePage (routingPage.get(), page == 4, showing, direction);
    slidePage (modRoutesPage.get(), page == 1, showing, direction);
    if (page != 3 && patternPageEditing())
        static_cast<vantorel::PatternPage*> (patternPage.get())->setEditing (false);
    slidePage (patternPage.get(), page == 3, showing, direction);
    slidePage (fxRackPage.get(), page == 2, showing, direction);
    slidePage (mixPage.get(), page == 6, showing, direction);
    slidePage (lfoPanel.get(), page == 0, showing, direction);
    slidePage (envelopePanel.get(), page == 0, showing, direction);
    slidePage (trackerPanel.get(), page == 5, showing, direction);

    routing.setSourcesPageShown (page == 0);
    if (vantorel::highlightSourceRoutesFor (page))
        repaint();

    if (persist)
        vantorel::storeDrawerPage (processor.getParameterState().state, page);
}

void VantorelEditor::slidePage (juce::Component* page, bool show, bool showing, int direction)
{
    if (page == nullptr)
        return;

    if (!show)
    {
        finishSlide (page);
        page->setVisible (false);
        return;
    }

    if (page->isVisible() || !showing)
    {
        page->setVisible (true);
        return;
    }

    finishSlide (page);
    auto slide = std::make_unique<PageSlide>();
    slide->page = page;
    slide->startMs = nowMs();
    slide->startOffset = vantorel::drawerSlideDistance * (float)direction;
    page->setTransform (juce::AffineTransform::translation (slide->startOffset, 0.0f));
    page->setAlpha (0.0f);
    page->setVisible (true);

    auto* running = slide.get();
    slide->frames.step = [this, running] { stepSlide (*running); };
    slide->frames.startAtFrameRate();
    slides.push_back (std::move (slide));
}

void VantorelEditor::stepSlide (PageSlide& slide)
{
    const auto frame = vantorel::drawerSlideFrame (nowMs() - slide.startMs, slide.startOffset);

    if (frame.finished)
    {
        if (slide.finishPosted)
            return;
        slide.finishPosted = true;
        juce::Component::SafePointer<VantorelEditor> self (this);
        juce::Component::SafePointer<juce::Component> page (slide.page);
        juce::MessageManager::callAsync (
            [self, page]
            {
                if (self != nullptr && page != nullptr)
                    self->finishSlide (page.getComponent());
            });
        return;
    }

    if (auto* page = slide.page.getComponent())
    {
        page->setTransform (juce::AffineTransform::translation (frame.offset, 0.0f));
        page->setAlpha (frame.alpha);
    }
}

void VantorelEditor::finishSlide (juce::Component* page)
{
    slides.erase (std::remove_if (slides.begin(), slides.end(),
                                  [page] (const auto& slide)
                                  { return slide->page == nullptr || slide->page == page; }),
                  slides.end());

    page->setTransform ({});
    if (page->getAlpha() != 1.0f)
        page->setAlpha (1.0f);
}

void VantorelEditor::setComputerKeyboardEnabled (bool enabled)
{
    computerKeyboardEnabled = enabled;
    if (!enabled)
        releaseComputerKeys();
    vantorel::storeComputerKeyboardEnabled (processor.getParameterState().state,
                                            vantorel::standaloneSettings(), enabled);
    if (settingsDialog != nullptr)
        settingsDialog->showComputerKeyboard (enabled);
}

void VantorelEditor::toggleComputerKeyboard()
{
    setComputerKeyboardEnabled (!computerKeyboardEnabled);
}

void VantorelEditor::releaseComputerKeys()
{
    if (noteSources != nullptr)
        noteSources->releaseComputerKeys();
}

void VantorelEditor::auditionNote (int note, int milliseconds)
{
    if (noteSources != nullptr)
        noteSources->auditionNote (note, milliseconds);
}

void VantorelEditor::undo()
{
    history.undo();
}

void VantorelEditor::redo()
{
    history.redo();
}

void VantorelEditor::markSaved()
{
    history.markSaved();
    if (patchBrowser != nullptr)
        patchBrowser->setEdited (false);
}
