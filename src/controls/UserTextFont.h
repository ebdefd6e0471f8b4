#pragma once

#include <juce_graphics/juce_graphics.h>

/** The font for text that users type (preset and group names): JUCE's default face, plain, at
    `height`, with every character that face lacks drawn from an installed font that has it, as
    the desktop's font configuration finds it (Japanese, Chinese, emoji and the like). Text the
    default face covers looks exactly as in that face. A character that no installed font draws
    keeps the default face's missing-glyph box.

    Leave the font's style alone: JUCE drops the typeface of a font whose style flags change and
    looks a face up by name instead, which would lose the fallback. Message thread.
*/
juce::Font userTextFont (float height);
