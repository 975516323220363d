/*
 * Tests the audit that lists which parameters the interface reaches and how far each one moves the
 * sound. Most tests hand the comparison, measuring and formatting functions small inputs and check
 * exact results; the later ones follow the whole path, from an editor or a direct call through a
 * background worker to the report file. The fixture holds the JUCE session, a processor and the
 * controls, which must go in the reverse of that order. The report file and an environment
 * variable outlive a single test, so they are reset around each one. Waiting for a worker means
 * running the message loop, because an editor starts its audit through a posted call.
 */
#include "TestEnvironment.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/panel/PanelAudit.h"
#include "ui/settings/ReportFiles.h"
#include "ui/settings/SelfAudit.h"
#include "ui/toolkit/ParameterControl.h"

#include <gtest/gtest.h>

#include <optional>

namespace vantorel::audit
{
namespace
{
// A panel component that edits parameters without parameter controls.
struct Owner : juce::Component, OwnsParameters
{
    juce::StringArray ids;
    juce::StringArray ownedParameterIds() const override { return ids; }
};

// Takes the ids from the processor itself, so the coverage tests keep working when parameters are
// added. A parameter without an id fails the cast and is left out.
juce::StringArray registeredIds (juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* p : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            ids.add (withId->getParameterID());
    return ids;
}

// Runs the message loop until done() or the time is up.
bool pumpUntil (const std::function<bool()>& done, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    // The condition is tested before the clock, so one that already holds returns true without
    // dispatching a message. The time is looked at only between slices of 10 ms, so a wait can run
    // a little over its limit.
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

struct SelfAudit : ::testing::Test
{
    // Optional so that a test can shut JUCE down halfway and look at what is left. Declared first,
    // so it is destroyed last, after the controls and the processor.
    std::optional<juce::ScopedJuceInitialiser_GUI> juceInit { std::in_place };
    std::unique_ptr<VantorelProcessor> processor { static_cast<VantorelProcessor*> (createPluginFilter()) };
    // Declared after the processor because each control is built on its parameter state and has to
    // be destroyed before it.
    std::vector<std::unique_ptr<ParameterControl>> controls;

    juce::File reportFile() const { return reportFolder().getChildFile (auditReportName); }

    // The fixture owns the control and the parent only shows it. A parent that dies first merely
    // detaches its children. The returned reference survives later calls, since a growing vector
    // moves the pointers and not the controls.
    ParameterControl& addControl (juce::Component& parent, const char* id)
    {
        ControlSpec spec;
        spec.parameterId = id;
        spec.caption = "C";
        controls.push_back (std::make_unique<ParameterControl> (processor->getParameterState(), spec));
        parent.addChildComponent (*controls.back()); // hidden ones count as well
        return *controls.back();
    }

    void SetUp() override { reportFile().deleteFile(); }
    void TearDown() override
    {
        // The environment belongs to the whole process, so a value set by one test would otherwise
        // reach the tests after it.
        test::setEnvironment ("VANTOREL_AUDIT", nullptr);
        controls.clear();
        reportFile().deleteFile();
    }
};

// The owner claims every registered id, and "osc1-level" has a control besides. Being reached
// twice must not show up as a mismatch.
TEST_F (SelfAudit, ReachabilityOfAFullyCoveredEditorIsTwoLines)
{
    juce::Component root;
    Owner owner;
    owner.ids = registeredIds (*processor);
    owner.ids.add ({}); // empty ids are ignored
    root.addAndMakeVisible (owner);
    addControl (owner, "osc1-level");

    const auto result = compareReachability (*processor, root);
    EXPECT_TRUE (result.parametersWithoutControl.isEmpty());
    EXPECT_TRUE (result.controlsWithoutParameter.isEmpty());
    EXPECT_EQ (describeReachability (result),
               juce::String ("REACHABILITY\r\n  every registered parameter has a control, and every control names a "
                             "real parameter.\r\n"));
}

TEST_F (SelfAudit, ReachabilityListsUnknownIdsFirstSortedAndOnce)
{
    juce::Component root;
    Owner owner;
    owner.ids = registeredIds (*processor);
    // Three ids lose their owner. "osc1-pan" gets real controls below, so it must not be listed,
    // while "osc2-level" stays uncovered.
    owner.ids.removeString ("osc2-level");
    owner.ids.removeString ("master-volume");
    owner.ids.removeString ("osc1-pan");
    owner.ids.addArray ({ "zz-unknown", "aa-unknown", "zz-unknown" });
    root.addAndMakeVisible (owner);
    juce::Component nested;
    owner.addAndMakeVisible (nested);
    // These sit two levels below the root, so they are found only if the search goes down through
    // the owner's children.
    addControl (nested, "osc1-pan");
    addControl (nested, "osc1-pan");
    addControl (nested, "no-such-parameter"); // bound to nothing: "<missing>"
    // A second control bound to nothing, directly under the root. Both are expected to fold into a
    // single "<missing>" entry, just as the doubled "zz-unknown" is listed once.
    addControl (root, "also-missing");

    const auto result = compareReachability (*processor, root);
    EXPECT_EQ (result.controlsWithoutParameter, juce::StringArray ({ "<missing>", "aa-unknown", "zz-unknown" }));
    juce::StringArray withoutControl { "osc2-level" };
    // Removing an id that is not in the list does nothing, so the test also holds where
    // "master-volume" is not registered. Where it is, it sorts before "osc2-level".
    if (processor->getParameterState().getParameter ("master-volume") != nullptr)
        withoutControl.insert (0, "master-volume");
    EXPECT_EQ (result.parametersWithoutControl, withoutControl);

    const auto text = describeReachability (result);
    const auto unknown = text.indexOf ("controls naming a parameter that was never registered - these cannot move anything:\r\n"
                                       "    <missing>\r\n    aa-unknown\r\n    zz-unknown\r\n");
    const auto absent = text.indexOf ("  registered with no control anywhere - the engine has these and the instrument "
                                      "does not offer them:\r\n");
    // indexOf gives -1 for text that is not found. A position above 0 therefore proves the first
    // section is there, after the heading, and a still larger one proves that the second section
    // exists and follows it.
    EXPECT_GT (unknown, 0);
    EXPECT_GT (absent, unknown);
    EXPECT_TRUE (text.endsWith ("    osc2-level\r\n"));
}

TEST_F (SelfAudit, AudioDeltaFormsWithheldSilentAndFloorLines)
{
    // One context not reproducible: only the withheld line, no figures at all.
    const std::vector<DeltaEntry> unsteady {
        { "osc1-level", "default", -20.0f, -130.0f },
        { "<context not reproducible>", "unison 4", -12.34f, -12.34f },
        { "osc1-level", "unison 4", -3.0f, -12.34f },
    };
    EXPECT_EQ (formatAudioDelta (unsteady),
               juce::String ("\r\nAUDIO DELTA - WITHHELD\r\n"
                             "  Rendering the same patch twice does not produce the same audio, so\r\n"
                             "  nothing can be measured against it and no per-parameter figures are\r\n"
                             "  given for these states:\r\n"
                             "    unison 4  (two identical renders differ by -12.3 dB)\r\n"));

    // Entries are grouped by parameter although they arrive mixed. Having moved means exceeding
    // the noise by more than 6 dB: -84 against -90 is exactly 6 and fails, so both "osc2-level"
    // lines fail and its heading says so. "osc1-level" moved in one context, so its heading is
    // plain and only its failing line, -100 against -90, shows a noise floor.
    const std::vector<DeltaEntry> steady {
        { "<silent render>", "default", 0.0f, 0.0f },
        { "osc2-level", "unison 4", -144.0f, -144.0f },
        { "osc1-level", "unison 4", -20.0f, -90.0f },
        { "osc2-level", "pre-filter 30%", -84.0f, -90.0f }, // exactly noise + 6: not moved
        { "osc1-level", "pre-filter 30%", -100.0f, -90.0f },
    };
    const auto text = formatAudioDelta (steady);
    const juce::String expected =
        "\r\nAUDIO DELTA\r\n"
        "  how far the output moved when the control was taken to its far end,\r\n"
        "  against the engine's own per-note randomness. A control at or under\r\n"
        "  its noise figure has not been shown to do anything in that state.\r\n"
        "\r\n  <silent render>   <- moved nothing, in any context\r\n"
        "      default                 0.0 dB   (noise floor 0.0 dB)\r\n"
        "\r\n  osc2-level   <- moved nothing, in any context\r\n"
        "      unison 4                -144.0 dB   (noise floor -144.0 dB)\r\n"
        "      pre-filter 30%          -84.0 dB   (noise floor -90.0 dB)\r\n"
        "\r\n  osc1-level\r\n"
        "      unison 4                -20.0 dB\r\n"
        "      pre-filter 30%          -100.0 dB   (noise floor -90.0 dB)\r\n";
    EXPECT_EQ (text, expected);
}

TEST_F (SelfAudit, MeasuresAndCompareTheRenders)
{
    juce::AudioBuffer<float> a (2, 8), b (2, 8), silent (2, 8);
    // A new AudioBuffer holds undefined samples, and channel 1 is never written below, so the
    // clearing is what makes the expected levels exact.
    a.clear();
    b.clear();
    silent.clear();
    for (int i = 0; i < 8; ++i)
    {
        a.setSample (0, i, 0.5f);
        b.setSample (0, i, 0.25f);
    }
    // The level is taken over both channels: 8 samples of 0.5 squared add up to 2, divided by all
    // 16 samples gives 0.125, and the root is about 0.354.
    EXPECT_FLOAT_EQ (rmsLevel (a), std::sqrt (8 * 0.25f / 16));
    // The first buffer is the reference: the difference is 0.25 against 0.5, a ratio of one half
    // or -6.02 dB. Identical buffers and a silent reference both give the floor of -144 dB instead
    // of an infinite or undefined value.
    EXPECT_NEAR (relativeDifferenceDb (a, b), -6.0206f, 1e-3f);
    EXPECT_EQ (relativeDifferenceDb (a, a), -144.0f);
    EXPECT_EQ (relativeDifferenceDb (silent, a), -144.0f);
    EXPECT_EQ (rmsLevel (juce::AudioBuffer<float>()), 0.0f);

    juce::AudioParameterFloat half ("half", "half", 0.0f, 1.0f, 0.5f), below ("below", "below", 0.0f, 1.0f, 0.49f);
    // The far end is the one further from the current value. At exactly 0.5 both are equally far
    // and 0 is taken; at 0.49 it is 1.
    EXPECT_EQ (farEndValue (half), 0.0f);
    EXPECT_EQ (farEndValue (below), 1.0f);
    ASSERT_EQ (auditContexts().size(), 3u);
    EXPECT_STREQ (auditContexts()[1].name, "unison 4");
}

TEST_F (SelfAudit, ASmallRunOnAPrivateProcessor)
{
    VantorelProcessor privateProcessor;
    AuditOptions options;
    options.onlyParameters = { "osc1-level", "osc2-level" };
    const auto entries = measureAudioDelta (privateProcessor, options, [] { return false; });

    // Per context: an optional not-reproducible marker, then one sweep per chosen parameter.
    int sweeps = 0, markers = 0;
    for (const auto& e : entries)
    {
        EXPECT_NE (e.parameterId, juce::String ("<silent render>")) << "a held note sounds";
        if (e.parameterId == "<context not reproducible>")
        {
            ++markers;
            // A marker stands for two identical renders that differ by more than -40 dB, and it
            // carries that difference in both fields.
            EXPECT_GT (e.noise, -40.0f);
            EXPECT_EQ (e.delta, e.noise);
            continue;
        }
        ++sweeps;
        EXPECT_TRUE (options.onlyParameters.contains (e.parameterId));
        EXPECT_LE (e.delta, 40.0f);
        EXPECT_GE (e.delta, -144.0f);
    }
    // Two chosen parameters in three contexts. Markers are counted apart, so the sum holds whether
    // or not a context was reproducible.
    EXPECT_EQ (sweeps, 6);
    EXPECT_EQ (entries[0].context, juce::String ("default"));
    EXPECT_EQ (entries.back().context, juce::String ("pre-filter 30%"));

    const auto text = formatAudioDelta (entries);
    EXPECT_TRUE (text.startsWith (markers > 0 ? "\r\nAUDIO DELTA - WITHHELD\r\n" : "\r\nAUDIO DELTA\r\n"));
    if (markers == 0)
    {
        EXPECT_TRUE (text.contains ("\r\n  osc1-level"));
    }

    // The real processor's audio is untouched by a stop request that comes at once.
    VantorelProcessor stopped;
    // A stop that is already requested at the first question gives an empty list, with no markers
    // or partial figures.
    EXPECT_TRUE (measureAudioDelta (stopped, options, [] { return true; }).empty());
}

TEST_F (SelfAudit, TheReportIsWrittenAfterItsEditorIsGone)
{
    auto root = std::make_unique<juce::Component>();
    addControl (*root, "osc1-level");
    AuditOptions options;
    options.onlyParameters = { "osc1-level" };
    writeReport (*processor, *root, options);
    // The controls go first, then their parent, then the processor they were built on. The worker
    // may still be running, so it must not need any of them.
    controls.clear();
    root.reset();
    processor.reset();

    ASSERT_TRUE (pumpUntil ([] { return runningAuditWorkers() == 0; }, 120000));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (reportFile().loadFileAsData (bytes));
    const auto text = bytes.toString();
    // The only control names a real parameter, so there is no section of unknown ids and the
    // uncovered parameters follow the heading directly.
    EXPECT_TRUE (text.startsWith ("REACHABILITY\r\n  registered with no control anywhere"));
    EXPECT_TRUE (text.contains ("\r\n\r\nAUDIO DELTA"));
    EXPECT_TRUE (text.endsWith ("\r\n"));
    // Once each CR LF pair is taken out, any line feed left over was written without its carriage
    // return.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "CR LF only";
}

TEST_F (SelfAudit, AnEditorStartsItOnceWhenAskedAndShutdownJoinsTheWorker)
{
    test::setEnvironment ("VANTOREL_AUDIT", "0");
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        // The condition never holds, so this is a fixed wait of 50 ms that gives a posted call
        // time to run.
        pumpUntil ([] { return false; }, 50);
        EXPECT_EQ (runningAuditWorkers(), 0);
    }

    // Closed before its posted call runs: nothing starts (the call holds the editor safely).
    test::setEnvironment ("VANTOREL_AUDIT", "1");
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    }
    pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (runningAuditWorkers(), 0);

