#include "state/BoundedXml.h"

#include <cstring>
#include <vector>

namespace vantorel
{
namespace
{
bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameStart (char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar (char c)
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

int digitValue (char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    return -1;
}

// A strict reader of the XML we write: it accepts a prologue of white space, comments and
// processing instructions, one root element whose end tags match, attributes quoted and
// separated by white space, the five predefined entities and numeric references to valid
// characters, comments and CDATA inside elements, and after the root only white space,
// comments and processing instructions. Names are ASCII. It never recurses.
class StrictXmlScanner
{
public:
    StrictXmlScanner (const char* text, int nestingLimit) : p (text), maximumNesting (nestingLimit) {}

    bool isWellFormed()
    {
        if (! skipMisc() || *p != '<' || ! readStartTag())
            return false;

        while (! open.empty())
        {
            if (*p == 0)
                return false;

            if (*p == '&')
            {
                if (! readReference())
                    return false;
            }
            else if (*p != '<')
            {
                ++p;
            }
            else if (std::strncmp (p, "<!--", 4) == 0)
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (std::strncmp (p, "<![CDATA[", 9) == 0)
            {
                if (! skipPast (9, "]]>"))
                    return false;
            }
            else if (p[1] == '/')
            {
                if (! readEndTag())
                    return false;
            }
            else if (! readStartTag())
            {
                return false;
            }
        }

        return skipMisc() && *p == 0;
    }

private:
    struct Name
    {
        const char* start;
        size_t length;
    };

    const char* p;
    const int maximumNesting;
    std::vector<Name> open;

    void skipSpace()
    {
        while (isSpace (*p))
            ++p;
    }

    bool skipPast (size_t openerLength, const char* terminator)
    {
        const char* found = std::strstr (p + openerLength, terminator);

        if (found == nullptr)
            return false;

        p = found + std::strlen (terminator);
        return true;
    }

    // White space, comments and processing instructions, outside the root element.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();

            if (std::strncmp (p, "<!--", 4) == 0)
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (p[0] == '<' && p[1] == '?')
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool readName (Name& name)
    {
        if (! isNameStart (*p))
            return false;

        name.start = p;

        while (isNameChar (*p))
            ++p;

        name.length = (size_t) (p - name.start);
        return true;
    }

    // "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", or "&#...;" / "&#x...;" naming a character
    // other than NUL and the surrogates.
    bool readReference()
    {
        ++p;

        if (*p == '#')
        {
            ++p;
            const bool hex = (*p == 'x');

            if (hex)
                ++p;

            juce::uint32 value = 0;
            int digits = 0;

            for (; *p != ';'; ++p)
            {
                const int digit = digitValue (*p, hex);

                if (digit < 0 || ++digits > (hex ? 6 : 7))
                    return false;

                value = value * (hex ? 16u : 10u) + (juce::uint32) digit;
            }

            ++p;
            return digits > 0 && value > 0 && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
        }

        for (const char* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            const auto length = std::strlen (entity);

            if (std::strncmp (p, entity, length) == 0)
            {
                p += length;
                return true;
            }
        }

        return false;
    }

    bool readStartTag()
    {
        ++p;
        Name name;

        if (! readName (name))
            return false;

        for (;;)
        {
            const bool spaced = isSpace (*p);
            skipSpace();

            if (p[0] == '/' && p[1] == '>')
            {
                p += 2;
                return true;
            }

            if (*p == '>')
            {
                ++p;

                if ((int) open.size() >= maximumNesting)
                    return false;

                open.push_back (name);
                return true;
            }

            Name attribute;

            if (! spaced || ! readName (attribute))
                return false;

            skipSpace();

            if (*p != '=')
                return false;

            ++p;
            skipSpace();

            const char quote = *p;

            if (quote != '"' && quote != '\'')
                return false;

            ++p;

            while (*p != quote)
            {
                if (*p == 0)
                    return false;

                if (*p == '&')
                {
                    if (! readReference())
                        return false;
                }
                else
                {
                    ++p;
                }
            }

            ++p;
        }
    }

    bool readEndTag()
    {
        p += 2;
        Name name;

        if (! readName (name))
            return false;

        const auto& expected = open.back();

        if (name.length != expected.length || std::strncmp (name.start, expected.start, name.length) != 0)
            return false;

        skipSpace();

        if (*p != '>')
            return false;

        ++p;
        open.pop_back();
        return true;
    }
};
} // namespace

bool isWithinXmlLimits (const juce::String& text, int maximumNesting)
{
    const char* raw = text.toRawUTF8();
    const auto length = std::strlen (raw);

    // Checked on the raw bytes, before JUCE walks the text: its character iterators step over
    // the terminator of a string that ends inside a multi-byte sequence.
    if ((juce::int64) length > maximumXmlFileBytes || ! juce::CharPointer_UTF8::isValidString (raw, (int) length))
        return false;

    return StrictXmlScanner (raw, maximumNesting).isWellFormed();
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

    // Without a UTF-16 mark the bytes must be valid UTF-8 as they stand: decoding would mend a
    // broken sequence, and a reader that takes the file's own bytes (JUCE's, when it opens a file)
    // steps over the terminator where one is cut short.
    const auto* raw = static_cast<const char*> (bytes.getData());
    const bool utf16 = bytes.getSize() >= 2
                       && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (raw)
                           || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (raw));
    if (! utf16 && ! juce::CharPointer_UTF8::isValidString (raw, (int) bytes.getSize()))
        return {};

    return parseBoundedXml (juce::String::createStringFromData (bytes.getData(), (int)bytes.getSize()));
}

double readOutsideNumber (const juce::String& text)
{
    auto utf8 = text.toStdString();

    for (size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] != 'e' && utf8[i] != 'E')
            continue;

        size_t digits = i + 1;
        if (digits < utf8.size() && (utf8[digits] == '+' || utf8[digits] == '-'))
            ++digits;
        while (digits < utf8.size() && utf8[digits] == '0')
            ++digits;

        size_t end = digits;
        while (end < utf8.size() && utf8[end] >= '0' && utf8[end] <= '9')
            ++end;

        if (end - digits > 4)
            utf8.replace (digits, end - digits, "9999");
    }

    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size()).getDoubleValue();
}
} // namespace vantorel
