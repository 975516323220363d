/*
 * Builds a text log of layout shifts across repeated calls on one report string, which stays
 * untouched for rectangles that did not change.
 */
#include "ui/panel/PanelAudit.h"

namespace vantorel::audit
{
void noteMoved (juce::String& report, const juce::String& what, juce::Rectangle<int> before,
                juce::Rectangle<int> after)
{
    if (before == after)
        return;

    if (report.isNotEmpty())
        report << "; ";
    report << what << " moved: " << before.toString() << " -> " << after.toString();
}
} // namespace vantorel::audit