    // Left open: one worker over the whole parameter list, far from done when the framework
    // shuts down, which stops and joins it before returning.
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        pumpUntil ([] { return runningAuditWorkers() > 0; }, 2000);
        EXPECT_EQ (runningAuditWorkers(), 1);
    }
    // The editor is already closed here but its worker goes on. The processor has to go before
    // JUCE is shut down on the next line, and the count is read straight afterwards without
    // running the loop, so the join must have happened inside the shutdown.
    processor.reset();
    juceInit.reset();
    EXPECT_EQ (runningAuditWorkers(), 0);
    EXPECT_FALSE (reportFile().existsAsFile()) << "a stopped run writes no report";
}

// Every render starts from rest, so two identical renders agree and the figures are given, and a
// second run on the same processor gives the same figures again.
TEST_F (SelfAudit, FiguresAreReproducibleAndPrinted)
{
    VantorelProcessor privateProcessor;
    AuditOptions options;
    options.onlyParameters = { "osc1-level", "cutoff" };
    const auto first = measureAudioDelta (privateProcessor, options, [] { return false; });
    const auto second = measureAudioDelta (privateProcessor, options, [] { return false; });

    // Fatal on purpose: the loop below indexes both lists by the size of the first.
    ASSERT_EQ (first.size(), 6u); // two parameters in three contexts, and no marker
    ASSERT_EQ (second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_TRUE (options.onlyParameters.contains (first[i].parameterId)) << first[i].parameterId;
        // -144 is what two identical buffers give, so both renders of the unchanged patch must
        // match completely.
        EXPECT_EQ (first[i].noise, -144.0f) << first[i].context;
        EXPECT_EQ (first[i].parameterId, second[i].parameterId);
        EXPECT_EQ (first[i].context, second[i].context);
        EXPECT_EQ (first[i].delta, second[i].delta) << first[i].parameterId << " in " << first[i].context;
        EXPECT_TRUE (first[i].movedAboveNoise()) << first[i].parameterId << " in " << first[i].context;
    }

    const auto text = formatAudioDelta (first);
    EXPECT_TRUE (text.startsWith ("\r\nAUDIO DELTA\r\n")) << text;
    EXPECT_TRUE (text.contains ("\r\n  osc1-level\r\n      default                 ")) << text;
    EXPECT_TRUE (text.contains ("\r\n  cutoff\r\n")) << text;
    EXPECT_EQ (text, formatAudioDelta (second));
}
} // namespace
} // namespace vantorel::audit
