#include "PanelRig.h"

#include <cstdlib>

namespace
{
// Not part of the suite: run by hand (--gtest_also_run_disabled_tests) to look at the panels.
// Writes the holder at the editor's size, with a few routes and a lit register, as a PNG to the
// file named by VELLUMBRA_SNAPSHOT, or into the temp folder.
TEST (PanelSnapshot, DISABLED_WritesTheHolderAsAPng)
{
    PanelRig::Setup setup = [] (ControlRig& r) {
        r.matrix().setOrUpdateRouting (false, "LFO 1", FILTER_CUTOFF.getParamID(), 2);
        r.matrix().setOrUpdateRouting (false, "Random 2", FILTER_RES.getParamID(), 5);
    };
    PanelRig rig (setup);

    if (const char* theme = std::getenv ("VELLUMBRA_SNAPSHOT_THEME"))
        rig.useTheme (theme);

    rig.fixture.setParameter (CLOCK_RATE_1, 1.0f);
    rig.fixture.run (64, { ProcessorFixture::noteOn (60) });
    for (int i = 0; i < 20; ++i)
        rig.blockAndPass();

    // The lamps fade over a few paints.
    for (int i = 0; i < 4; ++i)
        paintImage (rig.holder);

    const auto image = paintToImage (rig.holder, juce::Colours::black);

    const char* named = std::getenv ("VELLUMBRA_SNAPSHOT");
    const auto file = named != nullptr
                          ? juce::File (named)
                          : juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("vellumbra-panels", ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    std::printf ("wrote %s\n", file.getFullPathName().toRawUTF8());
}
} // namespace
