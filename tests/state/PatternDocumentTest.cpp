/*
 * Checks the conversion between a running pattern and its document, in both directions. A document
 * is made from the sequence in the store and the current parameter values; applying one first
 * checks the format text, then replaces the sequence and sets all fifty settings, using the
 * default for whatever the document lacks. The tests work on a host fixture that owns store,
 * parameters and processor, and look at values, store notifications and parameter gestures.
 */
#include "state/PatternDocument.h"

#include "PatternTestSupport.h"
#include "state/FactoryPatterns.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace vantorel;

// The var takes its own reference to the object, which therefore outlives the local pointer.
// Properties keep the order in which they are given.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    for (const auto& [key, value] : properties)
        o->setProperty (key, value);
    return juce::var (o.get());
}

// Two notes and one lane entry, enough to tell it from an empty pattern. A test below counts on
// the two notes.
Pattern somePattern()
{
    Pattern p;
    p.notes = { { 0, 1260, 48, 0.8f }, { 2520, 630, 55, 0.5f } };
    p.lanes[2] = { { 0, 0.25f, 1, 0.0f } };
    return p;
}

class PatternDocumentTest : public ::testing::Test
{
protected:
    std::unique_ptr<test::PatternHost> host = std::make_unique<test::PatternHost>();
    // Bound to the object above, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    test::PatternHost& h = *host;

    // Every setting away from its default, each to a value its parameter can hold.
    void moveEverySetting()
    {
        for (const auto& id : patternSettingIds())
        {
            auto* p = h.parameters.getParameter (id);
            // A failure here leaves this helper only; the test that called it goes on.
            ASSERT_NE (p, nullptr) << id;
            // Values are normalised, so 0 and 1 are the ends of any range. A default of 0.6 goes
            // to 0, and one of 0.5 or less goes to 1.
            p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
        }
    }

    void expectAllDefaults()
    {
        for (const auto& id : patternSettingIds())
        {
            auto* p = h.parameters.getParameter (id);
            EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << id;
        }
    }
};

TEST_F (PatternDocumentTest, TheFiftySettingIds)
{
    const auto& ids = patternSettingIds();
    // The lanes start at index 26 with six settings each, so four lanes end at 26 + 4 * 6 - 1 =
    // 49.
    ASSERT_EQ (ids.size(), 50);
    EXPECT_EQ (ids[0], "seq-notes");
    EXPECT_EQ (ids[8], "seq-legato");
    EXPECT_EQ (ids[25], "groove-jitter");
    EXPECT_EQ (ids[26], "lane1-level");
    EXPECT_EQ (ids[31], "lane1-loop");
    EXPECT_EQ (ids[32], "lane2-level");
    EXPECT_EQ (ids[49], "lane4-loop");
    // Same address on both calls: the list is one shared object, and references to it can be kept.
    EXPECT_EQ (&ids, &patternSettingIds());

    for (const auto& id : ids)
        EXPECT_NE (h.parameters.getParameter (id), nullptr) << id << " is not in the catalogue";
}

