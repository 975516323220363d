/*
 * Builds plain descriptions of the voice strip and of the rack that holds it; no component is
 * created here. Each control is described through a chained builder, gathered into a titled block,
 * and the blocks are appended to a section. The rack then collects three oscillator sections, the
 * filter and noise section and the voice strip. Blocks and sections are stored in the order they
 * are appended, so moving a push_back changes that order.
 */
#include "ui/editor/VoiceStripSpec.h"

#include "ui/editor/ControlSpecBuilder.h"
#include "ui/editor/FilterNoiseSectionSpec.h"
#include "ui/editor/OscillatorSectionSpec.h"

namespace vantorel
{
namespace
{
using K = ControlKind;

// Takes the controls by value and moves them into the spec, so the list is not copied a second
// time. In this strip each span equals the block's number of controls, for example 5 for SUB and 1
// for RING; the spans add up to 18.
BlockSpec block (const char* title, int span, std::vector<ControlSpec> controls)
{
    BlockSpec spec;
    spec.title = title;
    spec.span = span;
    spec.controls = std::move (controls);
    return spec;
}

// A field showing its value as a level while hovered, the strip's usual control.
ControlSpecBuilder levelField (const char* id, const char* caption)
{
    // Returns the builder and not a finished spec, so a caller can chain further options such as
    // bipolar() or dimmedBy().
    return ControlSpecBuilder (id, caption, K::ModField).valueOnHover().levelBar();
}
} // namespace

SectionSpec buildVoiceStripSpec()
{
    SectionSpec section;
    section.id = "voice-strip";
    section.title = "";
    section.rows = 1;
    section.compact = true;
    section.gradientBackdrop = true;

    // Kept in a local because its power switch and chevron are set after block() returns; the
    // other blocks are appended directly.
    auto sub = block ("SUB", 5,
                      {
                          levelField ("sub-level", "Level"),
                          ControlSpecBuilder ("sub-octave", "Octave", K::CycleField).valueOnHover(),
                          ControlSpecBuilder ("sub-wave", "", K::CycleField),
                          levelField ("sub-tune", "Tune").bipolar(),
                          levelField ("route-sub-f1", "Filter 1"),
                      });
    sub.powerId = "sub-on";
    sub.powerLamp = true;
    sub.showsChevron = true; // the sub-oscillator fly-out unfolds under this block
    section.blocks.push_back (std::move (sub));

    section.blocks.push_back (block ("RING", 1, { levelField ("ring-level", "Level") }));

    // Semitones is built without levelField() because that helper would also add a level bar.
    section.blocks.push_back (block ("PITCH", 2,
                                     {
                                         levelField ("pitch-bend-range", "Bend"),
                                         ControlSpecBuilder ("semitones", "ST", K::ModField).bipolar().valueOnHover(),
                                     }));

    // A single unison voice has nothing to detune or widen.
    section.blocks.push_back (block ("STACK", 3,
                                     {
                                         ControlSpecBuilder ("unison-voices", "Voices", K::DragField).valueOnHover(),
                                         levelField ("unison-detune", "Detune").dimmedBy ("unison-voices", 8, 1),
                                         levelField ("unison-width", "Width").dimmedBy ("unison-voices", 8, 1),
                                     }));

    // Curve and the ALWAYS button pass no control kind, so both take the builder's default.
    section.blocks.push_back (block ("PORTA", 3,
                                     {
                                         levelField ("porta-amount", "Time"),
                                         ControlSpecBuilder ("porta-curve", "Curve"),
                                         ControlSpecBuilder ("porta-always", "").buttonText ("ALWAYS"),
                                     }));

    // Priority and legato only matter in mono mode.
    section.blocks.push_back (block ("VOICING", 2,
                                     {
                                         ControlSpecBuilder ("voice-mono", "").switchNames ("POLY", "MONO"),
                                         ControlSpecBuilder ("voice-priority", "Priority", K::CycleField)
                                             .valueOnHover()
                                             .dimmedBy ("voice-mono", 2, 1),
                                     }));

    // Legato follows the same mono-mode dimming as Priority in the block before, while RETRIG
    // stays undimmed in both modes.
    section.blocks.push_back (block ("NOTE", 2,
                                     {
                                         ControlSpecBuilder ("voice-legato", "").buttonText ("LEGATO").dimmedBy ("voice-mono", 2, 1),
                                         ControlSpecBuilder ("voice-retrigger", "").buttonText ("RETRIG"),
                                     }));
    return section;
}

RackSpec buildStandingRackSpec()
{
    RackSpec rack;
    rack.title = "STANDING";
    for (int n = 1; n <= 3; ++n)
    {
        // Oscillators are numbered from 1 and columns from 0, so oscillator 3 lands in column 2.
        auto oscillator = buildOscillatorSpec (n);
        oscillator.column = n - 1;
        rack.sections.push_back (std::move (oscillator));
    }

    auto filterNoise = buildFilterNoiseSpec();
    filterNoise.fullWidth = true;
    rack.sections.push_back (std::move (filterNoise));

    // The full width is set here by the rack; buildVoiceStripSpec() does not set it, so another
    // user of the strip has to choose its own placement.
    auto voiceStrip = buildVoiceStripSpec();
    voiceStrip.fullWidth = true;
    rack.sections.push_back (std::move (voiceStrip));
    return rack;
}
} // namespace vantorel
