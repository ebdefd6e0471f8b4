// The preset dialog's notices and questions as they are painted: the icon beside the text, both
// wholly inside the box, however long the message.

#include "NoticeLayoutCheck.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetPrompts.h"

#include <gtest/gtest.h>

namespace
{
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

            expectNoticeLayout (*box, kind.iconColour, kind.text);
        }
}
