#include "ui/panel/Section.h"

#include "ui/panel/CrossModMatrix.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemedColours.h"

#include <algorithm>

namespace vantorel
{
namespace
{
// Layout class of a control kind: 0 knobs, 1 pie dials, 3 fields, 2 steppers.
int layoutClassOf (ControlKind kind)
{
    switch (effectiveKind (kind))
    {
        case ControlKind::Knob:
        case ControlKind::SteppedKnob: return 0;
        case ControlKind::PieDial:
        case ControlKind::SteppedPieDial: return 1;
        case ControlKind::DragField:
        case ControlKind::CycleField:
        case ControlKind::ModField: return 3;
        case ControlKind::Stepper:
        case ControlKind::BubbleStepper:
        case ControlKind::ListStepper: break;
    }
    return 2;
}

int controlHeightOf (const ControlSpec& spec)
{
    if (spec.compact)
        return 28;
    return controlHeightForSizeClass[std::clamp (sizeClassOf (spec), 0, 2)];
}

juce::String textOf (const char* text) { return juce::String::fromUTF8 (text != nullptr ? text : ""); }
} // namespace

Section::Section (juce::AudioProcessorValueTreeState& state, const SectionSpec& spec, int columnCount)
    : id (textOf (spec.id)),
      title (textOf (spec.title)),
      columns (std::max (1, columnCount)),
      fullWidth (spec.fullWidth),
      rows (std::max (1, (int) spec.rows)),
      compact (spec.compact),
      shadedBackground (spec.gradientBackdrop),
      preferredColumn (spec.column)
{
    clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    buildBlocks (state, spec);
    buildFront (state, spec);
    refreshFrontModuleOff();
}

Section::~Section() { stopTimer(); }

std::unique_ptr<ParameterControl> Section::makeControl (juce::AudioProcessorValueTreeState& state, ControlSpec spec)
{
    if (compact)
        spec.compact = true;
    auto control = std::make_unique<ParameterControl> (state, spec);
    control->fieldSlot = spec.fieldSlot;
    return control;
}

bool Section::makePowerToggle (juce::AudioProcessorValueTreeState& state, const char* parameterId,
                               std::unique_ptr<juce::TextButton>& button,
                               std::unique_ptr<juce::ButtonParameterAttachment>& attachment,
                               std::function<void()> onClick)
{
    auto* parameter = parameterId != nullptr ? state.getParameter (textOf (parameterId)) : nullptr;
    if (parameter == nullptr)
        return false;

    attachment.reset();
    button = std::make_unique<juce::TextButton> ("ON");
    button->setClickingTogglesState (true);
    button->onClick = std::move (onClick);
    addChildComponent (*button);
    attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *button, state.undoManager);
    attachment->sendInitialUpdate();
    return true;
}

void Section::buildBlocks (juce::AudioProcessorValueTreeState& state, const SectionSpec& spec)
{
    blocks.reserve (spec.blocks.size());

    for (const auto& blockSpec : spec.blocks)
    {
        const auto b = (int) blocks.size();
        Block block;
        block.title = textOf (blockSpec.title);
        block.powerId = textOf (blockSpec.powerId);

        const auto addControl = [&] (const ControlSpec& controlSpec) {
            auto control = makeControl (state, controlSpec);
            control->onPress = [this, b] { flashBlockPower (b); };
            if (blockSpec.darkSurface)
                setStyleFlag (*control, styleKeys::darkSurface, true);
            addAndMakeVisible (*control);
            return control;
        };

        for (const auto& controlSpec : blockSpec.controls)
            block.controls.push_back (addControl (controlSpec));
        for (const auto& list : blockSpec.lists)
        {
            block.groups.emplace_back();
            for (const auto& controlSpec : list)
                block.groups.back().push_back (addControl (controlSpec));
        }

        block.dark = blockSpec.darkSurface;
        block.continuesStrip = blockSpec.continuesStrip;
        block.showsChevron = blockSpec.showsChevron;
        block.span = blockSpec.span;
        block.tabs = blockSpec.groups;

        for (size_t i = 0; i < block.tabs.size(); ++i)
        {
            auto tab = std::make_unique<juce::TextButton> (textOf (block.tabs[i].title));
            tab->setClickingTogglesState (false);
            bindThemedColour (*tab, juce::TextButton::buttonOnColourId, [] { return palette.accent; });
            tab->onClick = [this, b, i] { selectTab (b, (int) i); };
            addAndMakeVisible (*tab);
            block.tabButtons.push_back (std::move (tab));
        }

        block.tabPowerButtons.resize (block.tabs.size());
        block.tabPowerAttachments.resize (block.tabs.size());
        for (size_t i = 0; i < block.tabs.size(); ++i)
            makePowerToggle (state, block.tabs[i].powerId, block.tabPowerButtons[i], block.tabPowerAttachments[i],
                             [this] { refreshModuleOff(); });

        makePowerToggle (state, blockSpec.powerId, block.powerButton, block.powerAttachment,
                         [this] { refreshModuleOff(); });

        blocks.push_back (std::move (block));
    }

    refreshModuleOff();
}

