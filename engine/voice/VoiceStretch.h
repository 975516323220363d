#pragma once

// The longest stretch of samples a voice's stages run over in one pass: the voice's work area,
// the oscillators' fixed reads and the filter lanes are all sized by it. A render call of up to
// 256 samples (the usual host block) is then one stretch, and the per-stretch set-up is paid
// once per call. No stage's samples depend on where a stretch ends.

namespace vantorel
{
constexpr int maxVoiceStretch = 256;
} // namespace vantorel
