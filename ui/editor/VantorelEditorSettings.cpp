// The editor's half of the preferences: it creates the settings overlay, shows it the current
// values and carries out every choice made on it.

#include "ui/editor/VantorelEditor.h"

#include "platform/DiagnosticLog.h"
#include "processor/SettingsStore.h"
#include "processor/VantorelProcessor.h"
#include "state/FactoryInstaller.h"
#include "ui/editor/UiState.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/toolkit/DragPointer.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemedColours.h"

// Attaches the callbacks, then reads the stored preferences, puts them into effect and shows them.
// Mouse mode, frame rate and trails are read from the user settings here, while the theme and
// computer keyboard rows show the state already in force.
void VantorelEditor::buildSettingsDialog()
{
    auto* settings = vantorel::userSettings();
    settingsDialog = std::make_unique<vantorel::SettingsDialog>();
    auto& dialog = *settingsDialog;

    dialog.onInterfaceSize = [this] (int percent) { setZoom (percent, true); };
    dialog.onFrameRate = [this] (int index) { setFrameRate (index); };
    dialog.onMouseMode = [this] (int mode) { setMouseMode (mode); };
    dialog.onTheme = [this] (juce::String id) { setTheme (id); };
    dialog.onComputerKeyboard = [this] (bool on) { setComputerKeyboardEnabled (on); };
    dialog.onTrails = [this] (bool on) { setTrails (on); };
    dialog.onReinstallFactorySounds = [this] { reinstallFactorySounds(); };
    dialog.onRescanLibrary = [this] { rescanLibrary(); };

    const int mouseMode = vantorel::readMouseMode (settings);
    vantorel::applyMouseMode (mouseMode);
    dialog.showMouseMode (mouseMode);
    dialog.showTheme (vantorel::currentThemeId());
    dialog.showComputerKeyboard (computerKeyboardEnabled);
    vantorel::frameRateIndex = vantorel::readFrameRateIndex (settings);
    dialog.showFrameRate (vantorel::frameRateIndex);
    vantorel::drawTrails = vantorel::readTrails (settings);
    dialog.showTrails (vantorel::drawTrails);

    // Added without being made visible, so the dialog stays hidden until showSettings() calls
    // show().
    addChildComponent (dialog);
}

void VantorelEditor::showSettings()
{
    if (settingsDialog != nullptr)
        settingsDialog->show();
}

void VantorelEditor::setFrameRate (int index)
{
    // The index returned by the store call, not the requested one, becomes the active rate and is
    // shown, so all three agree.
    vantorel::frameRateIndex = vantorel::storeFrameRateIndex (vantorel::userSettings(), index);
    if (settingsDialog != nullptr)
        settingsDialog->showFrameRate (vantorel::frameRateIndex);
}

void VantorelEditor::setMouseMode (int mode)
{
    // As with the frame rate, the value handed back by the store call is what gets applied and
    // displayed.
    const int m = vantorel::storeMouseMode (vantorel::userSettings(), mode);
    vantorel::applyMouseMode (m);
    if (settingsDialog != nullptr)
        settingsDialog->showMouseMode (m);
}

namespace
{
// Components drawn through a cached image (the performance strip's keys and knobs) keep their
// picture until they repaint themselves; a new palette must reach them too.
void invalidateCachedImages (juce::Component& component)
{
    // Components without a cached image return null here and are passed over, but their children
    // are still visited.
    if (auto* cached = component.getCachedComponentImage())
        cached->invalidateAll();
    for (auto* child : component.getChildren())
        invalidateCachedImages (*child);
}
} // namespace

void VantorelEditor::setTheme (const juce::String& themeId)
{
    // The theme changes first, so that the look-and-feel and the themed colours are refreshed from
    // the new palette.
    vantorel::applyTheme (themeId);
    lookAndFeel.applyPaletteColours();
    vantorel::reapplyThemedColours();
    // The id is read back after applying, so the dialog and the stored preference name the theme
    // really in use, even if it differs from the requested one.
    const auto applied = vantorel::currentThemeId();
    if (settingsDialog != nullptr)
        settingsDialog->showTheme (applied);
    // Repainting the editor alone would reuse the old pictures of buffered children, so their
    // caches are dropped first.
    invalidateCachedImages (canvas);
    repaint();
    vantorel::storeThemeId (processor.getParameterState().state, vantorel::userSettings(), applied);
}

void VantorelEditor::setTrails (bool on)
{
    vantorel::drawTrails = on;
    vantorel::storeTrails (vantorel::userSettings(), on);
}

// Installs first and rescans second, so the browser's list is built from the folder as the install
// left it. The count goes to the log, the dialog and the caller.
int VantorelEditor::reinstallFactorySounds()
{
    const int count = vantorel::patchstorage::installFactorySounds();
    rescanLibrary();
    vantorel::diag::log ("Factory reset wrote " + juce::String (count) + " sound(s)");
    if (settingsDialog != nullptr)
        settingsDialog->showReinstallResult (count);
    return count;
}

void VantorelEditor::rescanLibrary()
{
    // Does nothing while there is no patch browser, which lets a reinstall run without one.
    if (patchBrowser != nullptr)
        patchBrowser->rescan();
}