void Section::buildFront (juce::AudioProcessorValueTreeState& state, const SectionSpec& spec)
{
    for (const auto& controlSpec : spec.frontControls)
    {
        auto control = makeControl (state, controlSpec);
        control->onPress = [this] { flashFrontPower(); };
        addAndMakeVisible (*control);
        front.frontControls.push_back (std::move (control));
        frontLayoutClass.push_back (layoutClassOf (controlSpec.kind));
        frontHeight.push_back (compact ? 28 : controlHeightOf (controlSpec));
        frontBeside.push_back (controlSpec.inStrip);
        // A knob on a choice list shows a list box: it takes two cells of the front row.
        frontStepper.push_back (front.frontControls.back()->getCombo() != nullptr);
    }

    // Extra controls go to pages of at most five controls that are not attached; slot 0 is the
    // cross-modulation page, so they start at slot 1.
    int page = 0, placed = 0;
    for (const auto& controlSpec : spec.moreControls)
    {
        if (!controlSpec.inFieldRow && placed > 0 && (placed == 5 || controlSpec.newPage))
        {
            ++page;
            placed = 0;
        }
        front.pageOfControl.push_back (page + 1);
        front.attached.push_back (controlSpec.inFieldRow);
        if (!controlSpec.inFieldRow)
            ++placed;

        auto control = makeControl (state, controlSpec);
        control->fieldSlot = -1; // a page places its attached controls by their order
        control->onPress = [this] { flashFrontPower(); };
        addAndMakeVisible (*control);
        front.moreControls.push_back (std::move (control));
    }

    hasDisplay = spec.display.waveId != nullptr;
    if (hasDisplay)
    {
        front.toolbar = std::make_unique<OscillatorToolbar> (state, spec.display);
        addAndMakeVisible (*front.toolbar);
        if (spec.display.pitchId != nullptr)
        {
            front.pitchField = std::make_unique<PitchField> (state, textOf (spec.display.pitchId), textOf (spec.display.fixedId));
            addAndMakeVisible (*front.pitchField);
        }
        front.waterfall = std::make_unique<WaveformWaterfall> (state, spec.display);
        addAndMakeVisible (*front.waterfall);
        if (!spec.sends.empty())
        {
            front.faderStack = std::make_unique<FaderStack> (state, spec.sends);
            front.faderStack->onValueDragStart = [this] { flashFrontPower(); };
            frontSlot = spec.sendsSlot;
            addAndMakeVisible (*front.faderStack);
        }
        if (spec.morphTypeId != nullptr && spec.morphAmountId != nullptr)
        {
            front.morphField = std::make_unique<MorphField> (state, spec.morphTypeId, spec.morphAmountId);
            addAndMakeVisible (*front.morphField);
        }
        buildPages (state);
    }
    hasMorphField = front.morphField != nullptr;

    if (makePowerToggle (state, spec.powerId, front.powerButton, front.powerAttachment,
                         [this] { refreshFrontModuleOff(); }))
        ownedIds.addIfNotAlreadyThere (textOf (spec.powerId));

    distributeMoreControls();
    applyFrontVisibility();
}

