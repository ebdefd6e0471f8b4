#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

/** Points HOME at a folder of this test's own for its length, so that the preset folder and the
    settings files live there. The folder's name carries the process id and a random suffix and is
    made with one mkdir, which fails when it exists: parallel test processes never share one. */
class ScratchHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv ("HOME"))
            oldHome = old;

        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        std::random_device device;
        for (int attempt = 0; attempt < 16 && home == juce::File(); ++attempt)
        {
            const auto candidate = temp.getChildFile ("vellumbra-home-" + juce::String (getpid()) + "-"
                                                      + juce::String::toHexString ((juce::int64) device()));
            if (::mkdir (candidate.getFullPathName().toRawUTF8(), 0700) == 0)
                home = candidate;
            else
                ASSERT_EQ (errno, EEXIST);
        }
        ASSERT_NE (home, juce::File());
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("HOME", oldHome.toRawUTF8(), 1);
        if (home != juce::File())
            home.deleteRecursively();
    }

    static juce::File presetFolder() { return juce::File ("~/Music/Vellumbra/Presets"); }

    juce::File home;
    juce::String oldHome;
};
