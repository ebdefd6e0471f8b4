// The preset dialog's notices and questions as they are painted: the icon beside the text, both
// wholly inside the box, however long the message.

#include "UiTestSupport.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetPrompts.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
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

const juce::String longestName = juce::String::repeatedString ("W", PresetLibrary::maxNameLength);
const juce::String longestWords = juce::String::repeatedString ("Wide ", PresetLibrary::maxNameLength / 5).trimEnd();
} // namespace

TEST (PresetNoticeLayout, TheIconStandsBesideTheTextAndBothStayInsideTheBox)
{
    struct Kind
    {
        const char* what;
        PresetPrompts::Icon icon;
        juce::Colour iconColour;
        juce::String title, text;
    };
    const Kind kinds[] = {
        { "warning, short", PresetPrompts::Icon::warning, juce::Colour (0xffe8a317), "Error", "Could not save preset file." },
        { "warning, the longest refusal", PresetPrompts::Icon::warning, juce::Colour (0xffe8a317), "Save Preset",
          PresetLibrary::checkPresetName ("a/b") },
        { "information", PresetPrompts::Icon::information, juce::Colour (0xff3a9fd6), "Load Preset",
          "Please select a preset to load." },
        { "question, a name of one long word", PresetPrompts::Icon::question, juce::Colour (0xff2fb39a), "Delete Preset",
          "Are you sure you want to delete preset '" + longestName + "'?" },
        { "question, a long name of words", PresetPrompts::Icon::question, juce::Colour (0xff2fb39a), "Preset Exists",
          "Preset '" + longestWords + "' already exists. Overwrite?" },
    };
    // The preset dialog, which keeps its size whatever the editor's, and a component far larger.
    const juce::Point<int> ownerSizes[] = { { 600, 500 }, { 1400, 1000 } };

    for (const auto& size : ownerSizes)
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (juce::String (kind.what) + " in " + juce::String (size.x) + "x" + juce::String (size.y));
            // On screen: a box takes the keyboard focus as it opens, which JUCE grants only there.
            juce::Component owner;
            owner.setSize (size.x, size.y);
            owner.addToDesktop (0);
            owner.setVisible (true);
            AlertPrompts prompts (owner);

            juce::AlertWindow* box = nullptr;
            if (kind.icon == PresetPrompts::Icon::question)
            {
                prompts.question (kind.title, kind.text, "Yes", "No", [] (bool) {});
                box = prompts.questionWindow.get();
            }
            else
            {
                prompts.notice (kind.icon, kind.title, kind.text, {});
                box = prompts.noticeWindow.get();
            }
            ASSERT_NE (box, nullptr);
            EXPECT_TRUE (owner.getLocalBounds().contains (box->getBounds())) << box->getBounds().toString();

            const auto image = paintToImage (*box);
            const auto inside = box->getLocalBounds().reduced (2);

            // The icon, whole: as large as it is drawn (less its rounded corners), not cut by the
            // box's edges.
            const auto icon = pixelsWhere (image, box->getLocalBounds(),
                                           [&] (juce::Colour c) { return near (c, kind.iconColour, 8); });
            ASSERT_FALSE (icon.isEmpty());
            EXPECT_TRUE (inside.contains (icon)) << icon.toString();
            EXPECT_GE (icon.getWidth(), PromptBox::iconSize - 6) << icon.toString();
            EXPECT_GE (icon.getHeight(), PromptBox::iconSize - 6) << icon.toString();

            // The text above the buttons: the title and the message, in the text colour.
            int buttonsTop = box->getHeight();
            for (auto* child : box->getChildren())
                if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                    buttonsTop = juce::jmin (buttonsTop, child->getY());
            const auto textColour = box->findColour (juce::AlertWindow::textColourId);
            const auto text = pixelsWhere (image, box->getLocalBounds().withBottom (buttonsTop),
                                           [&] (juce::Colour c) { return near (c, textColour, 40); });
            ASSERT_FALSE (text.isEmpty());
            EXPECT_TRUE (inside.contains (text)) << text.toString();
            EXPECT_FALSE (text.intersects (icon)) << "text " << text.toString() << ", icon " << icon.toString();

            // The message block shows all of its text: nothing is left to scroll to.
            int blocks = 0;
            for (auto* child : box->getChildren())
                if (auto* block = dynamic_cast<juce::TextEditor*> (child); block != nullptr && block->isReadOnly())
                {
                    ++blocks;
                    EXPECT_EQ (block->getText(), kind.text);
                    EXPECT_TRUE (inside.contains (block->getBounds())) << block->getBounds().toString();
                    EXPECT_FALSE (block->getBounds().intersects (icon)) << block->getBounds().toString();
                    EXPECT_LE (block->getTextHeight(), block->getHeight());
                    EXPECT_LE (block->getBottom(), buttonsTop);
                }
            EXPECT_EQ (blocks, 1);
        }
}
