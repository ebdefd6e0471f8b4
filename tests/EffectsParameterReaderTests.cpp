#include "ModMatrixAccess.h"
#include <gtest/gtest.h>

#include "EffectsTestRig.h"
#include "engine/ParameterReader.h"

TEST (EffectsParameterReader, AlwaysGivesWhatTheMatrixGetterGives)
{
    // Skewed, stepped, switch and decibel ranges; the host value and the modulated value change
    // in a seeded order, with routes coming and going, and with repeated reads in between.
    const juce::ParameterID* ids[] = { &PHASER_CENTER, &DELAY_FILT_CUTOFF, &DELAY_TIME_MS, &MASTER_GAIN,
                                       &REVERB_MIX, &DELAY_TYPE, &DISTORTION_SHAPE };

    for (const auto* id : ids)
    {
        SCOPED_TRACE (id->getParamID());
        MatrixHost rig;
        auto& holder = *ModMatrixTestAccess::targets (rig.matrix).at (id->getParamID());
        auto* parameter = rig.processor.parameters.getParameter (id->getParamID());
        const auto getter = rig.matrix.getModulatedParameterGetter (id->getParamID());

        ParameterReader reader;
        reader.bind (rig.matrix, *id);

        std::mt19937 engine (71);
        std::uniform_real_distribution<float> uniform (0.0f, 1.0f);

        for (int step = 0; step < 400; ++step)
        {
            switch (step % 5)
            {
                case 0: parameter->setValueNotifyingHost (uniform (engine)); break;
                case 1: holder.value = uniform (engine); break;
                case 2: holder.routeCount = holder.routeCount > 0 ? 0 : 1; break;
                case 3: break; // nothing moved
                default: holder.value = holder.value.load(); break;
            }

            ASSERT_EQ (reader(), getter()) << "step " << step;
            ASSERT_EQ (reader(), getter()) << "step " << step;
        }
    }
}
