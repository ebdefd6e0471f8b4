#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "ScratchFolder.h"

#if VELLUMBRA_TESTS_USE_DISPLAY
#include "XErrors.h"
#endif

#include <cstdio>

// The one entry of the engine's, the interface's and the host's test programs. The processor and
// its controls expect JUCE's message manager, as they would in a host. ctest runs many of these
// processes side by side, and the processor reads and writes a settings file under the home
// folder, so every process gets a home of its own before anything reads it.
int main (int argc, char** argv)
{
    scratch::ScopedHome home ("home");
    if (! home.isValid())
    {
        std::fprintf (stderr, "could not make a scratch home folder\n");
        return 1;
    }

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceRuntime;
#if VELLUMBRA_TESTS_USE_DISPLAY
    ignoreXErrors();
#endif
    return RUN_ALL_TESTS();
}
