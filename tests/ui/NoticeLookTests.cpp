// The look the standalone application runs under: the boxes and the file chooser JUCE makes
// itself, painted as the player sees them.

#include "../ScratchFolder.h"
#include "NoticeLayoutCheck.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace
{
/** Makes a look the default one, as the application does, for the length of a test. */
struct ScopedDefaultLook
{
    explicit ScopedDefaultLook (juce::LookAndFeel& look) { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~ScopedDefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

void messageLoopStep()
{
    deliverPendingMessages();
    std::this_thread::sleep_for (std::chrono::milliseconds (2));
}

/** The pixels of an area of an image. */
juce::Image crop (const juce::Image& image, juce::Rectangle<int> area)
{
    return image.getClippedImage (area).createCopy();
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (NoticeLook, TheBoxesJuceShowsItselfAreLaidOutLikeThePresetNotices)
{
    // The standalone's boxes: a state file that could not be read, the settings file kept aside
    // at start, a state file that could not be written, and the chooser's question before it
    // overwrites a file.
    const juce::String longPath = "/home/somebody/.config/Vellumbra.settings.unreadable-2";
    struct Box
    {
        const char* title;
        juce::String message;
        bool question;
    };
    const Box boxes[] = {
        { "Error whilst loading", "Couldn't read from the specified file!", false },
        { "Settings",
          "Vellumbra could not read its settings and started with default settings. The file was kept as " + longPath
              + " in case you want to look at it.",
          false },
        { "Error whilst saving", "Couldn't write to the specified file!", false },
        { "File already exists",
          "There's already a file called: /home/somebody/Music/" + juce::String::repeatedString ("long folder name/", 12)
              + "state.xml\n\nAre you sure you want to overwrite it?",
          true },
    };

    NoticeLook look;
    const ScopedDefaultLook asDefault (look);

    for (const auto& b : boxes)
    {
        SCOPED_TRACE (b.title);
        if (b.question)
            juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, b.title, b.message, "Overwrite",
                                                "Cancel", nullptr, juce::ModalCallbackFunction::create ([] (int) {}));
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, b.title, b.message);

        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (box, nullptr);

        // A window of its own, wholly on the screen.
        const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (box->getScreenBounds())->userArea;
        EXPECT_TRUE (screen.contains (box->getScreenBounds())) << box->getScreenBounds().toString();
        expectNoticeLayout (*box, juce::Colour (0xffe8a317), b.message);

        box->exitModalState (0);
        deliverPendingMessages();
    }
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (NoticeLook, TheFileChooserDrawsNamesInAnyScriptNotAsEmptyBoxes)
{
    // The same browser twice, once over a folder and file named in Japanese with an emoji, once
    // over names of as many characters that no font has (which every face draws as its empty
    // box). Where the chooser shows a name, the two must differ, as they do in the preset lists.
    const auto scratch = scratch::makeFolder ("NoticeLookChooser");
    ASSERT_NE (scratch, juce::File());

    const auto typed = juce::String (juce::CharPointer_UTF8 ("\xe5\xa4\x9c\xe3\x81\xae\xe6\xb5\xb7\xf0\x9f\x8e\xb8"));
    const auto unmapped = juce::String::repeatedString (juce::String::charToString (0x10ffff), typed.length());

    NoticeLook look;
    const ScopedDefaultLook asDefault (look);

    struct Shown
    {
        juce::Image list, path, fileName;
    };
    const auto show = [&] (const juce::String& name) {
        const auto folder = scratch.getChildFile (name);
        EXPECT_TRUE (folder.createDirectory().wasOk());
        const auto file = folder.getChildFile (name + ".state");
        EXPECT_TRUE (file.replaceWithText ("<state/>"));
        // One date for both, so the row's date column cannot tell them apart.
        EXPECT_TRUE (file.setLastModificationTime (juce::Time (2026, 0, 1, 12, 0)));

        juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                            folder, nullptr, nullptr);
        browser.setSize (1000, 400);
        auto* list = dynamic_cast<juce::ListBox*> (browser.getDisplayComponent());
        EXPECT_NE (list, nullptr);
        Shown shown;
        if (list == nullptr)
            return shown;

        EXPECT_TRUE (waitFor (
            "the folder listed", [&] { return list->getModel() != nullptr && list->getModel()->getNumRows() == 1; }, messageLoopStep));
        browser.setFileName (name + ".state");
        deliverPendingMessages();

        juce::ComboBox* pathBox = nullptr;
        juce::TextEditor* fileNameBox = nullptr;
        for (auto* child : browser.getChildren())
        {
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                pathBox = box;
            if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                fileNameBox = field;
        }
        EXPECT_NE (pathBox, nullptr);
        EXPECT_NE (fileNameBox, nullptr);
        if (pathBox == nullptr || fileNameBox == nullptr)
            return shown;
        EXPECT_TRUE (pathBox->getText().endsWith (name));
        EXPECT_EQ (fileNameBox->getText(), name + ".state");

        const auto image = paintToImage (browser);
        const auto row = browser.getLocalArea (list, list->getRowPosition (0, true));
        // The name's column: the icon before it, the size and the date after it.
        shown.list = crop (image, row.withTrimmedLeft (32).withWidth (juce::roundToInt (row.getWidth() * 0.7f) - 32));
        shown.path = crop (image, pathBox->getBounds());
        shown.fileName = crop (image, fileNameBox->getBounds());
        return shown;
    };

    const auto named = show (typed);
    const auto boxes = show (unmapped);
    ASSERT_TRUE (named.list.isValid() && boxes.list.isValid());

    const std::pair<const char*, std::function<juce::Image (const Shown&)>> places[] = {
        { "the file list", [] (const Shown& s) { return s.list; } },
        { "the folder's path", [] (const Shown& s) { return s.path; } },
        { "the file name", [] (const Shown& s) { return s.fileName; } },
    };
    const auto textColour = look.findColour (juce::DirectoryContentsDisplayComponent::textColourId);
    for (const auto& [where, pick] : places)
    {
        SCOPED_TRACE (where);
        const auto drawn = pick (named);
        EXPECT_FALSE (samePixels (drawn, pick (boxes)));
        EXPECT_FALSE (pixelsWhere (drawn, drawn.getBounds(), [&] (juce::Colour c) { return near (c, textColour, 60); })
                          .isEmpty());
    }

    scratch.deleteRecursively();
}
