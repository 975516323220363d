#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vantorel
{
// The interface scale asked for on the command line: the last token that begins with
// "--scale=" (letter case counting) and carries a usable number. Tokens split at spaces,
// tabs and line ends; double quotes keep a section together and stay part of the token, so
// a quoted option is not recognised. The number is read from the start of the value
// ("2x" reads 2); values that are not finite or lie outside minimumScale..maximumScale are
// ignored, so the desktop never gets a factor that would make the window vanish or explode.
inline constexpr double minimumScale = 0.25;
inline constexpr double maximumScale = 8.0;

std::optional<double> scaleFromCommandLine (const juce::String& commandLine);
} // namespace vantorel