void Section::buildPages (juce::AudioProcessorValueTreeState& state)
{
    const auto last = front.pageOfControl.empty() ? -1 : front.pageOfControl.back();
    const auto count = std::max (3, last + 1);
    const auto oscillator = id.startsWith ("osc") ? id.substring (3).getIntValue() - 1 : -1;
    static const char* const labels[] = { "X-MOD", "TONE", "UNI", "PITCH", "MORPH" };

    for (int i = 0; i < count; ++i)
    {
        auto button = std::make_unique<juce::TextButton> (i < 5 ? juce::String (labels[i]) : "PAGE " + juce::String (i + 1));
        button->setClickingTogglesState (false);
        bindThemedColour (*button, juce::TextButton::buttonOnColourId, [] { return palette.accent; });
        button->onClick = [this, i] { togglePage (i); };
        addAndMakeVisible (*button);
        front.pageButtons.push_back (std::move (button));

        auto page = std::make_unique<Page> (i == 0 ? "CROSS MOD" : "");
        setStyleFlag (*page, styleKeys::darkSurface, true);
        page->onClose = [this] { showPage (-1); };
        if (i == 0 && oscillator >= 0 && oscillator <= 2)
            page->setBody (std::make_unique<CrossModMatrix> (state, oscillator));
        addAndMakeVisible (*page);
        front.pausedWhileClosed.push_back (std::make_unique<TimersPausedWhileHidden> (*page));
        front.pages.push_back (std::move (page));
    }
}

void Section::distributeMoreControls()
{
    if (front.pages.empty())
        return;
    const auto slots = front.pages.size();
    std::vector<std::vector<juce::Component*>> inColumns (slots), attached (slots);
    for (size_t i = 0; i < front.moreControls.size(); ++i)
    {
        const auto slot = front.pageOfControl[i];
        if (!juce::isPositiveAndBelow (slot, (int) slots))
            continue;
        (front.attached[i] ? attached : inColumns)[(size_t) slot].push_back (front.moreControls[i].get());
    }
    for (size_t slot = 0; slot < slots; ++slot)
    {
        if (!inColumns[slot].empty())
            front.pages[slot]->setColumnControls (inColumns[slot]);
        if (!attached[slot].empty())
            front.pages[slot]->setAttachedControls (attached[slot]);
    }
}

void Section::applyFrontVisibility()
{
    for (auto& control : front.frontControls)
        control->setVisible (true);
    for (auto& control : front.moreControls)
        control->setVisible (!front.pages.empty());
    for (juce::Component* c : { (juce::Component*) front.faderStack.get(), (juce::Component*) front.morphField.get(),
                                (juce::Component*) front.toolbar.get(), (juce::Component*) front.pitchField.get() })
        if (c != nullptr)
            c->setVisible (true);
    if (front.waterfall != nullptr)
        front.waterfall->setVisible (front.currentPage < 0);
    for (size_t i = 0; i < front.pages.size(); ++i)
        front.pages[i]->setVisible ((int) i == front.currentPage);
    for (auto& button : front.pageButtons)
        button->setVisible (true);
}

void Section::showPage (int slot)
{
    if (slot == front.currentPage)
        return;
    front.currentPage = slot;
    for (size_t i = 0; i < front.pageButtons.size(); ++i)
        front.pageButtons[i]->setToggleState ((int) i == slot, juce::dontSendNotification);
    applyFrontVisibility();
    resized();
}

void Section::togglePage (int slot) { showPage (slot == front.currentPage ? -1 : slot); }

// ---- tabs and module-off ----

BlockSpec::Group Section::selectedTabSpec (const Block& block)
{
    if (juce::isPositiveAndBelow (block.selectedTab, (int) block.tabs.size()))
        return block.tabs[(size_t) block.selectedTab];
    BlockSpec::Group none;
    none.range = -1;
    return none;
}

bool Section::tabShowsCard (const Block& block)
{
    const auto tab = selectedTabSpec (block);
    return tab.drawerSurface || tab.longTitle != nullptr;
}

void Section::applyTabSelection (Block& block)
{
    for (size_t k = 0; k < block.tabButtons.size(); ++k)
        block.tabButtons[k]->setToggleState ((int) k == block.selectedTab, juce::dontSendNotification);

    const auto g = selectedTabSpec (block).range;
    for (auto& control : block.controls)
        control->setVisible (g == 0);
    for (size_t k = 0; k < block.groups.size(); ++k)
        for (auto& control : block.groups[k])
            control->setVisible (g == (int) k + 1);
}

