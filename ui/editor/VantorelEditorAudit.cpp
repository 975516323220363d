/*
 * Ties the editor to the audit functions: one method refreshes the grid report from the canvas,
 * the other posts a single report write to the message thread when the environment asks for it.
 */
#include "ui/editor/VantorelEditor.h"

#include "processor/VantorelProcessor.h"

#include "ui/settings/LayoutGridAudit.h"
#include "ui/settings/SelfAudit.h"

void VantorelEditor::runLayoutAudit()
{
    vantorel::audit::refreshGridReport (canvas, lastGridReport);
}

void VantorelEditor::startSelfAuditIfAsked()
{
    const auto asked = juce::SystemStats::getEnvironmentVariable ("VANTOREL_AUDIT", {});
    // Unset, empty and "0" all mean no report; any other text asks for one.
    if (asked.isEmpty() || asked == "0")
        return;

    // The editor may be gone by the time the call runs.
    juce::Component::SafePointer<VantorelEditor> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                vantorel::audit::writeReport (self->processor, self->canvas);
        });
}
