#pragma once

#include <juce_graphics/juce_graphics.h>

/** The font for text that users type (preset and group names): JUCE's default face, plain, at
    `height`, with every character that face lacks drawn from an installed font family that has
    it (Japanese, Chinese, emoji and the like), found through JUCE's list of installed fonts:
    sans-serif families first, the default one first of all. Text the default face covers looks
    exactly as in that face. A character that no installed family draws keeps the default face's
    missing-glyph box. Each character is looked for once per program run.

    Leave the font's style alone: JUCE drops the typeface of a font whose style flags change and
    looks a face up by name instead, which would lose the fallback. Message thread.
*/
juce::Font userTextFont (float height);

/** A face like the one `userTextFont` uses, of its own, that has looked nothing up yet. */
juce::Typeface::Ptr makeUserTextTypeface();
