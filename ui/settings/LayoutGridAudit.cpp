/*
 * Walks a component tree and collects a finding for each fader stack or control whose x misses a
 * column start, each control that reaches past its scrolling view and each section with a power
 * layout note. findOffGridControls starts the recursion in collectOffGrid, which hands ordinary
 * controls to auditControl and appends everything to one shared vector. refreshGridReport turns
 * that vector into text and touches the report file only when the text has changed.
 */
#include "ui/settings/LayoutGridAudit.h"

#include "ui/panel/FaderStack.h"
#include "ui/panel/Section.h"
#include "ui/settings/ReportFiles.h"
#include "ui/toolkit/ParameterControl.h"

namespace vantorel::audit
{
namespace
{
// The double remainder first brings a negative d into 0..55, because % keeps the sign of its left
// operand. The upper half then counts back from the next column: 28 stays 28, 29 becomes -27, and
// -2 goes through 54 back to -2.
int foldToColumn (int d) noexcept
{
    d = ((d % 56) + 56) % 56;
    return d <= 28 ? d : d - 56;
}

juce::String controlName (const ParameterControl& control)
{
    return control.parameter != nullptr ? control.parameter->getParameterID() : juce::String ("<missing>");
}

void auditControl (ParameterControl& control, juce::Component& root, std::vector<OffGridControl>& out)
{
    const int x = root.getLocalArea (control.getParentComponent(), control.getBounds()).getX();

    // A control placed directly in a section without blocks is measured by its x inside that
    // section, so the section's own position has no effect. Any other control is measured by its
    // canvas x. The finding reports the canvas x in both cases.
    int distance = 0;
    if (auto* section = dynamic_cast<Section*> (control.getParentComponent()); section != nullptr && !section->isBlockSection())
        distance = plainColumnDistance (control.getX());
    else
        distance = gridDistance (x);

    const auto name = controlName (control);
    const auto section = sectionNameFor (control, root);
    if (distance != 0)
        out.push_back ({ name, section, x, distance });

    // Only the nearest scrolling view counts; its scroll position does not.
    for (auto* parent = control.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        auto* viewport = dynamic_cast<juce::Viewport*> (parent);
        if (viewport == nullptr)
            continue;

        // The starting value is not positive, so a viewport that shows no component yields no
        // finding.
        int overhang = -viewport->getMaximumVisibleWidth();
        if (auto* viewed = viewport->getViewedComponent())
        {
            // Measured in the viewed component's own coordinates: a right edge at 410 in a view
            // 400 wide gives an overhang of 10. One control can be reported twice, once off the
            // grid and once clipped.
            const auto r = viewed->getLocalArea (control.getParentComponent(), control.getBounds());
            overhang = r.getRight() - viewport->getMaximumVisibleWidth();
        }
        if (overhang >= 1)
            out.push_back ({ name + " [CLIPPED]", section, x, overhang });
        break;
    }
}
} // namespace

int gridDistance (int x)
{
    // One group spans 338 pixels, six columns of 56 and a gutter of 2. An x in the gutter divides
    // to 6 and so counts as the first column of the next group: 338 gives m = 6, columnStart = 340
    // and a distance of -2.
    const int m = ((x - 2) % 338) / 56 + ((x - 2) / 338) * 6;
    const int columnStart = 56 * m + 2 * (m / 6) + 2;
    return foldToColumn (x - columnStart);
}

int plainColumnDistance (int x)
{
    return foldToColumn (x);
}

std::vector<OffGridControl> findOffGridControls (juce::Component& root)
{
    std::vector<OffGridControl> out;
    collectOffGrid (root, root, out);
    return out;
}

// Only descendants of node are checked, not node itself. Findings are appended in depth-first
// order, a parent's before those of its children.
void collectOffGrid (juce::Component& node, juce::Component& root, std::vector<OffGridControl>& out)
{
    for (auto* child : node.getChildren())
    {
        if (auto* faders = dynamic_cast<FaderStack*> (child))
        {
            const int x = root.getLocalArea (faders->getParentComponent(), faders->getBounds()).getX();
            if (const int distance = gridDistance (x); distance != 0)
                out.push_back ({ "<fader stack>", sectionNameFor (*faders, root), x, distance });
        }
        else if (auto* control = dynamic_cast<ParameterControl*> (child))
        {
            // Pie dials sit where their group puts them, off the grid by design.
            if (control->kind == ControlKind::PieDial || control->kind == ControlKind::SteppedPieDial)
                continue;
            auditControl (*control, root, out);
        }
        else if (auto* section = dynamic_cast<Section*> (child))
        {
            // This finding has no measured position: the note travels in the name, and x = 0 and
            // offBy = 1 are fixed fillers.
            const auto notes = section->powerLayoutReport();
            if (notes.isNotEmpty())
                out.push_back ({ "[POWER LAYOUT] " + notes, section->title, 0, 1 });
        }

        // Fader stacks, controls and sections are searched for nested controls as well; the pie
        // dials skipped above are not.
        collectOffGrid (*child, root, out);
    }
}

// The walk outwards stops at the first section or named component it meets, and root's own name is
// never used.
juce::String sectionNameFor (const juce::Component& component, const juce::Component& root)
{
    for (auto* parent = component.getParentComponent(); parent != nullptr && parent != &root;
         parent = parent->getParentComponent())
    {
        if (auto* section = dynamic_cast<const Section*> (parent))
            return section->title;
        if (parent->getName().isNotEmpty())
            return parent->getName();
    }
    return "<root>";
}

juce::String describeOffGrid (const std::vector<OffGridControl>& findings)
{
    if (findings.empty())
        return {};

    juce::String text;
    text << (int) findings.size() << " control(s) off the grid:";
    for (const auto& f : findings)
        text << "\r\n  " << f.section << " / " << f.name << "  x=" << f.x << "  off by " << f.offBy << "px";
    return text;
}

// The caller has to keep lastText between calls, since it is the only record of what was reported
// last.
void refreshGridReport (juce::Component& root, juce::String& lastText)
{
    auto text = describeOffGrid (findOffGridControls (root));
    if (text == lastText)
        return;

    lastText = text;
    const auto file = reportFolder().getChildFile (gridReportName);
    if (text.isEmpty())
        file.deleteFile();
    else
        replaceReportText (file, "GRID: " + text);
}
} // namespace vantorel::audit
