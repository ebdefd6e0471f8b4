#pragma once

#include "UiTestSupport.h"
#include "controls/NoticeLook.h"

#include <gtest/gtest.h>

#include <climits>

/** The bounding box of the pixels for which `belongs` holds; empty when there are none. */
template <typename Predicate>
juce::Rectangle<int> pixelsWhere (const juce::Image& image, juce::Rectangle<int> area, Predicate belongs)
{
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (belongs (image.getPixelAt (x, y)))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    return left > right ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

/** Paints a message box and checks the one notice layout: the icon whole and inside the box, the
    title and the message beside it in the text colour, above the buttons, and the message in one
    text block that shows all of `text`. */
inline void expectNoticeLayout (juce::AlertWindow& box, juce::Colour iconColour, const juce::String& text)
{
    const auto image = paintToImage (box);
    const auto inside = box.getLocalBounds().reduced (2);

    // The icon, whole: as large as it is drawn (less its rounded corners), not cut by the box's
    // edges.
    const auto icon = pixelsWhere (image, box.getLocalBounds(), [&] (juce::Colour c) { return near (c, iconColour, 8); });
    ASSERT_FALSE (icon.isEmpty());
    EXPECT_TRUE (inside.contains (icon)) << icon.toString();
    EXPECT_GE (icon.getWidth(), PromptBox::iconSize - 6) << icon.toString();
    EXPECT_GE (icon.getHeight(), PromptBox::iconSize - 6) << icon.toString();

    // The text above the buttons: the title and the message, in the text colour.
    int buttonsTop = box.getHeight();
    for (auto* child : box.getChildren())
        if (dynamic_cast<juce::TextButton*> (child) != nullptr)
            buttonsTop = juce::jmin (buttonsTop, child->getY());
    const auto textColour = box.findColour (juce::AlertWindow::textColourId);
    const auto drawn = pixelsWhere (image, box.getLocalBounds().withBottom (buttonsTop),
                                    [&] (juce::Colour c) { return near (c, textColour, 40); });
    ASSERT_FALSE (drawn.isEmpty());
    EXPECT_TRUE (inside.contains (drawn)) << drawn.toString();
    EXPECT_FALSE (drawn.intersects (icon)) << "text " << drawn.toString() << ", icon " << icon.toString();

    // The message block shows all of its text: nothing is left to scroll to.
    int blocks = 0;
    for (auto* child : box.getChildren())
        if (auto* block = dynamic_cast<juce::TextEditor*> (child); block != nullptr && block->isReadOnly())
        {
            ++blocks;
            EXPECT_EQ (block->getText(), text);
            EXPECT_TRUE (inside.contains (block->getBounds())) << block->getBounds().toString();
            EXPECT_FALSE (block->getBounds().intersects (icon)) << block->getBounds().toString();
            EXPECT_LE (block->getTextHeight(), block->getHeight());
            EXPECT_LE (block->getBottom(), buttonsTop);
        }
    EXPECT_EQ (blocks, 1);
}
