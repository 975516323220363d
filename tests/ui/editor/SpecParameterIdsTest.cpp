/*
 * Checks that the parameter ids written in the editor's section and page descriptions exist in a
 * real processor. A builder makes its description, an IdCollector walks it and lists the ids with
 * the place they came from, and expectAllResolve() looks them up in the parameter state. A
 * misspelt id therefore fails here by name instead of leaving a control without a parameter. The
 * last test does the same for modulation source ids, which are looked up in their own table.
 */
#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/editor/FilterNoiseSectionSpec.h"
#include "ui/editor/ModulatorPageSpecs.h"
#include "ui/editor/OscillatorSectionSpec.h"
#include "ui/editor/VoiceStripSpec.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantorel
{
namespace
{
// Every parameter id a description names, with where it was found, so a failure says which
// builder and which field went wrong.
struct NamedId
{
    juce::String id;
    juce::String where;
};

class IdCollector
{
public:
    // Ids named in several places are kept several times, so the minimum counts in the tests are
    // counts of mentions, not of distinct parameters.
    std::vector<NamedId> ids;

    void add (const char* id, const juce::String& where)
    {
        // Null means that the description leaves an optional field unset, which is no error.
        if (id != nullptr)
            ids.push_back ({ id, where });
    }

    void control (const ControlSpec& c, const juce::String& where)
    {
        const auto at = where + " / " + juce::String (c.caption != nullptr ? c.caption : "?");
        // A control's main id is not optional. A missing one is listed as an empty id, which no
        // parameter has, so the lookup fails and reports the control's caption.
        if (c.parameterId == nullptr)
            ids.push_back ({ {}, at + " (no parameter id)" });
        // Skips a null id, so a control without one is listed once, by the line above.
        add (c.parameterId, at);
        add (c.dimmingParameterId, at + " dimming");
        add (c.valueTextParameterId, at + " value text");
        add (c.captionParameterId, at + " caption");
        add (c.steppingParameterId, at + " stepping");
    }

    void controls (const std::vector<ControlSpec>& list, const juce::String& where)
    {
        for (const auto& c : list)
            control (c, where);
    }

    void section (const SectionSpec& s)
    {
        const juce::String where = s.id;
        add (s.powerId, where + " power");
        controls (s.frontControls, where + " front");
        controls (s.moreControls, where + " more");
        // The morph ids occur both in the display record and in the section itself, so both sets
        // go through the same loop.
        const auto& d = s.display;
        for (auto* id : { d.waveId, d.positionId, d.phaseId, d.pitchId, d.fixedId, d.jitterId, d.morphTypeId,
                          d.morphAmountId, s.morphTypeId, s.morphAmountId })
            add (id, where + " display");
        for (const auto& send : s.sends)
            add (send.parameterId, where + " send");
        for (const auto& b : s.blocks)
        {
            const auto at = where + " / " + juce::String (b.title != nullptr ? b.title : "?");
            add (b.powerId, at + " power");
            controls (b.controls, at);
            for (size_t k = 0; k < b.lists.size(); ++k)
                controls (b.lists[k], at + " list " + juce::String ((int) k + 1));
            for (const auto& g : b.groups)
                add (g.powerId, at + " tab " + g.title);
        }
    }

    void entries (const std::vector<ModulatorPanel::Entry>& pages)
    {
        for (const auto& e : pages)
        {
            controls (e.controls, e.title);
            controls (e.sideControls, e.title + " side");
            controls (e.modeControls, e.title + " mode");
            // Watched ids are juce::String values and cannot be null, so they go in directly; an
            // empty one would fail the lookup.
            for (const auto& id : e.watchedIds)
                ids.push_back ({ id, e.title + " watched" });
        }
    }
};

struct SpecParameterIds : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<juce::AudioProcessor> processor { createPluginFilter() };

    juce::AudioProcessorValueTreeState& state()
    {
        return static_cast<VantorelProcessor&> (*processor).getParameterState();
    }

    void expectAllResolve (const IdCollector& collected, size_t atLeast)
    {
        // Guards against an empty pass: a builder that returned nothing would otherwise satisfy
        // the loop below. It does not stop the test, so unresolved ids are still reported.
        EXPECT_GE (collected.ids.size(), atLeast);
        for (const auto& named : collected.ids)
            EXPECT_NE (state().getParameter (named.id), nullptr)
                << "\"" << named.id << "\" at " << named.where << " is not in the parameter catalogue";
    }
};

TEST_F (SpecParameterIds, EverySectionBuilderNamesOnlyCatalogueParameters)
{
    // std::function lets the plain builders stand beside the lambdas that supply the oscillator
    // number.
    const std::pair<const char*, std::function<SectionSpec()>> builders[] = {
        { "oscillator 1", [] { return buildOscillatorSpec (1); } },
        { "oscillator 2", [] { return buildOscillatorSpec (2); } },
        { "oscillator 3", [] { return buildOscillatorSpec (3); } },
        { "filter", buildFilterSectionSpec },
        { "noise", buildNoiseSectionSpec },
        { "filter and noise", buildFilterNoiseSpec },
        { "voice strip", buildVoiceStripSpec },
    };
    for (const auto& [name, build] : builders)
    {
        SCOPED_TRACE (name);
        // A fresh collector for each builder, so the minimum applies to that builder alone and a
        // large one cannot hide an empty one.
        IdCollector collected;
        collected.section (build());
        expectAllResolve (collected, 18);
    }
}

TEST_F (SpecParameterIds, TheWholeRackNamesOnlyCatalogueParameters)
{
    IdCollector collected;
    // Naming the member directly in the range keeps a returned temporary alive for the whole loop.
    for (const auto& section : buildStandingRackSpec().sections)
        collected.section (section);
    // The rack joins several sections, hence a far higher minimum than the 18 of a single builder.
    expectAllResolve (collected, 200);
}

TEST_F (SpecParameterIds, EveryModulatorPageNamesOnlyCatalogueParameters)
{
    const std::pair<const char*, std::function<std::vector<ModulatorPanel::Entry>()>> builders[] = {
        { "LFO pages", buildLfoEntries },
        { "tracker pages", buildTrackerEntries },
        { "envelope pages", buildEnvelopeEntries },
    };
    for (const auto& [name, build] : builders)
    {
        SCOPED_TRACE (name);
        IdCollector collected;
        // Takes in a page's main, side and mode controls as well as the ids it watches.
        collected.entries (build());
        expectAllResolve (collected, 20);
    }
}

TEST_F (SpecParameterIds, DraggablePagesNameKnownModulationSources)
{
    for (const auto& build : { buildLfoEntries, buildTrackerEntries, buildEnvelopeEntries })
        for (const auto& entry : build())
        {
            // A page without a source id offers nothing to drag and is skipped; a negative index
            // below means that the name is not in the table.
            if (entry.sourceId.isNotEmpty())
            {
                EXPECT_GE (findModIdIndex (entry.sourceId, modSourceIds), 0) << entry.title << ": " << entry.sourceId;
            }
        }
}
} // namespace
} // namespace vantorel
