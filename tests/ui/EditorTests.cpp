#include "ControlRig.h"

#include "editor/PluginEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
struct SizingCase
{
    const char* what;
    int basisWidth, basisHeight;
    int minWidth, minHeight, maxHeight, startWidth, startHeight;
};

TEST (EditorSizing, LimitsAndFirstSizeFollowTheBasis)
{
    const SizingCase cases[] = {
        { "1920 x 1050", 1920, 1050, 960, 525, 997, 1344, 913 },
        { "1440 x 875", 1440, 875, 720, 437, 831, 1008, 684 },
        { "2560 x 1440", 2560, 1440, 1280, 720, 1368, 1792, 1217 },
        // So wide that half the width cannot be reached at the maximum height with the ratio kept:
        // the minimum width comes down to what the maximum height allows, and the first size,
        // taller than allowed, comes down to the maximum height.
        { "5120 x 1080", 5120, 1080, 1510, 540, 1026, 1510, 1026 },
        { "3840 x 1080", 3840, 1080, 1510, 540, 1026, 1510, 1026 },
        // So tall that the first size would lie under the minimum height: it goes up to it.
        { "1080 x 1920", 1080, 1920, 540, 960, 1824, 1412, 960 }
    };

    for (const auto& c : cases)
    {
        const auto s = EditorSizing::forBasis (c.basisWidth, c.basisHeight);
        EXPECT_EQ (s.minimumWidth, c.minWidth) << c.what;
        EXPECT_EQ (s.minimumHeight, c.minHeight) << c.what;
        EXPECT_EQ (s.maximumHeight, c.maxHeight) << c.what;
        EXPECT_EQ (s.startWidth, c.startWidth) << c.what;
        EXPECT_EQ (s.startHeight, c.startHeight) << c.what;

        // Whatever the basis, the first size lies inside the limits, at the ratio (to a pixel).
        EXPECT_GE (s.startWidth, s.minimumWidth) << c.what;
        EXPECT_GE (s.startHeight, s.minimumHeight) << c.what;
        EXPECT_LE (s.startHeight, s.maximumHeight) << c.what;
        EXPECT_NEAR ((double) s.startWidth / EditorSizing::aspectRatio, (double) s.startHeight, 1.0) << c.what;
    }
}

juce::Displays::Display displayWithUserArea (juce::Rectangle<int> area, bool isMain)
{
    juce::Displays::Display d {};
    d.isMain = isMain;
    d.totalArea = area;
    d.userArea = area;
    d.scale = 1.0;
    d.dpi = 96.0;
    return d;
}

TEST (EditorSizing, TheBasisIsThePrimaryDisplayElseTheFirstElseAFixedOne)
{
    juce::Array<juce::Displays::Display> displays;
    displays.add (displayWithUserArea ({ 0, 0, 1440, 875 }, false));
    displays.add (displayWithUserArea ({ 1440, 0, 1920, 1050 }, true));

    EXPECT_EQ (EditorSizing::basisArea (&displays.getReference (1), displays),
               std::optional<juce::Rectangle<int>> ({ 1440, 0, 1920, 1050 }));
    // A desktop that marks no display as the main one: the first display.
    EXPECT_EQ (EditorSizing::basisArea (nullptr, displays), std::optional<juce::Rectangle<int>> ({ 0, 0, 1440, 875 }));
    // No display at all: no basis; the editor then sizes itself from the fixed one.
    EXPECT_EQ (EditorSizing::basisArea (nullptr, {}), std::nullopt);
    const auto fallback = EditorSizing::forBasis (EditorSizing::fallbackWidth, EditorSizing::fallbackHeight);
    EXPECT_EQ (fallback.startWidth, 1344);
    EXPECT_EQ (fallback.startHeight, 913);
}

TEST (EditorSizing, TheConstrainerKeepsTheRatioAndLimitsAndLeavesTheWidthOpen)
{
    juce::ComponentBoundsConstrainer c;
    const auto s = EditorSizing::forBasis (1920, 1050);
    s.applyTo (c);

    EXPECT_EQ (c.getFixedAspectRatio(), 1.4717477560043335);
    EXPECT_EQ (c.getMinimumWidth(), 960);
    EXPECT_EQ (c.getMinimumHeight(), 525);
    EXPECT_EQ (c.getMaximumHeight(), 997);
    EXPECT_GE (c.getMaximumWidth(), 0x3fffffff);

    // Asked for far too much or far too little, it answers inside the limits at the ratio.
    for (const auto& asked : { juce::Rectangle<int> (0, 0, 4000, 3000), juce::Rectangle<int> (0, 0, 100, 60),
                               juce::Rectangle<int> (0, 0, 1500, 700) })
    {
        auto bounds = asked;
        c.checkBounds (bounds, { 0, 0, 1344, 913 }, { 0, 0, 100000, 100000 }, false, false, true, true);
        EXPECT_LE (bounds.getHeight(), 997) << asked.toString();
        EXPECT_GE (bounds.getWidth(), 960) << asked.toString();
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), EditorSizing::aspectRatio,
                     1.0 / bounds.getHeight())
            << asked.toString();
    }
}

/** The editor's size as the desktop under the tests sizes it. */
EditorSizing desktopSizing() { return EditorSizing::forDisplays (juce::Desktop::getInstance().getDisplays()); }

