#pragma once

#include "engine/core/VoiceDestinationFields.h"

// The voice's destination numbers, resolved once from the parameter rows.

namespace vantorel
{
// Built on first use (thread-safe); call it once off the audio thread before rendering.
const VoiceDestinations& voiceDestinations();
} // namespace vantorel
