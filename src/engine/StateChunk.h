#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Decoding of the saved-state chunk: the "VC2!" header, a little-endian text length, the XML.

    The text must be well-formed UTF-8 without a zero byte inside its length: JUCE's parser runs
    past the end of text that is not (see Utf8.h).

    The XML is parsed on the audio thread, whose stack a host may keep small, and JUCE's parser
    recurses once per nesting level. So before anything is parsed the text is checked without
    recursion: a chunk nested deeper than any state tree is, larger than any state could be,
    carrying a document type declaration (which no state has, and whose entities the parser would
    expand), or naming an element or attribute otherwise than the writer does, is refused as
    invalid.
*/
namespace StateChunk
{
/** Deeper than a state tree ever goes ("Vellumbra" > "MatrixStates" > "Quant" > "Scale"). */
constexpr int maxNesting = 8;

/** Far above a real state (a few kilobytes of parameters, routes and scales). */
constexpr size_t maxTextBytes = 1 << 20;

/** True when the text's element nesting stays within maxNesting, it has no DOCTYPE, and every
    element and attribute name is plain ASCII as the writer makes them. */
bool isPlainXml (const char* text, size_t length);

/** The state's root element, or null when the bytes are not a valid state chunk. */
std::unique_ptr<juce::XmlElement> decode (const void* data, size_t sizeInBytes);
}
