/*
 * Checks JSON text in one forward pass over its bytes and lets JUCE parse it only if the pass
 * succeeds. A file is read into memory, decoded to a string and handed to the string parser, which
 * runs the limit check before the real parse. The check is a state machine: it keeps its position,
 * what may come next and a heap-allocated stack of open brackets, so nesting costs no call stack.
 * It builds no values, so accepted text is walked twice. Every failure ends as false or a void
 * var, without a reason.
 */
#include "state/BoundedJson.h"

#include <algorithm>
#include <vector>

namespace vantorel
{
namespace
{
// JUCE's integer loop accumulates every digit before a fraction or exponent in 64 bits.
constexpr int maxIntegerDigits = 18;
// Its exponent reader accumulates in an int; a double never needs more than three digits.
constexpr int maxExponentDigits = 4;

// Wider than the four white-space characters of the JSON standard: form feed and vertical tab are
// skipped too.
bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isHexDigit (char c) noexcept
{
    return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Good for one scan, since the position starts at 0 and is not rewound. It owns neither the text
// nor the limits, so both must outlive it.
class Scanner
{
public:
    Scanner (const char* textToScan, std::size_t size, const JsonLimits& limitsToUse)
        : text (textToScan), numBytes (size), limits (limitsToUse)
    {
    }

    // Each turn skips white space and handles one token according to `expect`. For {"a":[1,]} the
    // brace is pushed, the key leads to the colon and then to a value, the square bracket is
    // pushed, 1 is scanned, the comma allows another value or a close, and the two closing
    // brackets empty the stack, which ends the scan with true.
    bool scan()
    {
        skipSpace();

        if (atEnd())
            return true;

        // A bare scalar is refused at the top level. The first token handled is therefore a
        // bracket that is pushed or fails, so `open` is not empty wherever back() or pop_back() is
        // reached.
        if (peek() != '{' && peek() != '[')
            return false;

        std::vector<char> open;
        // The clamp keeps a negative maxDepth from turning into a huge size_t. Pushes stop at
        // maxDepth, so the vector does not grow past this reservation.
        open.reserve ((size_t) std::max (limits.maxDepth, 0));
        int values = 0;
        auto expect = Expect::value;

        for (;;)
        {
            skipSpace();

            if (atEnd())
                return false;

            const char c = peek();

            switch (expect)
            {
                case Expect::key:
                case Expect::keyOrClose:
                    if (c == '}' && expect == Expect::keyOrClose)
                    {
                        ++pos;
                        open.pop_back();

                        if (open.empty())
                            return true;

                        expect = Expect::commaOrClose;
                        break;
                    }

                    if (c != '"' || ! scanString())
                        return false;

                    expect = Expect::colon;
                    break;

                case Expect::colon:
                    if (c != ':')
                        return false;

                    ++pos;
                    expect = Expect::value;
                    break;

                case Expect::commaOrClose:
                    if (c == ',')
                    {
                        // A trailing comma before the closing bracket is accepted, as JUCE does.
                        ++pos;
                        expect = open.back() == '{' ? Expect::keyOrClose : Expect::valueOrClose;
                        break;
                    }

                    // The closing bracket must match the innermost open one, so "[1}" fails here.
                    if (c != (open.back() == '{' ? '}' : ']'))
                        return false;

                    ++pos;
                    open.pop_back();

                    if (open.empty())
                        return true;

                    // `expect` stays at commaOrClose, because the container just closed is a
                    // finished value of its parent.
                    break;

                case Expect::value:
                case Expect::valueOrClose:
                    if (c == ']' && expect == Expect::valueOrClose)
                    {
                        ++pos;
                        open.pop_back();

                        if (open.empty())
                            return true;

                        expect = Expect::commaOrClose;
                        break;
                    }

                    // Containers are counted here as well as scalars, but keys are not: [1,[2]]
                    // counts 4.
                    if (++values > limits.maxValues)
                        return false;

                    if (c == '{' || c == '[')
                    {
                        // Checked before the push, so exactly maxDepth levels pass: with a limit
                        // of 2, "[[]]" is accepted and "[[[" is not.
                        if ((int) open.size() >= limits.maxDepth)
                            return false;

                        open.push_back (c);
                        ++pos;
                        expect = c == '{' ? Expect::keyOrClose : Expect::valueOrClose;
                        break;
                    }

                    if (! scanScalar())
                        return false;

                    expect = Expect::commaOrClose;
                    break;
            }
        }
    }

private:
    // The "OrClose" states follow an opening bracket or a comma. After a colon only `value` is
    // set, so {"a":} is refused.
    enum class Expect
    {
        value,
        valueOrClose,
        key,
        keyOrClose,
        colon,
        commaOrClose
    };

    // The bounds test must come first, as it guards the read of text[pos]. A zero byte ends the
    // text even before numBytes is reached.
    bool atEnd() const noexcept { return pos >= numBytes || text[pos] == 0; }
    char peek() const noexcept { return text[pos]; }

    void skipSpace() noexcept
    {
        while (! atEnd() && isSpace (peek()))
            ++pos;
    }

    bool scanScalar()
    {
        const char c = peek();

        if (c == '"')
            return scanString();

        if (c == '-' || isDigit (c))
            return scanNumber();

        return scanWord ("true") || scanWord ("false") || scanWord ("null");
    }

    // Moves `pos` only on a full match, so the words can be tried in turn. What follows is left to
    // the next state: "truex" matches here, then fails on the x.
    bool scanWord (const char* word) noexcept
    {
        std::size_t i = 0;

        for (; word[i] != 0; ++i)
            if (pos + i >= numBytes || text[pos + i] != word[i])
                return false;

        pos += i;
        return true;
    }

    // Starts on the opening quote and ends just past the closing one. The character after a
    // backslash is consumed with it, so an escaped quote does not end the string.
    bool scanString() noexcept
    {
        ++pos; // the opening quote

        while (! atEnd())
        {
            const char c = text[pos++];

            if (c == '"')
                return true;

            if (c != '\\')
                continue;

            if (atEnd())
                return false;

            if (text[pos++] == 'u')
            {
                for (int i = 0; i < 4; ++i)
                    if (atEnd() || ! isHexDigit (text[pos++]))
                        return false;
            }
        }

        return false;
    }

    bool scanNumber() noexcept
    {
        if (peek() == '-')
        {
            ++pos;
            skipSpace(); // JUCE allows white space after the sign
        }

        const auto countDigits = [this]
        {
            int count = 0;

            while (! atEnd() && isDigit (peek()))
            {
                ++pos;
                ++count;
            }

            return count;
        };

        const int integerDigits = countDigits();

        // Eighteen nines are still below the signed 64-bit maximum of about 9.22e18, while
        // nineteen digits could exceed it. Leading zeros count as digits too.
        if (integerDigits == 0 || integerDigits > maxIntegerDigits)
            return false;

        if (! atEnd() && peek() == '.')
        {
            ++pos;
            countDigits();
        }

        if (! atEnd() && (peek() == 'e' || peek() == 'E'))
        {
            ++pos;

            if (! atEnd() && (peek() == '+' || peek() == '-'))
                ++pos;

            const int exponentDigits = countDigits();

            // The length is limited, not the value: 1e9999 passes, and 1e00001 is refused for its
            // five digits.
            if (exponentDigits == 0 || exponentDigits > maxExponentDigits)
                return false;
        }

        return true;
    }

    const char* text;
    std::size_t numBytes;
    const JsonLimits& limits;
    std::size_t pos = 0;
};
} // namespace

bool isWithinJsonLimits (const char* utf8, std::size_t numBytes, const JsonLimits& limits)
{
    if (utf8 == nullptr || numBytes > limits.maxBytes)
        return false;

    return Scanner (utf8, numBytes, limits).scan();
}

juce::var parseBoundedJson (const juce::String& text, const JsonLimits& limits)
{
    if (! isWithinJsonLimits (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits))
        return {};

    juce::var result;

    if (juce::JSON::parse (text, result).failed())
        return {};

    return result;
}

juce::var readBoundedJsonFile (const juce::File& file, const JsonLimits& limits)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || file.getSize() > (juce::int64) limits.maxBytes)
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    juce::MemoryBlock bytes;
    // The extra byte tells a file of exactly maxBytes, which passes, from a longer one, even if it
    // grew after the size check above.
    in.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) limits.maxBytes + 1);

    if (bytes.getSize() > limits.maxBytes)
        return {};

    // The limit is applied again to the decoded text, because UTF-16 input can take more bytes
    // once it is UTF-8.
    return parseBoundedJson (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()), limits);
}
} // namespace vantorel
