#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstring>

/** The damage that once hung a host inside setStateInformation: 64 bytes written over a fresh
    instance's state chunk, inside the value of "Clock Rate 1". Among them is the pair d5 00, a
    two-byte UTF-8 lead followed by a zero, over which JUCE's text walk steps past the end of its
    buffer. Shared by the engine, dialog and host tests so that all of them try the very same bytes.
*/
namespace damagedchunk
{
/** Where the damage starts, counted from the chunk's first byte. */
constexpr size_t offset = 1407;

constexpr std::array<unsigned char, 64> bytes {
    0x5a, 0xa3, 0x93, 0xa6, 0x6d, 0x4a, 0x65, 0x29, 0x81, 0xf8, 0x16, 0xe2, 0x36, 0xb5, 0x9f, 0x4b,
    0x54, 0x91, 0x2d, 0xc7, 0x90, 0x5b, 0x23, 0x6b, 0x97, 0xe1, 0xea, 0x62, 0x95, 0x7d, 0xd1, 0x75,
    0x07, 0x3d, 0x4c, 0xa4, 0x62, 0xe0, 0xfb, 0xda, 0xcf, 0x08, 0xb7, 0x74, 0x8c, 0x64, 0x22, 0xe1,
    0xa7, 0xac, 0xd5, 0x00, 0xdc, 0x73, 0x52, 0x76, 0x9c, 0x90, 0xad, 0x6d, 0xb4, 0x42, 0xb0, 0x0b
};

/** The chunk with the damage written over it; the header and the size stay as they were. */
inline juce::MemoryBlock damaged (const juce::MemoryBlock& freshChunk)
{
    auto result = freshChunk;
    jassert (result.getSize() >= offset + bytes.size());
    std::memcpy (static_cast<char*> (result.getData()) + offset, bytes.data(), bytes.size());
    return result;
}
}