void Section::selectTab (int b, int t)
{
    if (!juce::isPositiveAndBelow (b, (int) blocks.size()) || blocks[(size_t) b].selectedTab == t)
        return;
    blocks[(size_t) b].selectedTab = t;
    applyTabSelection (blocks[(size_t) b]);
    resized();
    repaint();
}

void Section::refreshModuleOff()
{
    const juce::TextButton* current = nullptr;

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        auto& block = blocks[i];
        if (block.powerButton != nullptr || !block.continuesStrip)
            current = block.powerButton.get();

        const auto off = current != nullptr && !current->getToggleState();
        const auto setOff = [] (std::vector<std::unique_ptr<ParameterControl>>& list, bool value) {
            for (auto& control : list)
                setStyleFlag (*control, styleKeys::moduleOff, value);
        };

        setOff (block.controls, off);
        for (auto& group : block.groups)
            setOff (group, off);

        for (auto& tab : block.tabButtons)
            setStyleFlag (*tab, styleKeys::moduleOff, off);

        for (size_t t = 0; t < block.tabs.size(); ++t)
        {
            const auto* toggle = block.tabPowerButtons[t].get();
            if (toggle == nullptr)
                continue;
            const auto tabOff = !toggle->getToggleState();
            const auto group = block.tabs[t].range;
            if (group >= 1 && group - 1 < (int) block.groups.size())
                setOff (block.groups[(size_t) group - 1], tabOff);
            else if (group == 0)
                setOff (block.controls, tabOff);
            setStyleFlag (*block.tabButtons[t], styleKeys::moduleOff, tabOff);
        }
    }
    repaint();
}

void Section::refreshFrontModuleOff()
{
    setStyleFlag (*this, styleKeys::moduleOff, front.powerButton != nullptr && !front.powerButton->getToggleState());
    repaint();
}

bool Section::blockIsOn (int i) const
{
    const auto& button = blocks[(size_t) i].powerButton;
    return button == nullptr || button->getToggleState();
}

bool Section::frontIsOn() const { return front.powerButton == nullptr || front.powerButton->getToggleState(); }

// ---- layout ----

int Section::frontHeightOf (size_t index) const { return frontHeight[index]; }

// Lays out (when apply is set) the front controls that are not beside the display, in rows of
// columnCount 56-pixel cells from the origin, and answers the total row height.
int Section::frontFlow (int columnCount, juce::Point<int> origin, bool apply)
{
    const auto c = std::max (1, columnCount);
    int ry = 0, col = 0, rh = 0;
    const auto count = front.frontControls.size();

    for (size_t i = 0; i < count;)
    {
        if (frontBeside[i])
        {
            ++i;
            continue;
        }

        if (frontLayoutClass[i] != 1)
        {
            const auto s = std::min (c, frontStepper[i] && frontLayoutClass[i] != 2 ? 2 : 1);
            if (col + s > c)
            {
                ry += rh;
                col = 0;
                rh = 0;
            }
            const auto h = frontHeightOf (i);
            if (apply)
                front.frontControls[i]->setBounds (origin.x + gridColumnWidth * col, origin.y + ry, gridColumnWidth * s, h);
            rh = std::max (rh, h);
            col += s;
            ++i;
            continue;
        }

        // A run of pie dials stays in one row.
        std::vector<size_t> run;
        auto tallest = 0;
        for (auto k = i; k < count && (frontBeside[k] || frontLayoutClass[k] == 1); ++k)
            if (!frontBeside[k])
            {
                run.push_back (k);
                tallest = std::max (tallest, frontHeightOf (k));
            }
        const auto m = (int) run.size();

        if (col > 0 && c - col >= m)
        {
            for (auto k : run)
            {
                const auto h = frontHeightOf (k);
                if (apply)
                    front.frontControls[k]->setBounds (origin.x + gridColumnWidth * col, origin.y + ry + (rh - h) / 2,
                                                       gridColumnWidth, h);
                col += 1;
                rh = std::max (rh, h);
            }
        }
        else
        {
            if (col > 0)
            {
                ry += rh;
                col = 0;
                rh = 0;
            }
            const auto total = gridColumnWidth * c;
            for (int k = 0; k < m; ++k)
            {
                const auto x0 = total * k / m;
                const auto x1 = total * (k + 1) / m;
                if (apply)
                    front.frontControls[run[(size_t) k]]->setBounds (origin.x + x0, origin.y + ry, x1 - x0,
                                                                     frontHeightOf (run[(size_t) k]));
            }
            ry += tallest;
        }
        i = run.back() + 1;
    }
    return ry + rh;
}