TEST (Editor, StartsAtTheDisplaysSizeWithTheHolderFillingIt)
{
    ProcessorFixture fixture;
    VellumbraAudioProcessorEditor editor (fixture.processor);
    const auto expected = desktopSizing();

    EXPECT_EQ (editor.getWidth(), expected.startWidth);
    EXPECT_EQ (editor.getHeight(), expected.startHeight);
    EXPECT_EQ (editor.holder.getBounds(), editor.getLocalBounds());
    EXPECT_TRUE (editor.holder.isVisible());
    EXPECT_EQ (editor.getConstrainer(), &editor.constrainer);
    EXPECT_EQ (editor.constrainer.getMinimumWidth(), expected.minimumWidth);
    EXPECT_EQ (editor.constrainer.getMaximumHeight(), expected.maximumHeight);
    EXPECT_TRUE (editor.isResizable());
    ASSERT_NE (editor.resizableCorner, nullptr);
    // The holder got its real layout from the first size.
    EXPECT_NEAR (editor.holder.cellHeight, (float) expected.startHeight / 8.1f, 0.001f);
    EXPECT_FALSE (editor.holder.shapes.at ("Quillet")->outline.isEmpty());
    EXPECT_TRUE (editor.holder.timer.isTimerRunning());
    EXPECT_EQ (editor.holder.timer.getTimerInterval(), 5);

    // On the screen the tools use for pictures, the sizes are exact.
    if (auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        primary != nullptr && primary->userArea.getWidth() == 1920 && primary->userArea.getHeight() == 1050)
    {
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1344, 913));
        EXPECT_EQ (editor.constrainer.getMinimumHeight(), 525);
        EXPECT_EQ (editor.constrainer.getMaximumHeight(), 997);
    }
}

TEST (Editor, TheCornerResizerKeepsTheRatio)
{
    ProcessorFixture fixture;
    VellumbraAudioProcessorEditor editor (fixture.processor);
    // Driven through its Component base, as the mouse would.
    juce::Component& corner = *editor.resizableCorner;
    const juce::Point<float> grip { 9.0f, 9.0f };
    const auto limits = desktopSizing();

    struct Drag
    {
        const char* what;
        juce::Point<float> by;
    };

    const Drag drags[] = { { "wider", { 120.0f, 0.0f } },
                           { "taller", { 0.0f, 40.0f } },
                           { "smaller", { -150.0f, -30.0f } },
                           { "far too small", { -3000.0f, -3000.0f } },
                           { "far too large", { 3000.0f, 3000.0f } } };

    for (const auto& d : drags)
    {
        const auto before = editor.getBounds();
        corner.mouseDown (mouseEvent (corner, grip, juce::ModifierKeys::leftButtonModifier, grip));
        corner.mouseDrag (mouseEvent (corner, grip + d.by, juce::ModifierKeys::leftButtonModifier, grip, 1, true));
        corner.mouseUp (mouseEvent (corner, grip + d.by, {}, grip, 1, true));
        const auto after = editor.getBounds();

        EXPECT_EQ (after.getPosition(), before.getPosition()) << d.what;
        EXPECT_NEAR ((double) after.getWidth() / after.getHeight(), EditorSizing::aspectRatio, 1.0 / after.getHeight())
            << d.what;
        EXPECT_GE (after.getWidth(), limits.minimumWidth) << d.what;
        EXPECT_GE (after.getHeight(), limits.minimumHeight) << d.what;
        EXPECT_LE (after.getHeight(), limits.maximumHeight) << d.what;
        EXPECT_EQ (editor.holder.getBounds(), editor.getLocalBounds()) << d.what;
        EXPECT_NEAR (editor.holder.cellWidth, (float) after.getWidth() / (26.0f * 1.005f), 0.001f) << d.what;
    }
}

TEST (Editor, ThePluginsProcessorMakesThisEditor)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (processor, nullptr);
    EXPECT_TRUE (processor->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<VellumbraAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (processor->getActiveEditor(), editor.get());

    // Closed and opened again: a fresh holder under fresh ids, showing the same activity. A host
    // tells the processor before it deletes the editor.
    auto* first = dynamic_cast<VellumbraAudioProcessorEditor*> (editor.get());
    const int firstId = first->holder.partListenerId;
    processor->editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ (processor->getActiveEditor(), nullptr);

    editor.reset (processor->createEditorIfNeeded());
    auto* second = dynamic_cast<VellumbraAudioProcessorEditor*> (editor.get());
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second->holder.partListenerId, firstId);
    second->holder.maybeRepaint();
    EXPECT_EQ (second->holder.shapes.at ("Quillet")->handle.led.state, LED::State::turningOn);
    processor->editorBeingDeleted (editor.get());
    editor.reset();
}

TEST (Editor, PaintsRedUnderTheHolderWhichCoversItAll)
{
    ProcessorFixture fixture;
    VellumbraAudioProcessorEditor editor (fixture.processor);
    const auto image = paintToImage (editor);
    int red = 0;

    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            if (image.getPixelAt (x, y) == juce::Colours::red)
                ++red;

    EXPECT_EQ (red, 0);

    editor.holder.setVisible (false);
    EXPECT_EQ (paintToImage (editor).getPixelAt (100, 100), juce::Colours::red);
}
} // namespace
