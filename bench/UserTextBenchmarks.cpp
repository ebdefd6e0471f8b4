// Cost on the message thread of drawing a name in another script: the first time a character the
// default face lacks is drawn, the installed families are asked for it one by one (each loaded
// the first time it is asked); every later time the face chosen for it is known. The default
// face, and with it JUCE's list of installed fonts, exists already, as it does in the editor.

#include "controls/UserTextFont.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
/** The glyph positions of one character through `typeface`: what measuring or drawing it asks. */
void lookUp (juce::Typeface& typeface, juce::juce_wchar c)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
    benchmark::DoNotOptimize (glyphs.getFirst());
}

/** The first lookup of a character, in a face that has looked nothing up yet; only the lookup is
    timed. Arguments: a Japanese character, an emoji that only an outline emoji font has, and a
    noncharacter, which no font has, so every family is loaded and asked. */
void UserTextFirstLookup (benchmark::State& state)
{
    juce::Font (14.0f).getTypefacePtr();
    const auto c = (juce::juce_wchar) state.range (0);

    for (auto _ : state)
    {
        auto typeface = makeUserTextTypeface();

        const auto start = std::chrono::steady_clock::now();
        lookUp (*typeface, c);
        const auto stop = std::chrono::steady_clock::now();

        state.SetIterationTime (std::chrono::duration<double> (stop - start).count());
    }
}

/** Every later lookup of the same character. */
void UserTextLaterLookup (benchmark::State& state)
{
    auto typeface = makeUserTextTypeface();
    const auto c = (juce::juce_wchar) state.range (0);
    lookUp (*typeface, c);

    for (auto _ : state)
        lookUp (*typeface, c);
}
} // namespace

BENCHMARK (UserTextFirstLookup)->Arg (0x591c)->Arg (0x1f3b8)->Arg (0x10fffe)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (UserTextLaterLookup)->Arg (0x591c)->Arg (0x1f3b8)->Arg (0x10fffe)->Unit (benchmark::kMicrosecond);
