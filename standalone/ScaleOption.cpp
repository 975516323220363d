#include "standalone/ScaleOption.h"

#include <cmath>

namespace vantorel
{
std::optional<double> scaleFromCommandLine (const juce::String& commandLine)
{
    static const juce::String prefix ("--scale=");

    juce::StringArray tokens;
    tokens.addTokens (commandLine, " \n\r\t", "\"");

    std::optional<double> scale;

    for (const auto& token : tokens)
    {
        if (! token.startsWith (prefix))
            continue;

        // Reads a leading number, "0" for text that does not begin with one.
        const auto value = token.substring (prefix.length()).getDoubleValue();

        if (std::isfinite (value) && value >= minimumScale && value <= maximumScale)
            scale = value;
    }

    return scale;
}
} // namespace vantorel
