// The editor's drawer wiring: what the patch browser, the drawer's tabs and chips and the route
// pop-ups call on the editor, and the actions behind them.

#include "ui/editor/VantorelEditor.h"

#include "processor/VantorelProcessor.h"
#include "ui/routing/ModRoutesBridge.h"
#include "ui/routing/ModRoutingPage.h"
#include "ui/routing/ModulationAssignmentPanel.h"

void VantorelEditor::SheetHider::componentVisibilityChanged (juce::Component& component)
{
    if (onVisibilityChanged)
        onVisibilityChanged (component.isVisible());
}

void VantorelEditor::wirePatchBrowser()
{
    auto& browser = *patchBrowser;
    browser.onSoundName = [this] (juce::String name) { soundNamed (name); };
    browser.onSaved = [this] { markSaved(); };
    browser.captureState = [this] { return processor.capturePatchXml(); };
    browser.onLoadPatch = [this] (const juce::String& xml)
    {
        processor.applyPatchXml (xml);
        resetEnvelopeViews();
        repaint();
    };
    browser.onAudition = [this] (int note, int milliseconds) { auditionNote (note, milliseconds); };

    sheetHider.onVisibilityChanged = [this] (bool visible) { browserVisibilityChanged (visible); };
    browser.addComponentListener (&sheetHider);

    browser.onLoadedChanged = [this] { loadedSoundChanged(); };

    // The loaded sound and its edited mark outlive the editor; a new editor shows them again.
    if (processor.loadedSoundKnown)
        browser.setLoadedSound (processor.loadedSoundShelf, processor.loadedSoundFolder, processor.loadedSoundName);
    if (processor.loadedSoundKnown || processor.loadedSoundName.isNotEmpty())
        presetChip.setSoundName (processor.loadedSoundName);
    browser.setEdited (history.isEdited());
    history.onEdited = [this] { patchBrowser->setEdited (true); };

    browser.onChanged = [this] { browserEditedChanged(); };
    browserEditedChanged();
}

void VantorelEditor::soundNamed (const juce::String& name)
{
    // The loaded sound now carries that name and is the stored one.
    presetChip.setSoundName (name);
    markSaved();
}

void VantorelEditor::loadedSoundChanged()
{
    const auto& browser = *patchBrowser;
    processor.loadedSoundKnown = browser.hasLoadedSound;
    processor.loadedSoundName = browser.hasLoadedSound ? browser.currentSoundName() : juce::String();
    processor.loadedSoundShelf = browser.loadedShelf;
    processor.loadedSoundFolder = browser.loadedFolder;
    if (browser.hasLoadedSound)
        presetChip.setShelfAndFolder (processor.loadedSoundShelf, processor.loadedSoundFolder);
    else
        presetChip.setShelfAndFolder ({}, {});
    presetChip.repaint();
}

void VantorelEditor::browserEditedChanged()
{
    // Save stores in place only over a sound that can be saved there; save as always can.
    saveButton.setEnabled (patchBrowser->canSaveInPlace());
    saveAsButton.setEnabled (true);
    headerCard.repaint();
}

void VantorelEditor::wireDrawer()
{
    drawerTabs->onRevealSource = [this] (const juce::String& id) { revealSource (id); };
    drawerTabs->onShowSourceRoutes = [this] (int sourceIndex) { showSourceRoutes (sourceIndex); };
    drawerTabs->onShowAssignments = [this] (int sourceIndex) { assignmentPanel->showForSource (sourceIndex); };

    if (auto* table = routeTablePage())
    {
        table->onSourceDrag = [this] (const juce::String& id, juce::Component& from, const juce::Image& image)
        { drawerTabs->beginSourceDrag (id, from, image); };
        table->onSourceClicked = [this] (const juce::String& id) { showSource (id); };
    }

    // A route pop-up's "Go to source" reaches this editor only while it exists: the hook is this
    // editor's context's, cleared when the editor goes.
    juce::Component::SafePointer<VantorelEditor> self (this);
    routing.setRevealHook (
        [self] (const juce::String& id)
        {
            if (self != nullptr)
                self->showSource (id);
        });
}

void VantorelEditor::showSource (const juce::String& sourceId)
{
    // The trackers live on their own drawer page; every other panel on the sources page.
    const bool tracker = trackerPanel != nullptr && trackerPanel->showPageFor (sourceId);
    if (!tracker)
        for (auto* panel : {lfoPanel.get(), envelopePanel.get()})
            if (panel != nullptr)
                panel->showPageFor (sourceId);
    if (drawerTabs != nullptr)
        drawerTabs->selectPage (tracker ? 5 : 0);
}

void VantorelEditor::revealSource (const juce::String& sourceId)
{
    // The strip has already chosen the drawer page; the panels show the source's own page.
    for (auto* panel : {lfoPanel.get(), envelopePanel.get(), trackerPanel.get()})
        if (panel != nullptr && panel->showPageFor (sourceId))
            break;
}

void VantorelEditor::showSourceRoutes (int sourceIndex)
{
    processor.armedModSource.exchange (sourceIndex);
    if (drawerTabs != nullptr)
        drawerTabs->selectPage (1);
    if (auto* table = routeTablePage())
        table->itemClicked (300 + sourceIndex);
}

vantorel::ModRoutingPage* VantorelEditor::routeTablePage() const
{
    auto* bridge = dynamic_cast<vantorel::ModRoutesBridge*> (modRoutesPage.get());
    return bridge != nullptr ? bridge->routesPage() : nullptr;
}

void VantorelEditor::browserVisibilityChanged (bool visible)
{
    // The save-as sheet floats over rack and drawer; only the full browser takes their place.
    if ((visible && patchBrowser->sheetMode) || (!visible && !browserSheetShown))
        return;

    browserSheetShown = visible;
    if (rack != nullptr)
        rack->setVisible (!visible);
    if (drawerTabs != nullptr)
    {
        drawerTabs->setVisible (!visible);
        showDrawerPage (visible ? -1 : drawerTabs->getCurrentPage(), false);
    }
}
