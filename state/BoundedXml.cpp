#include "state/BoundedXml.h"

#include <cstring>

namespace vantorel
{
namespace
{
// Position just past the first occurrence of `terminator` at or after `p`, or null.
const char* skipPast (const char* p, const char* terminator)
{
    const char* found = std::strstr (p, terminator);
    return found != nullptr ? found + std::strlen (terminator) : nullptr;
}
} // namespace

bool isWithinXmlLimits (const juce::String& text, int maximumNesting)
{
    // A rough tokeniser, enough to count open elements. It also refuses markup cut off before
    // its end, which JUCE's parser would accept when the cut falls inside the root's start tag.
    const char* p = text.toRawUTF8();
    int depth = 0;

    while (*p != 0)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (std::strncmp (p, "<!--", 4) == 0)
            p = skipPast (p + 4, "-->");
        else if (std::strncmp (p, "<![CDATA[", 9) == 0)
            p = skipPast (p + 9, "]]>");
        else if (p[1] == '?')
            p = skipPast (p + 2, "?>");
        else if (p[1] == '!')
            return false; // DOCTYPE or another declaration
        else if (p[1] == '/')
        {
            if (--depth < 0)
                return false;

            p = skipPast (p + 2, ">");
        }
        else
        {
            // An opening tag: find its end outside quoted attribute values.
            ++p;
            char quote = 0;
            char previous = 0;

            while (*p != 0 && (quote != 0 || *p != '>'))
            {
                if (quote != 0)
                {
                    if (*p == quote)
                        quote = 0;
                }
                else if (*p == '"' || *p == '\'')
                {
                    quote = *p;
                }

                if (quote == 0 && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
                    previous = *p;

                ++p;
            }

            if (*p == 0)
                return false;

            if (previous != '/' && ++depth > maximumNesting)
                return false;

            ++p;
        }

        if (p == nullptr)
            return false;
    }

    return depth == 0;
}

std::unique_ptr<juce::XmlElement> parseBoundedXml (const juce::String& text)
{
    if (text.isEmpty() || ! isWithinXmlLimits (text))
        return {};

    // Parsing a string (never a file) keeps the parser from opening files of its own.
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parseBoundedXmlFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maximumXmlFileBytes)
        return {};

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.getSize() == 0 ||
        (juce::int64)bytes.getSize() > maximumXmlFileBytes)
        return {};

    return parseBoundedXml (juce::String::createStringFromData (bytes.getData(), (int)bytes.getSize()));
}
} // namespace vantorel
