#pragma once

#include "ui/toolkit/ControlSpec.h"

#include <cstdint>
#include <vector>

// The synth panel as data: which controls form which blocks, sections and displays. The editor
// builds these records while it is constructed and the rack turns them into components; texts
// are literals or interned ids, null meaning none.

namespace vantorel
{
// The parameter ids of one oscillator's displays. A wave id gives the section its toolbar and
// waveform display, a pitch id a pitch field.
struct WaveformDisplaySpec
{
    const char* waveId = nullptr;
    const char* positionId = nullptr;
    const char* phaseId = nullptr;
    const char* pitchId = nullptr;
    const char* fixedId = nullptr;
    const char* jitterId = nullptr;
    const char* morphTypeId = nullptr;
    const char* morphAmountId = nullptr;
};

// One send fader; a send whose parameter does not exist gets no fader.
struct SectionSend
{
    const char* parameterId = nullptr;
    const char* caption = nullptr;
    const char* longCaption = nullptr;
    bool bipolar = false;
};

struct BlockSpec
{
    // One tab of a dark-surface block.
    struct Group
    {
        const char* title = nullptr;
        std::int32_t range = 0;      // 0: the block's controls; k >= 1: entry k - 1 of lists
        std::int32_t minColumns = 0; // the knob row has at least this many cells
        std::int32_t knobCount = 0;  // controls in the knob row, 0 = all; the rest are small fields
        bool drawerSurface = false;
        const char* longTitle = nullptr;
        const char* powerId = nullptr; // switches the tab's range off whatever the block's switch
    };

    const char* title = nullptr;
    const char* powerId = nullptr;
    std::vector<ControlSpec> controls;
    bool darkSurface = false;
    std::vector<Group> groups;
    std::vector<std::vector<ControlSpec>> lists;
    std::int32_t span = 0; // grid columns
    bool continuesStrip = false;
    bool powerLamp = false;
    // The block the sub-oscillator fly-out unfolds under; its header shows a chevron.
    bool showsChevron = false;
};

struct SectionSpec
{
    const char* id = nullptr;
    const char* title = nullptr;
    const char* powerId = nullptr;
    std::vector<ControlSpec> frontControls;
    std::vector<ControlSpec> moreControls;
    std::int32_t rows = 1;
    bool compact = false;
    bool gradientBackdrop = false;
    WaveformDisplaySpec display;
    std::vector<BlockSpec> blocks;
    bool fullWidth = false;
    std::vector<SectionSend> sends;
    std::int32_t sendsSlot = -1;
    const char* morphTypeId = nullptr;
    const char* morphAmountId = nullptr;
    std::int32_t column = -1; // -1: the currently shortest rack column
};

struct RackSpec
{
    const char* title = nullptr;
    std::vector<SectionSpec> sections;
};
} // namespace vantorel
