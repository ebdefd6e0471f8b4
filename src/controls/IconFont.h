#pragma once

#include <juce_graphics/juce_graphics.h>

/** The icon glyphs the controls draw, each one code point of the icon typeface. */
inline const juce::String crossicon = juce::String::charToString ((juce::juce_wchar) 0xe12e);
inline const juce::String fa_minus = juce::String::charToString ((juce::juce_wchar) 0xf068);
inline const juce::String fa_plus = "+";
inline const juce::String fa_circle = juce::String::charToString ((juce::juce_wchar) 0x25cf);

/** The icon typeface: the remove mark, minus, plus and dot of the embedded icon font, filed
    under the code points of crossicon, fa_minus, fa_plus and fa_circle.

    Any other code point has no glyph and no width. Built on the first call, which must come from
    the message thread; the reference stays valid until the program ends.
*/
const juce::Typeface::Ptr& fontawesome();
