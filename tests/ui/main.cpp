#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor and its controls expect JUCE's message manager, as they would in a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