TEST_F (PatternDocumentTest, CreatesTheDocumentOfTheCurrentSequenceAndSettings)
{
    h.store.setSequence (somePattern(), false);
    h.set ("seq-gate", 0.25f);
    h.set ("lane3-bipolar", 1.0f);

    const auto doc = createPatternDocument (h.store, h.parameters, "My Line", "User");

    juce::StringArray keys;
    for (const auto& p : doc.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    // Compares the order of the keys as well as their names, so moving a property in the document
    // fails here.
    EXPECT_EQ (keys, juce::StringArray ({ "format", "version", "name", "category", "pattern", "settings" }));
    EXPECT_EQ (doc["format"].toString(), "vantorel-pattern");
    EXPECT_EQ ((int) doc["version"], 2);
    EXPECT_EQ (doc["name"].toString(), "My Line");
    EXPECT_EQ (doc["category"].toString(), "User");
    // Compared with what the store holds and not with the pattern passed in, because storing may
    // tidy a pattern up.
    EXPECT_TRUE (Pattern::fromVar (doc["pattern"]) == h.store.getSequence());

    const auto& settings = doc["settings"].getDynamicObject()->getProperties();
    ASSERT_EQ (settings.size(), 50);
    for (int i = 0; i < 50; ++i)
    {
        const auto id = patternSettingIds()[i];
        EXPECT_EQ (settings.getName (i).toString(), id);
        // On/off settings are written as doubles too, not as booleans or integers.
        EXPECT_TRUE (settings.getValueAt (i).isDouble()) << id;
        EXPECT_DOUBLE_EQ ((double) settings.getValueAt (i), (double) h.get (id)) << id;
    }
    EXPECT_NEAR ((double) settings["seq-gate"], 0.25, 1.0e-6);
    EXPECT_EQ ((double) settings["lane3-bipolar"], 1.0);
}

TEST_F (PatternDocumentTest, ApplyingRestoresPatternAndSettings)
{
    h.store.setSequence (somePattern(), false);
    moveEverySetting();
    // The helper sets nothing but 0 and 1, so this adds a value in between that has to survive the
    // text form.
    h.set ("seq-length", 0.1875f);
    const auto doc = createPatternDocument (h.store, h.parameters, "Saved", "User");

    // Through the file form and into a fresh processor.
    const auto reread = juce::JSON::parse (juce::JSON::toString (doc));
    auto other = std::make_unique<test::PatternHost>();
    ASSERT_TRUE (applyPatternDocument (other->store, other->parameters, reread));

    EXPECT_TRUE (other->store.getSequence() == h.store.getSequence());
    for (const auto& id : patternSettingIds())
        EXPECT_FLOAT_EQ (other->get (id), h.get (id)) << id;

    for (const auto& id : patternSettingIds())
    {
        const int index = other->parameters.getParameter (id)->getParameterIndex();
        // Each setting must be wrapped in exactly one begin and one end of a gesture; a missing
        // end would leave the host believing that the control is still held.
        EXPECT_EQ (other->processor.gesturesBegun[index], 1) << id;
        EXPECT_EQ (other->processor.gesturesEnded[index], 1) << id;
    }
}

TEST_F (PatternDocumentTest, RefusesAnythingButThePatternFormat)
{
    h.store.setSequence (somePattern(), false);
    h.set ("seq-gate", 0.25f);
    const auto revision = h.store.getRevision();

    // In order: nothing at all, a bare string, an array, an object without a format, then the
    // format in other letter case, with a trailing space, and as a number. The text has to match
    // exactly, and the usable pattern beside it does not help.
    const juce::var refused[] = {
        {},
        juce::var ("vantorel-pattern"),
        juce::var (juce::Array<juce::var> { juce::var ("vantorel-pattern") }),
        object ({ { "pattern", Pattern().toVar() } }),
        object ({ { "format", "Vantorel-Pattern" }, { "pattern", Pattern().toVar() } }),
        object ({ { "format", "vantorel-pattern " }, { "pattern", Pattern().toVar() } }),
        object ({ { "format", 2 }, { "pattern", Pattern().toVar() } }),
    };

    for (const auto& document : refused)
        EXPECT_FALSE (applyPatternDocument (h.store, h.parameters, document)) << juce::JSON::toString (document, true);

    // The revision shows that the store was not written to at all, which comparing the sequence
    // alone could not tell.
    EXPECT_EQ (h.store.getRevision(), revision);
    // The expected pattern is sanitised first, to bring it into the form in which the store keeps
    // it.
    EXPECT_TRUE (h.store.getSequence() == [] { auto p = somePattern(); p.sanitise(); return p; }());
    EXPECT_NEAR (h.get ("seq-gate"), 0.25f, 1.0e-6);
}

TEST_F (PatternDocumentTest, MissingSettingsReturnToTheirDefaults)
{
    // Settings that are empty, absent or not an object are treated alike.
    const juce::var documents[] = {
        object ({ { "format", "vantorel-pattern" }, { "pattern", somePattern().toVar() }, { "settings", object ({}) } }),
        object ({ { "format", "vantorel-pattern" }, { "pattern", somePattern().toVar() } }),
        object ({ { "format", "vantorel-pattern" }, { "pattern", somePattern().toVar() }, { "settings", 5 } }),
    };

    for (const auto& document : documents)
    {
        // Starts each round from an empty sequence and moved settings, since the round before has
        // left the expected result behind.
        h.store.setSequence (Pattern(), false);
        moveEverySetting();
        ASSERT_TRUE (applyPatternDocument (h.store, h.parameters, document));
        EXPECT_EQ (h.store.getSequence().notes.size(), 2u) << "the sequence is replaced";
        expectAllDefaults();
    }

    // Right format, no usable pattern: the sequence is cleared.
    h.store.setSequence (somePattern(), false);
    // A missing pattern is not a refusal: the call still returns true.
    ASSERT_TRUE (applyPatternDocument (h.store, h.parameters, object ({ { "format", "vantorel-pattern" } })));
    EXPECT_TRUE (h.store.getSequence() == Pattern());
}

TEST_F (PatternDocumentTest, SettingValuesAreClampedAndConverted)
{
    // Numbers are clamped to 0..1, so 1.7 gives 1 and -3 gives 0. The text "0.25" is read as a
    // number, "nan" falls back to the default, true counts as 1, and an unknown name is passed
    // over.
    const auto document = object ({ { "format", "vantorel-pattern" },
                                    { "settings", object ({ { "seq-gate", 1.7 },
                                                            { "arp-gate", -3 },
                                                            { "seq-swing", "0.25" },
                                                            { "groove-amount", "nan" },
                                                            { "arp-velocity", 1.0e300 },
                                                            { "arp-on", true },
                                                            { "not-a-setting", 0.5 } }) } });

    // Moves the setting first, so that a value merely left alone would not be taken for a return
    // to the default.
    h.set ("groove-amount", 0.6f);
    ASSERT_TRUE (applyPatternDocument (h.store, h.parameters, document));
    EXPECT_FLOAT_EQ (h.get ("seq-gate"), 1.0f);
    EXPECT_FLOAT_EQ (h.get ("arp-gate"), 0.0f);
    EXPECT_NEAR (h.get ("seq-swing"), 0.25f, 1.0e-6);
    EXPECT_FLOAT_EQ (h.get ("groove-amount"), h.parameters.getParameter ("groove-amount")->getDefaultValue());
    EXPECT_FLOAT_EQ (h.get ("arp-velocity"), 1.0f);
    EXPECT_FLOAT_EQ (h.get ("arp-on"), 1.0f);
}

TEST_F (PatternDocumentTest, ApplyingStoresWithHostNotification)
{
    std::vector<bool> notified;
    // The hook writes to a local vector, so nothing may be stored after the test body has ended.
    h.store.onStored = [&] (bool notify, int) { notified.push_back (notify); };

    const auto doc = factoryPatternDocument (factoryPatterns()[0]);
    ASSERT_TRUE (applyPatternDocument (h.store, h.parameters, doc));
    // Asserted, because the next line reads the first element.
    ASSERT_EQ (notified.size(), 1u);
    EXPECT_TRUE (notified[0]);

    // A factory document holds only its own settings; every other one goes back to default.
    EXPECT_NEAR (h.get ("seq-gate"), 0.6f, 1.0e-4);
    EXPECT_NEAR (h.get ("groove-template"), 0.625f, 1.0e-4);
    EXPECT_FLOAT_EQ (h.get ("arp-on"), 0.0f);
    EXPECT_FLOAT_EQ (h.get ("lane2-rate"), h.parameters.getParameter ("lane2-rate")->getDefaultValue());

    // The same document again stores nothing new.
    ASSERT_TRUE (applyPatternDocument (h.store, h.parameters, doc));
    // Applying still succeeds, but a sequence equal to the stored one causes no second
    // notification.
    EXPECT_EQ (notified.size(), 1u);
}
} // namespace