// The display's column count: four cells beside the displays, else the section's own.
int Section::preferredHeight() const
{
    if (isBlockSection())
        return rowHeight() * rows + 16;

    const auto base = !hasDisplay ? 16 : front.pageButtons.empty() ? 140 : 172;
    const auto flowColumns = hasDisplay ? 4 : columns;
    return base + const_cast<Section*> (this)->frontFlow (flowColumns, {}, false);
}

void Section::resized()
{
    if (isBlockSection())
        layoutBlocks();
    else
        layoutFront();
}

void Section::layoutFront()
{
    if (front.powerButton != nullptr)
        front.powerButton->setBounds (0, 0, 0, 0);

    const auto height = getHeight();
    auto t = std::min (height, 16);
    auto a = height - t;

    if (!hasDisplay)
    {
        frontFlow (columns, { 0, t }, true);
        return;
    }

    // The toolbar row with the pitch field, then the waveform display's area (where the pages
    // show too), then the page-button row.
    const auto r = std::min (a, 28);
    a -= r;
    if (front.pitchField != nullptr)
        front.pitchField->setBounds (2, t + 2, 108, std::max (0, r - 4));
    front.toolbar->setBounds (112, t, 224, r);
    t += r;
    const auto w = std::min (a, 96);
    const juce::Rectangle<int> display (112, t, 224, w);
    front.waterfall->setBounds (display);
    for (auto& page : front.pages)
        page->setBounds (display);

    auto flowY = t + w;
    if (const auto n = (int) front.pageButtons.size(); n > 0)
    {
        const auto b = std::min (a - w, 32);
        const auto span = 4 * (55 - n);
        for (int i = 0; i < n; ++i)
            front.pageButtons[(size_t) i]->setBounds (116 + 4 * i + i * span / n, flowY + (b - 20) / 2,
                                                      (i + 1) * span / n - i * span / n, 20);
        flowY += b;
    }
    frontFlow (4, { 112, flowY }, true);
    layoutBesideDisplay (display);
}

void Section::layoutBesideDisplay (juce::Rectangle<int> display)
{
    const auto x = display.getX() - 112;
    const auto y = display.getY();
    const auto bottom = display.getBottom();
    const auto firstCell = hasMorphField ? 2 : 0;
    const auto cellCount = hasMorphField ? 6 : 4;
    const auto lastRow = hasMorphField ? 2 : 1;
    const auto cellY = [&] (int i) {
        return i < 2 ? y : y + 64 * (i / 2) - (hasMorphField ? 38 : 0);
    };

    if (front.morphField != nullptr)
        front.morphField->setBounds (x, y, 112, 26);
    if (front.faderStack != nullptr && frontSlot >= 0)
        front.faderStack->setBounds (x + gridColumnWidth * (frontSlot % 2), cellY (frontSlot) + 10, gridColumnWidth, 54);

    std::vector<size_t> beside;
    for (size_t i = 0; i < front.frontControls.size(); ++i)
        if (frontBeside[i])
            beside.push_back (i);

    auto cell = firstCell;
    for (size_t k = 0; k < beside.size(); ++k)
    {
        while (cell == frontSlot)
            ++cell;
        if (cell >= cellCount)
            break;

        const auto remaining = beside.size() - k;
        if (cell / 2 == lastRow && frontSlot / 2 != lastRow && remaining >= 3)
        {
            const auto rowY = y + (hasMorphField ? 90 : 64);
            const auto h = std::max (frontHeightOf (beside[k]), bottom - rowY + 32);
            const auto m = (int) remaining;
            for (int j = 0; j < m; ++j)
                front.frontControls[beside[k + (size_t) j]]->setBounds (x + 112 * j / m, rowY,
                                                                      112 * (j + 1) / m - 112 * j / m, h);
            return;
        }

        const auto cy = cellY (cell);
        auto h = frontHeightOf (beside[k]);
        if (cell / 2 == lastRow)
            h = std::max (h, bottom - cy + 32);
        front.frontControls[beside[k]]->setBounds (x + gridColumnWidth * (cell % 2), cy, gridColumnWidth, h);
        ++cell;
    }
}

