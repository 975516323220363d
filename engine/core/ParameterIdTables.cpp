/*
 * Builds constant id tables by joining each member's name to fixed suffixes at compile time, so
 * the ids are string literals that need no allocation or start-up work. Readers find a member by
 * row number, so row order matters as much as spelling.
 */
#include "engine/core/ParameterIdTables.h"

namespace vantorel
{
// The argument must be a string literal, since adjacent literals are what joins it to the suffix;
// "filter2" yields "filter2-attack".
#define VANTOREL_ENVELOPE_ROW(p) { p, p "-attack", p "-decay", p "-sustain", p "-release" }

const EnvelopeRow envelopeRows[numEnvelopeRows] = {
    VANTOREL_ENVELOPE_ROW ("modenv1"),   VANTOREL_ENVELOPE_ROW ("modenv2"),
    VANTOREL_ENVELOPE_ROW ("modenv3"),   VANTOREL_ENVELOPE_ROW ("modenv4"),
    VANTOREL_ENVELOPE_ROW ("modenv5"),   VANTOREL_ENVELOPE_ROW ("modenv6"),
    VANTOREL_ENVELOPE_ROW ("modenv7"),   VANTOREL_ENVELOPE_ROW ("modenv8"),
    VANTOREL_ENVELOPE_ROW ("filter"),    VANTOREL_ENVELOPE_ROW ("filter2"),
    VANTOREL_ENVELOPE_ROW ("filter3"),   VANTOREL_ENVELOPE_ROW ("noise-amp"),
    VANTOREL_ENVELOPE_ROW ("noise2-amp"), VANTOREL_ENVELOPE_ROW ("noise3-amp"),
    VANTOREL_ENVELOPE_ROW ("osc1-amp"),  VANTOREL_ENVELOPE_ROW ("osc2-amp"),
    VANTOREL_ENVELOPE_ROW ("osc3-amp"),  VANTOREL_ENVELOPE_ROW ("sub-amp"),
};

#undef VANTOREL_ENVELOPE_ROW

// Values fill the record by position, so this order must match the fields of LaneParamRow.
#define VANTOREL_LANE_ROW(p) { p "-level", p "-bipolar", p "-rate", p "-length", p "-trigger", p "-loop" }

const LaneParamRow laneParamIds[numLanes] = {
    VANTOREL_LANE_ROW ("lane1"),
    VANTOREL_LANE_ROW ("lane2"),
    VANTOREL_LANE_ROW ("lane3"),
    VANTOREL_LANE_ROW ("lane4"),
};

#undef VANTOREL_LANE_ROW
} // namespace vantorel
