#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

// What the editor keeps outside its own objects. Per-sound UI state lives in properties of the
// processor's state tree, so it is saved and restored with the sound; per-installation
// preferences live in the shared settings file. Readers fall back to the defaults and clamp
// what they find; without a settings file (null) preferences read their defaults and writes are
// skipped. Message thread only.

namespace vantorel
{
namespace uikeys
{
// State tree properties.
constexpr const char* zoomPercent = "uiZoomPercent";
constexpr const char* drawerPage = "uiDrawerPage";
constexpr const char* theme = "uiTheme";
constexpr const char* computerKeyboardEnabled = "uiComputerKeyboardEnabled";

// Settings file keys ("uiTheme" is also one).
constexpr const char* maxFps = "uiMaxFps";
constexpr const char* trails = "uiTrails";
constexpr const char* mouseSensitivity = "uiMouseSensitivity";
constexpr const char* standaloneComputerKeyboard = "computerKeyboardEnabled";
constexpr const char* windowWidth = "windowWidth";
constexpr const char* windowHeight = "windowHeight";
} // namespace uikeys

constexpr int numDrawerPages = 7;
constexpr const char* defaultThemeId = "dark";

// 100 or 125; anything else is 100.
int supportedZoomPercent (int percent) noexcept;
int readZoomPercent (const juce::ValueTree& state);
void storeZoomPercent (juce::ValueTree& state, int percent);

// 0..6, the reader clamps; absent reads 0.
int readDrawerPage (const juce::ValueTree& state);
void storeDrawerPage (juce::ValueTree& state, int page);

// The settings file's theme when it names one, else the sound's, else "dark".
juce::String initialThemeId (const juce::ValueTree& state, const juce::PropertiesFile* settings);

// Into the sound and, when there is one, into the settings file, which is saved at once.
void storeThemeId (juce::ValueTree& state, juce::PropertiesFile* settings, const juce::String& id);

// The sound's switch (default on); the standalone program's own setting overrides it when
// present. Pass the standalone settings only when running standalone.
bool readComputerKeyboardEnabled (const juce::ValueTree& state, const juce::PropertiesFile* standaloneSettings);
void storeComputerKeyboardEnabled (juce::ValueTree& state, juce::PropertiesFile* standaloneSettings, bool enabled);

// 0, 1, 2 for 30, 60, 120 frames per second; default 1.
int readFrameRateIndex (const juce::PropertiesFile* settings);
int storeFrameRateIndex (juce::PropertiesFile* settings, int index); // returns the clamped index

bool readTrails (const juce::PropertiesFile* settings);
void storeTrails (juce::PropertiesFile* settings, bool on);

// 0 PRECISE, 1 NORMAL (default), 2 QUICK, 3 SMART.
int readMouseMode (const juce::PropertiesFile* settings);
int storeMouseMode (juce::PropertiesFile* settings, int mode); // returns the clamped mode

// The standalone window's last size; 0 when none was stored.
juce::Point<int> readWindowSize (const juce::PropertiesFile* settings);
void storeWindowSize (juce::PropertiesFile* settings, juce::Point<int> size);

// True exactly while drawer page 0 ("MOD SOURCES") is shown; painting code of every control
// reads it to highlight the active source's routes.
extern std::atomic<bool> sourceRoutesHighlighted;

// Sets the highlight for the page now shown; true when it changed (the editor then repaints).
bool highlightSourceRoutesFor (int page) noexcept;

// Drawer page slides: a page shown after a lower one comes in from the right, after a higher one
// from the left; the first page, or the same page again, fades in in place.
constexpr double drawerSlideMs = 190.0;
constexpr float drawerSlideDistance = 14.0f;

int drawerSlideDirection (int currentPage, int newPage) noexcept;

struct SlideFrame
{
    float offset; // horizontal translation in pixels
    float alpha;
    bool finished;
};

// The slide's state after the elapsed time: a quadratic ease-out from the start offset to rest.
SlideFrame drawerSlideFrame (double elapsedMs, float startOffset) noexcept;
} // namespace vantorel