void Section::layoutBlocks()
{
    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        auto& block = blocks[(size_t) i];
        if (block.powerButton != nullptr)
            block.powerButton->setBounds (0, 0, 0, 0);
        for (auto& button : block.tabPowerButtons)
            if (button != nullptr)
                button->setBounds (0, 0, 0, 0);

        if (block.dark)
        {
            layoutDarkBlock (i);
            continue;
        }

        const auto r = blockBounds (i);
        const auto top = r.getY() + 16;
        const auto d = blockStartColumn (i);
        const auto h = rowHeight();
        const auto span = std::max (1, block.span);

        for (size_t j = 0; j < block.controls.size(); ++j)
        {
            const auto c = (int) j % span;
            const auto k = (int) j / span;
            auto& control = *block.controls[j];
            control.setVisible (k < rows);
            control.setBounds (gridColumnX (d + c) - gridX, top + k * h, gridColumnWidth, h);
        }
    }
}

void Section::layoutDarkBlock (int i)
{
    auto& block = blocks[(size_t) i];
    const auto r = blockBounds (i);
    const auto top = r.getY() + 16;
    const auto a = std::max (0, r.getHeight() - 16);
    const auto t = std::min (a, 32);
    auto x0 = r.getX() + 4;
    auto w0 = std::max (0, r.getWidth() - 8);
    const auto y0 = top + 2;
    const auto h0 = std::max (0, a - t - 4);
    const auto tab = selectedTabSpec (block);

    if (!tabPowerBounds (i).isEmpty() && tab.longTitle == nullptr)
    {
        const auto m = std::min (w0, 20);
        x0 += m;
        w0 -= m;
    }

    const auto onCard = tabShowsCard (block);
    const auto layoutList = [&] (std::vector<std::unique_ptr<ParameterControl>>& list) {
        const auto n = (int) list.size();
        const auto main = tab.knobCount > 0 ? std::min ((int) tab.knobCount, n) : n;
        const auto slots = std::max (1, std::max (main, (int) tab.minColumns));
        const auto W = std::max (0, w0 - 8);
        const auto H = h0 < 5 ? 0 : std::max (0, h0 - 4);
        const auto kh = std::min (H, 64);
        auto u = 0;

        for (int j = 0; j < n; ++j)
        {
            auto& control = *list[(size_t) j];
            setStyleFlag (control, styleKeys::drawerSurface, onCard);
            if (j < main)
            {
                const auto height = control.getStyle() == ControlStyle::Knob && kh > 60 ? 60 : kh;
                control.setBounds (x0 + W * j / slots + 2, y0 + 2 + H / 2 - kh / 2, W * (j + 1) / slots - W * j / slots,
                                   height);
                continue;
            }
            if (control.fieldSlot >= 0)
                u = std::min (slots - 1, control.fieldSlot);
            const auto x = x0 + W * u / slots + (W * (u + 1) / slots - W * u / slots - 48) / 2 + 2;
            control.setBounds (x, y0 + h0 - 22, 48, 20);
            ++u;
        }
    };

    layoutList (block.controls);
    for (auto& group : block.groups)
        layoutList (group);

    const auto n = (int) block.tabButtons.size();
    if (n > 0)
    {
        const auto q = (r.getWidth() - 8) - 4 * (n - 1);
        for (int k = 0; k < n; ++k)
            block.tabButtons[(size_t) k]->setBounds (r.getX() + 4 + k * q / n + 4 * k, top + (a - t) + (t - 20) / 2,
                                                     q * (k + 1) / n - k * q / n, 20);
    }

    applyTabSelection (block);
}
} // namespace vantorel
