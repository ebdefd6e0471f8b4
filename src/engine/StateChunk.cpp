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

    constexpr size_t noName = ~(size_t) 0;

    bool isNameStart (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
    bool isNameChar (char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    // Index just past the element or attribute name at `at`, or noName. Names are taken as the
    // writer makes them: plain ASCII, starting with a letter, '_' or ':'. JUCE's parser accepts as
    // a name any run of letters, digits and "_-:." in any script, and then asserts when the run is
    // no XML name (a leading digit, '-' or '.'); such a name is refused before it gets there.
    size_t skipName (const char* text, size_t length, size_t at)
    {
        if (at >= length || ! isNameStart (text[at]))
            return noName;

        auto end = at + 1;
        while (end < length && isNameChar (text[end]))
            ++end;

        if (end < length)
        {
            const char next = text[end];
            if (next != ' ' && next != '\t' && next != '\r' && next != '\n' && next != '/' && next != '>' && next != '=')
                return noName;
        }
        return end;
    }
}

bool isPlainXml (const char* text, size_t length)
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
            // An element's start tag: its name, then its attributes, up to a '>' outside quoted
            // values.
            auto j = skipName (text, length, i + 1);
            if (j == noName)
                return false;

            while (j < length && text[j] != '>')
            {
                const char c = text[j];
                if (c == '"' || c == '\'')
                {
                    const char closing[] = { c, 0 };
                    j = skipPast (text, length, j + 1, closing);
                }
                else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '=' || c == '/')
                    ++j;
                else if ((j = skipName (text, length, j)) == noName)
                    return false;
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
    if (! isValidUtf8 (text, textLength) || ! isPlainXml (text, textLength))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) textLength));
}
}
