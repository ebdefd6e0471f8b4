#include "engine/StateChunk.h"

#include "engine/Utf8.h"

namespace StateChunk
{
namespace
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    // Index just past the first occurrence of `closing` at or after `from`, or length when absent.
    size_t skipPast (const char* text, size_t length, size_t from, const char* closing)
    {
        const auto closingLength = std::strlen (closing);
        for (size_t i = from; i + closingLength <= length; ++i)
            if (std::memcmp (text + i, closing, closingLength) == 0)
                return i + closingLength;
        return length;
    }

    bool startsWith (const char* text, size_t length, size_t at, const char* prefix)
    {
        const auto prefixLength = std::strlen (prefix);
        return at + prefixLength <= length && std::memcmp (text + at, prefix, prefixLength) == 0;
    }

    bool isAsciiLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    /** A character JUCE's parser reads as part of a name, outside ASCII aside. */
    bool isAsciiNameCharacter (char c)
    {
        return isAsciiLetter (c) || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
    }
}

bool isSafeForParser (const char* text, size_t length)
{
    int depth = 0;
    size_t i = 0;

    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith (text, length, i, "<?"))
            i = skipPast (text, length, i + 2, "?>");
        else if (startsWith (text, length, i, "<!--"))
            i = skipPast (text, length, i + 4, "-->");
        else if (startsWith (text, length, i, "<![CDATA["))
            i = skipPast (text, length, i + 9, "]]>");
        else if (startsWith (text, length, i, "<!"))
            return false;
        else if (startsWith (text, length, i, "</"))
        {
            --depth;
            i = skipPast (text, length, i + 2, ">");
        }
        else
        {
            // An element's start tag: find its end outside quoted attribute values. JUCE's parser
            // takes any run of letters, digits and "_-:." there as the element's or an attribute's
            // name, and the element or attribute it then makes asserts that the name is an XML
            // name, which starts with a letter, '_' or ':'. The names a state holds are ASCII
            // XML names, so a run that starts otherwise, or a byte outside ASCII between the
            // quotes, means the text is no state.
            char quote = 0;
            bool inName = false;
            size_t j = i + 1;
            for (; j < length; ++j)
            {
                const char c = text[j];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                    continue;
                }

                if (isAsciiNameCharacter (c))
                {
                    if (! inName && ! (isAsciiLetter (c) || c == '_' || c == ':'))
                        return false;
                    inName = true;
                    continue;
                }

                inName = false;
                if ((unsigned char) c >= 0x80)
                    return false;
                if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }

            if (j >= length)
                return true; // unterminated: the parser rejects it without going deeper

            const bool selfClosing = text[j - 1] == '/';
            if (! selfClosing && ++depth > maxNesting)
                return false;

            i = j + 1;
        }
    }

    return true;
}

std::unique_ptr<juce::XmlElement> decode (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    // The length field is read as a signed 32-bit value, as the chunk's writer and JUCE's own
    // reader treat it: anything at or below zero is no state.
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return {};

    const auto textLength = juce::jmin (sizeInBytes - 8, (size_t) declaredLength);
    if (textLength > maxTextBytes)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    if (! isValidUtf8 (text, textLength) || ! isSafeForParser (text, textLength))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) textLength));
}
}
