/*
 * Puts a small patch library on disk and a browser over it, so that tests can drive the browser by
 * name and read back what it did. The fixture writes its sounds first and makes the browser last,
 * and the browser's callbacks record into the fixture's members. The canvas and mouse helpers
 * stand in for the editor around the browser and for real input.
 */
#pragma once

#include "state/PatchStorage.h"
#include "ui/browser/PatchBrowser.h"

#include "../../state/PatchLibraryTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantorel::test
{
// A factory sound written as the installer leaves it (the browser never writes that shelf).
inline void writeFactorySound (const juce::String& folder, const juce::String& name, const juce::String& tags,
                               const juce::String& extra = {})
{
    // Slashes in the folder nest, so "Bass/Sub" is a folder inside Bass. An empty folder puts the
    // sound directly on the shelf.
    const auto shelf = expectedPatchFolder().getChildFile ("Factory");
    auto target = folder.isEmpty() ? shelf : shelf.getChildFile (folder);
    // The values go between the quotes as they stand, so they must not contain a double quote.
    writeFile (target.getChildFile (name + ".vantorelpatch"),
               patchDocument ("name=\"" + name + "\" category=\"" + folder + "\" author=\"Factory\" tags=\"" + tags + "\" "
                              + extra));
}

inline void writeUserSound (const juce::String& folder, const juce::String& name, const juce::String& tags,
                            int rating = 0, const juce::String& author = "Me", const juce::String& category = {},
                            const juce::String& description = {})
{
    PatchEntry entry;
    entry.name = name;
    entry.shelf = "User";
    entry.folder = folder;
    entry.tags = patchstorage::parseTagList (tags);
    entry.rating = rating;
    entry.author = author;
    entry.category = category;
    entry.description = description;
    // The assertion returns from this helper only, which therefore has to stay void. After a
    // failed save the calling test is marked as failed but runs on.
    ASSERT_TRUE (patchstorage::save (entry, minimalState));
}

// Every test gets a fresh library on disk (the test main already points HOME at a temporary
// folder): a small factory bank with its install marker, so the empty embedded bank of the
// build leaves it alone, and a few user sounds in folders whose names share a prefix.
class BrowserTest : public PatchLibraryTest
{
protected:
    // The browser comes last because tests expect the sounds in its list straight after this. The
    // lower-case airy shows whether the list sorts without regard to case: it belongs between Acid
    // and Big Pad.
    void SetUp() override
    {
        PatchLibraryTest::SetUp();
        writeFile (expectedPatchFolder().getChildFile ("Factory/.installed"), "1.0.2");
        writeFactorySound ("Bass", "Sub Bass", "Dark|Analog");
        writeFactorySound ("Bass", "Acid", "Bright");
        writeFactorySound ("Bass/Sub", "Deep", "Dark");
        writeFactorySound ("Keys", "Piano", "Clean");
        writeUserSound ({}, "Lead", "Bright", 3, "Me", "Leads", "a secret word");
        writeUserSound ("Pad", "Soft Pad", "Wide|Soft", 2, "Ann", "Pads");
        writeUserSound ("Pads", "Big Pad", "Wide", 3, "Bob", "Pads");
        writeUserSound ("Pads", "airy", "Wide|Evolving", 5, "Cat", "Air");
        log.start();
        makeBrowser();
    }

    void TearDown() override
    {
        // The callbacks write into members declared after the browser, which would be destroyed
        // before it if it were left to the destructor.
        browser.reset();
        PatchLibraryTest::TearDown();
    }

    // A second call replaces the browser. The new one is built before the old one is destroyed, so
    // for a moment both exist.
    void makeBrowser (PatchBrowser::Scan scan = PatchBrowser::Scan::now)
    {
        browser = std::make_unique<PatchBrowser> (scan);
        browser->setSize (1012, 640);
        browser->captureState = [this] { return capturedState; };
        browser->onLoadPatch = [this] (const juce::String& xml) { loadedStates.add (xml); };
        browser->onSoundName = [this] (juce::String name) { soundNames.add (name); };
        browser->onChanged = [this] { ++changedCalls; };
        browser->onAudition = [this] (int note, int ms) { auditions.push_back ({ note, ms }); };
    }

    // The names of the listed sounds, in list order.
    juce::StringArray listedNames() const
    {
        juce::StringArray names;

        // Each row holds an index into the library's sounds, so a row number and a sound index are
        // different things and must not be mixed.
        for (const auto index : browser->rows)
            names.add (browser->library.sounds[(size_t) index].name);

        return names;
    }

    // Gives -1 when the sound is not listed, for example because the folder filter hides it.
    // Letter case counts.
    int rowOf (const juce::String& name) const
    {
        return listedNames().indexOf (name);
    }

    // Searches the whole library, listed or not. Callers that use the result as an index must be
    // sure the sound exists, since -1 cast to size_t is far out of range.
    int soundIndexOf (const juce::String& name) const
    {
        for (size_t i = 0; i < browser->library.sounds.size(); ++i)
            if (browser->library.sounds[i].name == name)
                return (int) i;

        return -1;
    }

    // The sound must be in the current list, otherwise the test fails and the selection stays as
    // it was. Passing the Ctrl modifier adds to the picked sounds.
    void selectSound (const juce::String& name, int modifiers = 0)
    {
        const auto row = rowOf (name);
        ASSERT_GE (row, 0) << name.toStdString();
        browser->selectRow (row, modifiers);
    }

    // Opens and commits directly, without asking whether the action is offered, so tests can also
    // reach dialogs that the buttons would refuse. An empty text replaces any proposed name, which
    // is how an emptied field is tested.
    void runDialog (int kind, const juce::String& text = {})
    {
        browser->openDialog (kind);

        if (PatchBrowser::dialogHasField (kind))
            browser->dialogField.setText (text, juce::dontSendNotification);

        browser->commitDialog();
    }

    juce::File userFolder (const juce::String& path) const
    {
        return expectedPatchFolder().getChildFile ("User").getChildFile (path);
    }

    // Declared before the browser so that JUCE is running before the first component is made and
    // until the last one is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<PatchBrowser> browser;
    juce::String capturedState { minimalState };
    // Filled by the callbacks in the order of the calls, so the last entry is the newest.
    juce::StringArray loadedStates, soundNames;
    int changedCalls = 0;
    std::vector<std::pair<int, int>> auditions;
};

// The editor's canvas with the browser placed on it as the editor shell places it, hidden.
struct EditorCanvas
{
    // addChildComponent leaves the browser's visibility alone, so a hidden browser stays hidden
    // until the test shows it. The browser must outlive this object, so it must not be remade
    // while a canvas holds it.
    explicit EditorCanvas (PatchBrowser& b) : browser (b)
    {
        canvas.setSize (1016, 736);
        canvas.addChildComponent (browser);
        browser.setBounds (2, 34, 1012, 640);
    }

    ~EditorCanvas() { canvas.removeChildComponent (&browser); }

    PatchBrowser& browser;
    juce::Component canvas;
};

// A mouse event at a point of a component, as the component's own callbacks receive it.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position,
                                 juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto time = juce::Time::getCurrentTime();
    // The press position equals the current position and the drag flag is false, so this reads as
    // a plain click and not as a drag. Positions are in the component's own coordinates.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             time, position.toFloat(), time, clicks, false);
}

// Calls the callbacks directly, so neither visibility nor child components decide who receives the
// click. The left button is added for the press alone, while modifiers such as Ctrl are kept
// throughout.
inline void clickAt (juce::Component& component, juce::Point<int> position, juce::ModifierKeys mods = {})
{
    const auto held = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    component.mouseMove (mouseAt (component, position, mods));
    component.mouseDown (mouseAt (component, position, held));
    component.mouseUp (mouseAt (component, position, mods));
}
} // namespace vantorel::test
