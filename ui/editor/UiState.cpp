/*
 * Turns loosely typed stored values into usable UI settings and back, through free functions that
 * take their store as an argument. Index preferences share one clamping pair, so reading and
 * writing accept the same range. Theme and computer keyboard live in both stores: a write reaches
 * the sound and, if there is one, the settings file, whose value wins on reading. The slide
 * functions are pure: the direction's sign, scaled by the caller, becomes the start offset of each
 * frame.
 */
#include "ui/editor/UiState.h"

namespace vantorel
{
namespace
{
juce::var property (const juce::ValueTree& state, const char* key)
{
    return state.getProperty (juce::Identifier (key));
}

void setProperty (juce::ValueTree& state, const char* key, const juce::var& value)
{
    // The null undo manager keeps UI changes out of the tree's undo history.
    state.setProperty (juce::Identifier (key), value, nullptr);
}

int readIndex (const juce::PropertiesFile* settings, const char* key, int fallback, int last)
{
    // Without a file the fallback is returned unclamped, so it must itself lie in 0..last. A
    // stored 7 with last 2 reads as 2.
    return settings == nullptr ? fallback : juce::jlimit (0, last, settings->getIntValue (key, fallback));
}

int storeIndex (juce::PropertiesFile* settings, const char* key, int index, int last)
{
    const int clamped = juce::jlimit (0, last, index);
    if (settings != nullptr)
        settings->setValue (key, clamped);
    return clamped;
}

constexpr int lastFrameRateIndex = 2;
constexpr int lastMouseMode = 3;
} // namespace

std::atomic<bool> sourceRoutesHighlighted { false };

int supportedZoomPercent (int percent) noexcept
{
    return percent == 125 ? 125 : 100;
}

int readZoomPercent (const juce::ValueTree& state)
{
    return supportedZoomPercent ((int) state.getProperty (juce::Identifier (uikeys::zoomPercent), 100));
}

void storeZoomPercent (juce::ValueTree& state, int percent)
{
    setProperty (state, uikeys::zoomPercent, supportedZoomPercent (percent));
}

int readDrawerPage (const juce::ValueTree& state)
{
    // An absent property is a void var, which casts to 0; a stored 9 reads as 6.
    return juce::jlimit (0, numDrawerPages - 1, (int) property (state, uikeys::drawerPage));
}

void storeDrawerPage (juce::ValueTree& state, int page)
{
    setProperty (state, uikeys::drawerPage, page);
}

juce::String initialThemeId (const juce::ValueTree& state, const juce::PropertiesFile* settings)
{
    if (settings != nullptr)
    {
        const auto fromSettings = settings->getValue (uikeys::theme);
        // A missing key reads as empty text, so an empty stored theme also falls through to the
        // sound's.
        if (fromSettings.isNotEmpty())
            return fromSettings;
    }
    return state.getProperty (juce::Identifier (uikeys::theme), defaultThemeId).toString();
}

void storeThemeId (juce::ValueTree& state, juce::PropertiesFile* settings, const juce::String& id)
{
    setProperty (state, uikeys::theme, id);
    if (settings != nullptr)
    {
        settings->setValue (uikeys::theme, id);
        settings->saveIfNeeded();
    }
}

bool readComputerKeyboardEnabled (const juce::ValueTree& state, const juce::PropertiesFile* standaloneSettings)
{
    // The key check separates "never set" from a stored true; without it the default would hide
    // the sound's switch.
    if (standaloneSettings != nullptr && standaloneSettings->containsKey (uikeys::standaloneComputerKeyboard))
        return standaloneSettings->getBoolValue (uikeys::standaloneComputerKeyboard, true);
    return (bool) state.getProperty (juce::Identifier (uikeys::computerKeyboardEnabled), true);
}

void storeComputerKeyboardEnabled (juce::ValueTree& state, juce::PropertiesFile* standaloneSettings, bool enabled)
{
    setProperty (state, uikeys::computerKeyboardEnabled, enabled);
    // The file must follow the sound here, or its older value would keep overriding the new one on
    // reading.
    if (standaloneSettings != nullptr)
        standaloneSettings->setValue (uikeys::standaloneComputerKeyboard, enabled);
}

int readFrameRateIndex (const juce::PropertiesFile* settings)
{
    return readIndex (settings, uikeys::maxFps, 1, lastFrameRateIndex);
}

int storeFrameRateIndex (juce::PropertiesFile* settings, int index)
{
    return storeIndex (settings, uikeys::maxFps, index, lastFrameRateIndex);
}

bool readTrails (const juce::PropertiesFile* settings)
{
    return settings == nullptr || settings->getBoolValue (uikeys::trails, true);
}

void storeTrails (juce::PropertiesFile* settings, bool on)
{
    if (settings != nullptr)
        settings->setValue (uikeys::trails, on);
}

int readMouseMode (const juce::PropertiesFile* settings)
{
    return readIndex (settings, uikeys::mouseSensitivity, 1, lastMouseMode);
}

int storeMouseMode (juce::PropertiesFile* settings, int mode)
{
    return storeIndex (settings, uikeys::mouseSensitivity, mode, lastMouseMode);
}

juce::Point<int> readWindowSize (const juce::PropertiesFile* settings)
{
    if (settings == nullptr)
        return {};
    return { settings->getIntValue (uikeys::windowWidth, 0), settings->getIntValue (uikeys::windowHeight, 0) };
}

void storeWindowSize (juce::PropertiesFile* settings, juce::Point<int> size)
{
    if (settings == nullptr)
        return;
    settings->setValue (uikeys::windowWidth, size.x);
    settings->setValue (uikeys::windowHeight, size.y);
}

bool highlightSourceRoutesFor (int page) noexcept
{
    const bool highlighted = page == 0;
    // The exchange stores the new flag and yields the old one in a single step. Going from page 0
    // to 3 returns true, from 3 to 4 false.
    return sourceRoutesHighlighted.exchange (highlighted) != highlighted;
}

int drawerSlideDirection (int currentPage, int newPage) noexcept
{
    if (currentPage < 0 || currentPage == newPage)
        return 0;
    return currentPage < newPage ? 1 : -1;
}

SlideFrame drawerSlideFrame (double elapsedMs, float startOffset) noexcept
{
    // Past the end the curve would turn back (p = 2 gives eased 0), so a late frame is held at
    // exactly 1, which also marks it finished. At 95 ms p is 0.5 and eased 0.75, so an offset of
    // 14 has shrunk to 3.5.
    const float p = (float) juce::jlimit (0.0, 1.0, elapsedMs / drawerSlideMs);
    const float eased = 1.0f - (1.0f - p) * (1.0f - p);
    return { (1.0f - eased) * startOffset, eased, p >= 1.0f };
}
} // namespace vantorel
