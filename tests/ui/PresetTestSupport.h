#pragma once

#include "../ScratchFolder.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <memory>

/** Points HOME at a folder of this test's own for its length (scratch::ScopedHome), so that the
    preset folder and the settings files live there and parallel test processes never share one. */
class ScratchHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scopedHome = std::make_unique<scratch::ScopedHome> (::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE (scopedHome->isValid());
        home = scopedHome->getFolder();
    }

    void TearDown() override { scopedHome.reset(); }

    static juce::File presetFolder() { return juce::File ("~/Music/Vellumbra/Presets"); }

    std::unique_ptr<scratch::ScopedHome> scopedHome;
    juce::File home;
};
