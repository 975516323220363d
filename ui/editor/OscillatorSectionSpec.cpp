/*
 * Describes one oscillator section as data: display parameter ids, front strip controls, paged
 * controls and filter sends. The paged controls form one flat list in which newPage() marks the
 * first control of a page, so the order of the push_back calls is the layout. Controls without
 * effect in some setting name the governing parameter in dimmedBy, with its number of choices and
 * a bit mask; a set bit dims the control at that choice.
 */
#include "ui/editor/OscillatorSectionSpec.h"

#include "ui/editor/ControlSpecBuilder.h"
#include "ui/editor/InternedIds.h"

namespace vantorel
{
namespace
{
using K = ControlKind;

// Morph types whose rate or width does something: rate only for AM (15) and Ring (16); width for
// Clip, Fold, Saturate, Crush (10-13) and AM, Ring, Noise (15-17). Every other type dims them.
constexpr int numMorphTypes = 19;
// Sets the low 19 bits, 0x7FFFF, one for each type from 0 to 18. A 32-bit mask leaves room for
// more types, but the shift must stay below 32.
constexpr std::uint32_t allMorphTypes = (1u << numMorphTypes) - 1u;
constexpr std::uint32_t morphRateDimMask = allMorphTypes & ~((1u << 15) | (1u << 16));
constexpr std::uint32_t morphWidthDimMask = allMorphTypes & ~((0xFu << 10) | (0x7u << 15));
// Checks the masks at compile time: 0x7FFFF without bits 15 and 16 is 0x67FFF, and without bits
// 10-13 and 15-17 it is 0x443FF. Adding or reordering morph types means working out both values
// again.
static_assert (morphRateDimMask == 0x67FFF && morphWidthDimMask == 0x443FF);

// One unison voice dims the unison controls.
constexpr int numUnisonChoices = 8;
// A mask, not a voice count: bit 0 stands for the first unison choice.
constexpr std::uint32_t singleVoice = 1;
} // namespace

SectionSpec buildOscillatorSpec (int n)
{
    const juce::String prefix = "osc" + juce::String (n);
    const auto id = [&prefix] (const char* suffix) { return internSuffixedId (prefix, suffix); };

    SectionSpec section;
    // The section keeps plain character pointers while prefix ends with this call, so the text has
    // to be interned to outlive it.
    section.id = internId (prefix);
    section.title = internId ("OSC " + juce::String (n));
    section.powerId = id ("-on");
    section.rows = 2;

    section.display.waveId = id ("-wave");
    section.display.positionId = id ("-position");
    section.display.phaseId = id ("-phase");
    section.display.pitchId = id ("-pitch");
    section.display.fixedId = id ("-fixed");
    section.display.jitterId = id ("-jitter");
    section.display.morphTypeId = id ("-morph-type");
    section.display.morphAmountId = id ("-morph-amount");
    section.morphTypeId = section.display.morphTypeId;
    section.morphAmountId = section.display.morphAmountId;

    section.frontControls = {
        ControlSpecBuilder (id ("-level"), "Level").inStrip(),
        ControlSpecBuilder (id ("-pan"), "Pan", K::PieDial).bipolar().inStrip(),
        ControlSpecBuilder (id ("-phase"), "Phase", K::PieDial).inStrip(),
        ControlSpecBuilder (id ("-filter-mix"), "Pre-Mix", K::PieDial).inStrip(),
    };

    // One pointer serves the unison control itself and the four controls dimmed by it.
    const char* unison = id ("-unison");
    const char* morphType = section.morphTypeId;
    auto& more = section.moreControls;

    // TONE
    more.push_back (ControlSpecBuilder (id ("-filter-cutoff"), "Cutoff").labelled().newPage().longCaption ("Pre-Filter Cutoff"));
    more.push_back (ControlSpecBuilder (id ("-start"), "Start", K::SteppedKnob).labelled().longCaption ("Start Mode"));
    more.push_back (ControlSpecBuilder (id ("-polarity"), "Invert").labelled());
    more.push_back (ControlSpecBuilder (id ("-split"), "Split").labelled().longCaption ("Stereo Split"));
    // Hard sync exists for oscillator 2 alone, so its TONE page has five controls and the others
    // have four.
    if (n == 2)
        more.push_back (ControlSpecBuilder (id ("-hard-sync"), "H.Sync").labelled().longCaption ("Hard Sync"));

    // UNI
    more.push_back (ControlSpecBuilder (unison, "Unison", K::SteppedKnob).labelled().newPage());
    more.push_back (ControlSpecBuilder (id ("-spread"), "Spread").labelled().dimmedBy (unison, numUnisonChoices, singleVoice));
    more.push_back (ControlSpecBuilder (id ("-unison-random"), "Uni.Ran")
                        .labelled()
                        .longCaption ("Unison Random")
                        .dimmedBy (unison, numUnisonChoices, singleVoice));
    // Curve and width share the field row in slots 1 and 2. The curve has no caption, and both dim
    // with a single voice.
    more.push_back (ControlSpecBuilder (id ("-curve"), "", K::CycleField)
                        .compact()
                        .inFieldRow()
                        .fieldSlot (1)
                        .dimmedBy (unison, numUnisonChoices, singleVoice));
    more.push_back (ControlSpecBuilder (id ("-width"), "Width", K::ModField)
                        .valueOnHover()
                        .levelBar()
                        .compact()
                        .inFieldRow()
                        .fieldSlot (2)
                        .dimmedBy (unison, numUnisonChoices, singleVoice));
    // Carries no dimming rule, unlike the four controls before it, so it stays lit with one voice.
    more.push_back (ControlSpecBuilder (id ("-jitter"), "Jitter").labelled().longCaption ("Phase & Frame Jitter"));

    // PITCH
    more.push_back (ControlSpecBuilder (id ("-pitch-env"), "Depth").bipolar().labelled().newPage().longCaption ("Pitch Env Depth"));
    more.push_back (ControlSpecBuilder (id ("-pitch-env-attack"), "Attack").labelled());
    more.push_back (ControlSpecBuilder (id ("-pitch-env-decay"), "Decay").labelled());
    more.push_back (ControlSpecBuilder (id ("-pitch-env-curve"), "Curve").labelled());
    more.push_back (ControlSpecBuilder (id ("-fixed"), "Fixed").compact().inFieldRow().fieldSlot (0));

    // MORPH
    more.push_back (ControlSpecBuilder (id ("-morph-rate"), "Rate")
                        .labelled()
                        .newPage()
                        .longCaption ("Morph Rate (AM & Ring)")
                        .dimmedBy (morphType, numMorphTypes, morphRateDimMask));
    more.push_back (ControlSpecBuilder (id ("-morph-width"), "Width")
                        .labelled()
                        .longCaption ("Morph Stereo Width")
                        .dimmedBy (morphType, numMorphTypes, morphWidthDimMask));

    // Filters count from 1 for the route ids and from 0 in the caption arrays, hence filter - 1.
    // The captions are literals, so pointers to them stay valid after the return.
    for (int filter = 1; filter <= 3; ++filter)
    {
        static const char* const captions[] = { "F1", "F2", "F3" };
        static const char* const longCaptions[] = { "Send to Filter 1", "Send to Filter 2", "Send to Filter 3" };
        section.sends.push_back ({ routeOscFilterId (n, filter), captions[filter - 1], longCaptions[filter - 1], false });
    }
    section.sendsSlot = 3;
    return section;
}
} // namespace vantorel
