#pragma once

#include <cstddef>
#include <cstdint>

/** True when the bytes are well-formed UTF-8 with no zero byte among them.

    JUCE stores text from bytes as it finds them and trusts every lead byte when it steps through
    a string: a lead byte just before the terminating zero makes it step over the zero and read
    past the end of the buffer (its parser then never returns). So any text that comes from
    outside (a saved state, a preset file, a file name, an embedded package) is checked with this
    before JUCE is given it. The check is strict: no overlong forms, no surrogates, nothing above
    U+10FFFF, as JUCE's own writer never produces them.
*/
inline bool isValidUtf8 (const char* text, size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (text);
    size_t i = 0;

    while (i < length)
    {
        const auto lead = bytes[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The range allowed for the byte after the lead excludes overlong forms (e0, f0),
        // surrogates (ed) and code points above U+10FFFF (f4).
        size_t extra = 0;
        std::uint8_t low = 0x80, high = 0xbf;

        // clang-format off
        if (lead >= 0xc2 && lead <= 0xdf)       extra = 1;
        else if (lead == 0xe0)                  { extra = 2; low = 0xa0; }
        else if (lead == 0xed)                  { extra = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  extra = 2;
        else if (lead == 0xf0)                  { extra = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  extra = 3;
        else if (lead == 0xf4)                  { extra = 3; high = 0x8f; }
        else
            return false;
        // clang-format on

        if (length - i <= extra)
            return false;

        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
}
