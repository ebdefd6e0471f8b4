#include "controls/IndicatorGraphQueue.h"
#include "controls/ModuleLabel.h"
#include "controls/QuilletViz.h"
#include "controls/WaveDisplay.h"
#include "UiTestSupport.h"

namespace
{
/** The audio side of a display queue: a source's ring moved into the shared ring at block end. */
struct Publisher
{
    void publish (std::initializer_list<float> values)
    {
        for (auto v : values)
            ring.push ((int) (v * 10000.0f));
        queue.addToFifo (ring);
    }

    IntQueue<2048> ring;
    InfoQueue queue;
};

TEST (ScrollingGraph, FeedsInTheFirstPassAndEveryTenthAfter)
{
    UiContext ui;
    Publisher source;
    IndicatorGraphQueue graph (ui.adapter, &source.queue);
    ASSERT_EQ (graph.history.size(), 400u);

    source.publish ({ 0.25f });
    graph.maybeRepaint(); // pass 0 feeds
    EXPECT_FLOAT_EQ (graph.history.back(), 0.25f);

    source.publish ({ 0.5f, 0.75f });
    for (int pass = 1; pass < 10; ++pass)
        graph.maybeRepaint();
    EXPECT_FLOAT_EQ (graph.history.back(), 0.25f) << "fed before the tenth pass";

    graph.maybeRepaint(); // pass 10 feeds
    EXPECT_FLOAT_EQ (graph.history.back(), 0.75f);
    EXPECT_FLOAT_EQ (graph.history[398], 0.5f);
    EXPECT_FLOAT_EQ (graph.history[397], 0.25f);
    EXPECT_EQ (graph.history.size(), 400u);
}

TEST (ScrollingGraph, ScrollsByAsManyValuesAsWerePublished)
{
    struct Case
    {
        int published;
    };
    const Case cases[] = { { 0 }, { 5 }, { 399 }, { 1500 } };

    for (const auto& c : cases)
    {
        UiContext ui;
        Publisher source;
        IndicatorGraphQueue graph (ui.adapter, &source.queue);
        graph.history.assign (400, 0.0f);
        graph.history.back() = -1.0f; // a marker that scrolls left as values arrive

        for (int i = 0; i < c.published; ++i)
            source.publish ({ 0.001f * (float) (i % 1000) + 0.0001f });
        graph.readFromQueue();

        ASSERT_EQ (graph.history.size(), 400u) << c.published;
        const auto marker = std::find (graph.history.begin(), graph.history.end(), -1.0f);
        if (c.published < 400)
            EXPECT_EQ (std::distance (marker, graph.history.end()) - 1, c.published);
        else
            EXPECT_EQ (marker, graph.history.end()) << "only the latest 400 values stay";

        if (c.published > 0)
            EXPECT_NEAR (graph.history.back(), 0.001f * (float) ((c.published - 1) % 1000) + 0.0001f, 1.0e-4f);
        EXPECT_EQ (source.queue.getNumReady(), 0);
    }
}

TEST (ScrollingGraph, DrawsFrameAndValuesAtTheirHeightsInEachTheme)
{
    UiContext ui;
    const juce::Colour backdrop (0xff123456);
    constexpr int s = 2;
    IndicatorGraphQueue graph (ui.adapter, nullptr);
    graph.setSize (420, 120);
    // 0 for the older half, 1 for the newer: points are 1 pixel apart from x 10.
    for (size_t i = 0; i < 400; ++i)
        graph.history[i] = i < 200 ? 0.0f : 1.0f;

    for (const auto& themeName : bothThemes)
    {
        ui.use (themeName);
        const auto& theme = ui.theme();
        const auto image = paintToImage (graph, backdrop, s);
        // 0 draws 10 pixels above the bottom, 1 draws 10 pixels below the top.
        EXPECT_PIXEL (image, 100 * s, 110 * s, theme.waveColour());
        EXPECT_PIXEL (image, 300 * s, 10 * s, theme.waveColour());
        EXPECT_PIXEL (image, 300 * s, 110 * s, theme.background());
        EXPECT_PIXEL (image, 100 * s, 60 * s, theme.background());
        // The outline (1 wide) centred on y 1 and x 1, clear of the rounded corners.
        EXPECT_PIXEL (image, 210 * s, 2, theme.shapeColour());
        EXPECT_PIXEL (image, 2, 60 * s, theme.shapeColour());
        EXPECT_PIXEL (image, 0, 0, backdrop);
    }

    // Fed every tenth pass: nothing new in the queue repaints nothing, a new value repaints once.
    Publisher source;
    graph.queue = &source.queue;
    auto& repaints = countRepaints (graph);
    auto before = repaints.count;
    for (int pass = 0; pass < 20; ++pass)
        graph.maybeRepaint();
    EXPECT_EQ (repaints.count, before);

    source.publish ({ 0.5f });
    before = repaints.count;
    for (int pass = 0; pass < 10; ++pass)
        graph.maybeRepaint();
    EXPECT_EQ (repaints.count, before + 1);
    graph.setCachedComponentImage (nullptr);
}

TEST (WavePreview, DrawsTheShapeAcrossTheFrameAndRepaintsWhenItChanges)
{
    UiContext ui;
    const juce::Colour backdrop (0xff123456);
    constexpr int s = 2;
    float slope = 1.0f;
    WaveDisplay ramp (ui.adapter, [&slope] (float p) { return slope * p; });
    ramp.setSize (520, 120);
    WaveDisplay empty (ui.adapter, nullptr);
    empty.setSize (520, 120);

    for (const auto& themeName : bothThemes)
    {
        ui.use (themeName);
        const auto& theme = ui.theme();
        const auto image = paintToImage (ramp, backdrop, s);
        // x = 10 + 500 p, y = 110 - 100 p.
        EXPECT_PIXEL (image, 260 * s, 60 * s, theme.waveColour());
        EXPECT_PIXEL (image, 60 * s, 100 * s, theme.waveColour());
        EXPECT_PIXEL (image, 460 * s, 20 * s, theme.waveColour());
        EXPECT_PIXEL (image, 460 * s, 100 * s, theme.background());
        EXPECT_PIXEL (image, 260 * s, 2, theme.shapeColour());

        const auto frameOnly = paintToImage (empty, backdrop, s);
        EXPECT_PIXEL (frameOnly, 260 * s, 60 * s, theme.background());
        EXPECT_PIXEL (frameOnly, 260 * s, 2, theme.shapeColour());
    }

    // Passes over an unchanged shape repaint nothing; a changed shape repaints until it is drawn,
    // whether the preview samples the shape or compares the inputs its owner names.
    for (const bool named : { false, true })
    {
        SCOPED_TRACE (named ? "named inputs" : "sampled");
        if (named)
            ramp.inputs = [&slope] { return WaveDisplay::Inputs { slope, 0.0f, 0.0f, 0.0f }; };

        paintToImage (ramp);
        auto& repaints = countRepaints (ramp);
        auto before = repaints.count;
        for (int pass = 0; pass < 3; ++pass)
            ramp.maybeRepaint();
        EXPECT_EQ (repaints.count, before);

        slope = slope == 1.0f ? 0.5f : 1.0f;
        ramp.maybeRepaint();
        EXPECT_EQ (repaints.count, before + 1);
        ramp.setCachedComponentImage (nullptr);

        const auto image = paintToImage (ramp, backdrop, s);
        // x 460 is the phase 0.9, drawn at y = 110 - 100 * 0.9 * slope.
        EXPECT_PIXEL (image, 460 * s, (int) (110.0f - 90.0f * slope) * s, ui.theme().waveColour());
    }
}

TEST (RegisterDisplay, SixteenLampsInAFourByFourGridTheRestUnseen)
{
    UiContext ui;
    QuilletViz viz (ui.adapter);
    viz.setSize (100, 80);
    // Cells 25 by 20: lamps 13 by 16 at the cell's corner plus 5 percent.
    EXPECT_EQ (viz.leds[0]->getBounds(), juce::Rectangle<int> (1, 1, 13, 16));
    EXPECT_EQ (viz.leds[5]->getBounds(), juce::Rectangle<int> (26, 21, 13, 16));
    EXPECT_EQ (viz.leds[15]->getBounds(), juce::Rectangle<int> (76, 61, 13, 16));
    for (int k = 16; k < 32; ++k)
        EXPECT_TRUE (viz.leds[(size_t) k]->getBounds().isEmpty()) << k;
    EXPECT_EQ (viz.leds[31]->onColour, juce::Colour (0xffff0000));

    viz.leds[5]->turnOn();
    for (int i = 0; i < 3; ++i)
        paintToImage (viz);
    const auto image = paintToImage (viz);
    // Lamp 5: 13 wide, its square at the bottom of the shrunk area, centre about (32, 30).
    EXPECT_PIXEL (image, 32, 30, juce::Colour (0xffff0000));
    EXPECT_PIXEL (image, 7, 10, viz.leds[0]->offColour);
}

TEST (ModuleTitle, WhiteTextFromTheLeftInTheThemesFont)
{
    UiContext ui;
    const juce::Colour backdrop (0xff123456);
    ModuleLabel label (ui.adapter, "LFO 1");
    label.setSize (200, 20);

    for (const auto& themeName : bothThemes)
    {
        ui.use (themeName);
        const auto image = paintToImage (label, backdrop, 2);
        const auto isWhite = [] (juce::Colour c) { return near (c, juce::Colours::white, 10); };
        EXPECT_GT (countPixels (image, { 0, 0, 100, 40 }, isWhite), 50) << themeName;
        EXPECT_EQ (countPixels (image, { 200, 0, 200, 40 }, isWhite), 0) << themeName;
    }

    // A title too long for its width ends in an ellipsis instead of running out of the label.
    ModuleLabel longTitle (ui.adapter, "A title far too long for its little box");
    longTitle.setSize (60, 20);
    const auto image = paintToImage (longTitle, backdrop);
    EXPECT_PIXEL (image, 59, 10, backdrop);
}
} // namespace
