#pragma once

// The longest stretch of samples a voice's stages run over in one pass: the voice's work area,
// the oscillators' fixed reads and the filter lanes are all sized by it. No stage's samples
// depend on where a stretch ends.

namespace vantorel
{
constexpr int maxVoiceStretch = 64;
} // namespace vantorel
