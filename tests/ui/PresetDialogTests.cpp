/*
 * Runs the preset dialog against a scratch home folder, with scripted prompts in place of message
 * boxes. The fixture supplies the bytes the dialog saves (currentState) and collects what it loads
 * (restored), so a test sees what crosses the border to the processor. A typical test writes files
 * first, then opens the dialog, which scans the folder, clicks through the list models, and
 * finally looks at notices, files and whether the window is still modal. Button clicks and window
 * deletion arrive as messages, so they take effect only after deliverPendingMessages(). One test
 * uses the real alert windows instead.
 */
#include "DamagedChunk.h"
#include "Deadline.h"
#include "PresetDialogSupport.h"
#include "controls/UserTextFont.h"
#include "engine/StateChunk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Icon = PresetPrompts::Icon;

/** Row colours that differ from every other colour, and a selected-text colour the rows must not
    use. */
struct RowTheme : ContrastTheme
{
    juce::Colour presetBackground() const override { return juce::Colour (0xff305030); }
    juce::Colour listBoxText() const override { return juce::Colour (0xff00ff00); }
    juce::Colour listBoxSelectedText() const override { return juce::Colour (0xffff0000); }
    juce::Colour listBoxSelectedBackground() const override { return juce::Colour (0xff0000c0); }
    juce::Colour listBoxNonSelectedBackground() const override { return juce::Colour (0xff604000); }
};

// Owns everything the dialog refers to: the processor rig, the state bytes and the prompt script.
// Dialogs keep references into this object, so they must be gone before it is; the loops that open
// several also close each one before the next.
class PresetDialogTest : public ScratchHomeTest
{
protected:
    void SetUp() override
    {
        // The scratch home comes first, so that the processor built below already finds its
        // settings and presets there and not in the user's own home.
        ScratchHomeTest::SetUp();
        ignoreXErrors();
        rig = std::make_unique<ControlRig>();
        PartInterface::of (rig->fixture.processor.partManager).themes["Row Theme"] = std::make_unique<RowTheme>();
        // A real state of this processor, used as the valid content of preset files throughout the
        // tests.
        rig->fixture.processor.getStateInformation (currentState);
    }

    void TearDown() override
    {
        // Windows go first because their dialogs still use the rig, then the rig, and the scratch
        // home last, since the rig was built on it.
        closeAllModalWindows();
        rig.reset();
        ScratchHomeTest::TearDown();
    }

    // Saving reads currentState at the moment of the save, so a test can change it after the
    // dialog was made. Loading only appends to `restored`; the processor's own state is never
    // touched.
    std::unique_ptr<PresetLoaderDialog> makeDialog()
    {
        // Copied by replaceAll: JUCE's copy assignment hands memcpy a null pointer when the
        // state is empty, which is undefined.
        auto dialog = std::make_unique<PresetLoaderDialog> (
            rig->ctx, [this] (juce::MemoryBlock& b) { b.replaceAll (currentState.getData(), currentState.getSize()); },
            [this] (const void* data, int size) { restored.emplace_back (data, (size_t) size); });
        // The prompts hold a reference to `script`, so assigning `script = {}` resets what an
        // already open dialog will answer as well.
        dialog->setPrompts (std::make_unique<ScriptedPrompts> (script));
        return dialog;
    }

    /** The dialog in a modal window that owns it, as the Presets button shows it. */
    PresetLoaderDialog& openInWindow (std::unique_ptr<PresetLoaderDialog> dialog)
    {
        // Taken before release() gives the dialog to the window; from then on the caller may use
        // it only as long as the window lives.
        auto& result = *dialog;
        juce::DialogWindow::LaunchOptions options;
        options.content.setOwned (dialog.release());
        options.dialogTitle = "Preset Manager";
        options.launchAsync();
        // A safe pointer: it turns null by itself when the window is deleted, which tests use to
        // tell closed from deleted.
        window = result.findParentComponentOfClass<juce::DialogWindow>();
        return result;
    }

    PresetLoaderDialog& openInWindow() { return openInWindow (makeDialog()); }

    /** The dialog on screen in a window of its own that is not modal, so that cancelling every
        modal box closes only its prompts. A prompt takes the keyboard focus as it opens, which JUCE
        grants only to a component on screen. */
    static void showOnScreen (PresetLoaderDialog& dialog)
    {
        dialog.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        dialog.setVisible (true);
    }

    // Closing has two steps: the window stops being modal at once, and a later message deletes it.
    // Either one counts as closed here, while the dialog may be read until that message is
    // delivered.
    bool windowOpen() const { return window != nullptr && window->isCurrentlyModal(); }

    static void clickGroup (PresetLoaderDialog& d, const juce::String& group)
    {
        // The model is called directly, as the list would call it, so no pointer position matters.
        // An ASSERT that fails here leaves this helper, not the test that called it.
        const auto row = d.library.indexOfGroup (group);
        ASSERT_GE (row, 0) << group;
        d.groupListModel.listBoxItemClicked (row, mouseAt (d.groupList, {}));
    }

    // Looks only at the presets of the selected group, so a preset of another group gives -1, as
    // does one the last scan did not find.
    static int rowOf (PresetLoaderDialog& d, const juce::String& preset)
    {
        for (size_t i = 0; i < d.library.shownPresets.size(); ++i)
            if (d.library.shownPresets[i].name == preset)
                return (int) i;
        return -1;
    }

    static void clickPreset (PresetLoaderDialog& d, const juce::String& preset, int clicks = 1)
    {
        const auto row = rowOf (d, preset);
        ASSERT_GE (row, 0) << preset;
        // Two clicks call only the double-click handler, so it has to select the preset as well as
        // load it.
        if (clicks == 2)
            d.presetListModel.listBoxItemDoubleClicked (row, mouseAt (d.presetList, {}, 2));
        else
            d.presetListModel.listBoxItemClicked (row, mouseAt (d.presetList, {}));
    }

    static juce::File userFile (const juce::String& name)
    {
        return presetFolder().getChildFile ("User").getChildFile (name + ".vlpre");
    }

    static void write (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        // A fresh scratch home has no "User" folder yet, so it is made on demand. The old file is
        // deleted first, and deleteFile() also succeeds when there is none.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.deleteFile());
        // Writing no bytes with replaceWithData would delete the file instead of emptying it.
        if (bytes.isEmpty())
            ASSERT_TRUE (file.create().wasOk());
        else
            ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    static juce::MemoryBlock read (const juce::File& file)
    {
        // A missing or unreadable file gives an empty block, so comparing the result with a
        // non-empty state also proves that the file exists.
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    juce::StringArray filesUnderHome() const
    {
        // Paths are relative and sorted because a folder scan promises no order; two lists can
        // then be compared directly. Only files are listed, so a new empty folder does not show
        // up, and links to folders are not entered.
        juce::StringArray paths;
        for (const auto& f : home.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            paths.add (f.getRelativePathFrom (home));
        paths.sort (false);
        return paths;
    }

    // A pointer so that a test can destroy the processor while a dialog is still open.
    std::unique_ptr<ControlRig> rig;
    // What the dialog is given when it asks for the state to save.
    juce::MemoryBlock currentState;
    // One entry for each state the dialog hands over for loading; empty means that nothing reached
    // the processor.
    std::vector<juce::MemoryBlock> restored;
    PromptScript script;
    juce::Component::SafePointer<juce::DialogWindow> window;
};

TEST_F (PresetDialogTest, ListsAndButtonsLieWhereTheLayoutPutsThem)
{
    auto dialog = makeDialog();
    ASSERT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 600, 500));

    // Both panels are 276 wide and mirror each other: 12 to 288 and 312 to 588 in a dialog 600
    // wide.
    EXPECT_EQ (dialog->groupArea, juce::Rectangle<float> (12.0f, 10.0f, 276.0f, 430.0f));
    EXPECT_EQ (dialog->presetArea, juce::Rectangle<float> (312.0f, 10.0f, 276.0f, 430.0f));

    // Each list lies inside its panel by 18 at the sides and 20 at top and bottom: 12 + 18 = 30
    // and 288 - 18 = 270. The buttons are 153 wide, each in the middle of a third of 200, to
    // within a pixel.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> boxes {
        { &dialog->groupList, { 30, 30, 240, 390 } }, { &dialog->presetList, { 330, 30, 240, 390 } }, { &dialog->loadButton, { 23, 457, 153, 30 } }, { &dialog->saveButton, { 223, 457, 153, 30 } }, { &dialog->deleteButton, { 424, 457, 153, 30 } }
    };
    for (const auto& [component, box] : boxes)
    {
        EXPECT_EQ (component->getBounds(), box) << component->getName();
        EXPECT_TRUE (component->isVisible());
        EXPECT_EQ (component->getParentComponent(), dialog.get());
    }

    EXPECT_EQ (dialog->loadButton.getButtonText(), "Load");
    EXPECT_EQ (dialog->saveButton.getButtonText(), "Save");
    EXPECT_EQ (dialog->deleteButton.getButtonText(), "Delete");
    EXPECT_EQ (dialog->groupList.getRowHeight(), 24);
    EXPECT_EQ (dialog->presetList.getRowHeight(), 24);
    // Compared by address, so a default look with the same numbers would not pass.
    EXPECT_EQ (&dialog->loadButton.getLookAndFeel(), &dialog->buttonLook);
    EXPECT_FLOAT_EQ (dialog->buttonLook.borderThickness, 2.0f);
    EXPECT_FLOAT_EQ (dialog->buttonLook.fontSize, 14.0f);
}

TEST_F (PresetDialogTest, PaintsPanelsRowsAndButtonsInTheCurrentTheme)
{
    for (const juce::String themeName : { "Main Theme", "Row Theme" })
    {
        SCOPED_TRACE (themeName);
        rig->useTheme (themeName);
        const auto& theme = rig->theme();
        auto dialog = makeDialog();
        const auto image = paintToImage (*dialog);

        // These two points lie outside the panels and the buttons: the top left corner, and the
        // margin right of the Delete button, which ends at 577.
        EXPECT_PIXEL (image, 4, 4, theme.presetBackground());
        EXPECT_PIXEL (image, 596, 470, theme.presetBackground());
        // The outlines' outer halves, outside the rounded fills; the fills inside the panels.
        EXPECT_PIXEL (image, 10, 220, theme.shapeColour());
        EXPECT_PIXEL (image, 589, 220, theme.shapeColour());
        EXPECT_PIXEL (image, 150, 8, theme.shapeColour());
        // Between panel edge and list: x 18 lies between 12 and 30, and y 430 in the next line
        // between the list's end at 420 and the panel's at 440.
        EXPECT_PIXEL (image, 18, 220, theme.background());
        EXPECT_PIXEL (image, 450, 430, theme.background());

        // Group row 0 ("Ambient") is selected; preset rows are not; below the four presets the list
        // shows its own background.
        EXPECT_PIXEL (image, 260, 33, theme.listBoxSelectedBackground());
        // Rows are 24 high and start at y 30, so y 33 is in row 0 and y 60 in row 1 (54 to 78).
        // The points lie near the right end of the rows, away from the names.
        EXPECT_PIXEL (image, 260, 60, theme.listBoxNonSelectedBackground());
        EXPECT_PIXEL (image, 560, 40, theme.listBoxNonSelectedBackground());
        // The middle of the seventh row's place, y 186; four presets end at 30 + 4 * 24 = 126.
        EXPECT_PIXEL (image, 400, 30 + 6 * 24 + 12, theme.background());

        // A row past the end, whichever list asks, is only the row background.
        for (auto* model : { static_cast<juce::ListBoxModel*> (&dialog->groupListModel),
                             static_cast<juce::ListBoxModel*> (&dialog->presetListModel) })
        {
            // The image starts transparent, so the count below reaches 200 * 24 only if the row
            // fills its whole area. Row 40 is past the end of both lists.
            juce::Image row (juce::Image::ARGB, 200, 24, true);
            juce::Graphics g (row);
            model->paintListBoxItem (40, g, 200, 24, false);
            EXPECT_EQ (countPixels (row, row.getBounds(), [&] (juce::Colour c) { return near (c, theme.listBoxNonSelectedBackground()); }),
                       200 * 24);
        }

        // Buttons: fill in the theme's background, outline in its shape colour.
        EXPECT_PIXEL (image, 28, 461, theme.background());
        // Points on the outlines: y 458 is within the top edge of Load, which starts at 457, and y
        // 486 is the last row of Save, 457 + 30 - 1.
        EXPECT_PIXEL (image, 100, 458, theme.shapeColour());
        EXPECT_PIXEL (image, 300, 486, theme.shapeColour());

        if (themeName == "Row Theme")
        {
            // The selected row's text keeps the list text colour.
            const juce::Rectangle<int> selectedRow { 30, 30, 240, 24 };
            // The wide tolerance of 60 takes in the blended pixels at the edges of the letters;
            // the next check rules out the theme's red selected-text colour.
            EXPECT_GT (countPixels (image, selectedRow, [] (juce::Colour c) { return near (c, juce::Colour (0xff00ff00), 60); }), 3);
            EXPECT_EQ (countPixels (image, selectedRow, [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60; }), 0);
        }
    }
}

/** Whether two images hold the same pixels. */
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // The loops below read both images at the same coordinates, which needs equal sizes.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** Checks that every character of `text` beyond ASCII is drawn with a glyph of its own: the
    picture changes when that one character is swapped for one that no font has (U+10FFFF), which
    shows as the missing-glyph box. */
void expectEveryCharacterDrawn (const juce::String& text, const std::function<juce::Image (const juce::String&)>& paint)
{
    const auto drawn = paint (text);
    // At least one pixel must differ from the corner. If nothing were drawn, the comparisons below
    // would say nothing about glyphs.
    ASSERT_GT (countPixels (drawn, drawn.getBounds(), [&] (juce::Colour c) { return c != drawn.getPixelAt (0, 0); }), 0);

    // Positions count whole characters, not bytes, so an emoji is a single step. In "Lead"
    // followed by a blank and a guitar, only index 5 is tested; ASCII and blanks are skipped.
    for (int i = 0; i < text.length(); ++i)
        if (text[i] >= 0x80 && ! juce::CharacterFunctions::isWhitespace (text[i]))
        {
            const auto swapped = text.substring (0, i) + juce::String::charToString (0x10ffff) + text.substring (i + 1);
            // A character without a glyph already shows the missing-glyph box, so swapping it
            // would leave the picture unchanged, and that is the failure looked for.
            EXPECT_FALSE (sameImage (drawn, paint (swapped)))
                << text.toStdString() << ": character " << i << " (U+" << juce::String::toHexString ((int) text[i]) << ") shows the missing-glyph box";
        }
}

// Written as UTF-8 bytes and read with fromUTF8(), because juce::String's plain constructor
// expects ASCII and the result must not depend on the encoding of the source file.
const juce::String typedNames[] = {
    juce::String::fromUTF8 ("\xe5\xa4\x9c\xe3\x81\xae\xe6\xb5\xb7"), // Japanese: night sea
    juce::String::fromUTF8 ("\xe3\x83\x99\xe3\x83\xbc\xe3\x82\xb9 2"), // katakana: bass
    juce::String::fromUTF8 ("Lead \xf0\x9f\x8e\xb8"), // a guitar emoji
    juce::String::fromUTF8 ("\xf0\x9f\x98\x80 Keys") // a grinning face
};

TEST_F (PresetDialogTest, NamesInAnyScriptShowTheirOwnGlyphsInTheListsAndTheNameField)
{
    auto dialog = makeDialog();

    // Paints one unselected row into an image of its own, at the real row size of 240 x 24,
    // without showing the list.
    const auto paintRow = [&] (juce::ListBoxModel& model, int row) {
        juce::Image image (juce::Image::ARGB, 240, 24, true);
        juce::Graphics g (image);
        model.paintListBoxItem (row, g, 240, 24, false);
        return image;
    };
    // Replaces the list's content with a single made-up preset, so any name can be painted as row
    // 0 without a file behind it.
    const auto presetRow = [&] (const juce::String& name) {
        dialog->library.shownPresets = { PresetInfo { name, "User", {} } };
        return paintRow (dialog->presetListModel, 0);
    };
    const auto groupRow = [&] (const juce::String& name) {
        dialog->library.groups = { name };
        return paintRow (dialog->groupListModel, 0);
    };

    for (const auto& name : typedNames)
    {
        SCOPED_TRACE (name);
        expectEveryCharacterDrawn (name, presetRow);
        expectEveryCharacterDrawn (name, groupRow);
    }

    // The name prompt's field; the notices and questions, which may quote a name, share its font.
    showOnScreen (*dialog);
    // Real alert windows in place of the scripted prompts, since the text field to be checked
    // belongs to them.
    dialog->setPrompts (std::make_unique<AlertPrompts> (*dialog));
    auto* prompts = dynamic_cast<AlertPrompts*> (dialog->prompts.get());
    dialog->showSaveDialog ({});
    ASSERT_TRUE (prompts != nullptr && prompts->nameWindow != nullptr);
    auto* field = prompts->nameWindow->getTextEditor (AlertPrompts::nameFieldId);
    ASSERT_NE (field, nullptr);
    // A blinking caret could make two snapshots differ although the text looks the same, which
    // would hide a missing glyph.
    field->setCaretVisible (false);
    const auto fieldWith = [&] (const juce::String& name) {
        // `false` sends no change notification: only the picture matters here.
        field->setText (name, false);
        return field->createComponentSnapshot (field->getLocalBounds());
    };
    for (const auto& name : typedNames)
    {
        SCOPED_TRACE (name);
        expectEveryCharacterDrawn (name, fieldWith);
    }
    EXPECT_EQ (field->getFont().getTypefaceName(), userTextFont (14.0f).getTypefaceName());
    EXPECT_EQ (prompts->look.getAlertWindowMessageFont().getTypefaceName(), userTextFont (14.0f).getTypefaceName());

    // Names in Latin letters look as they always did: JUCE's default face at height 14.
    const auto& theme = rig->theme();
    // The expected row is painted by hand with JUCE's default font and compared pixel for pixel,
    // so a changed face, height or margin (5 on either side of 240) fails.
    for (const juce::String name : { "Ambient", "Warm Pad 2", "Kick & Snare" })
    {
        juce::Image expected (juce::Image::ARGB, 240, 24, true);
        juce::Graphics g (expected);
        g.fillAll (theme.listBoxNonSelectedBackground());
        g.setColour (theme.listBoxText());
        g.setFont (14.0f);
        g.drawText (name, 5, 0, 230, 24, juce::Justification::centredLeft, true);
        EXPECT_TRUE (sameImage (presetRow (name), expected)) << name;
    }
}

TEST_F (PresetDialogTest, OpensOnTheFirstGroupAndOnlyAClickSelectsAPreset)
{
    auto dialog = makeDialog();
    EXPECT_EQ (dialog->groupListModel.getNumRows(), 5);
    EXPECT_EQ (dialog->groupList.getSelectedRow(), 0);
    EXPECT_EQ (dialog->library.selectedGroup, "Ambient");
    EXPECT_EQ (dialog->presetListModel.getNumRows(), 4);
    // -1 stands for no chosen preset. The dialog must open that way, so that Load and Delete
    // cannot act on a preset nobody picked.
    EXPECT_EQ (dialog->library.selectedPreset, -1);

    // Moving the list's selection (as the keyboard does) is not choosing a preset.
    dialog->presetList.selectRow (1);
    EXPECT_EQ (dialog->library.selectedPreset, -1);

    clickPreset (*dialog, "Machine");
    EXPECT_EQ (dialog->library.selectedPreset, 1);

    // Changing the group has to drop the chosen preset: its index, 1 here, would otherwise point
    // at a different preset in the new list.
    dialog->selectGroup (1);
    EXPECT_EQ (dialog->groupList.getSelectedRow(), 1);
    EXPECT_EQ (dialog->library.selectedGroup, "Bass");
    EXPECT_EQ (dialog->library.selectedPreset, -1);
    EXPECT_EQ (dialog->presetListModel.getNumRows(), 5);

    // A change of the group list's selection selects too; rows outside the list are ignored.
    dialog->groupList.selectRow (3);
    EXPECT_EQ (dialog->library.selectedGroup, "Sequences");
    dialog->groupListModel.listBoxItemClicked (17, mouseAt (dialog->groupList, {}));
    EXPECT_EQ (dialog->library.selectedGroup, "Sequences");
}

TEST_F (PresetDialogTest, WithNothingSelectedLoadAndDeleteOnlyExplain)
{
    struct Case
    {
        const char* what;
        std::function<void (PresetLoaderDialog&)> act;
        const char* title;
        const char* text;
    };
    // The first two cases go through the buttons and the third calls the handler itself, after a
    // choice that a click on another group has made void.
    const std::vector<Case> cases {
        { "load", [] (PresetLoaderDialog& d) { d.loadButton.triggerClick(); }, "Load Preset", "Please select a preset to load." },
        { "delete", [] (PresetLoaderDialog& d) { d.deleteButton.triggerClick(); }, "Delete Preset", "Please select a preset to delete." },
        { "load after a group click",
          [] (PresetLoaderDialog& d) {
              clickPreset (d, "Machine");
              clickGroup (d, "Bass");
              d.onLoadButtonClicked();
          },
          "Load Preset", "Please select a preset to load." }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        script = {};
        auto& dialog = openInWindow();
        c.act (dialog);
        deliverPendingMessages(); // triggerClick arrives as a message

        ASSERT_EQ (script.notices.size(), 1u);
        EXPECT_EQ (script.notices[0].icon, Icon::information);
        EXPECT_EQ (script.notices[0].title, c.title);
        EXPECT_EQ (script.notices[0].text, c.text);
        EXPECT_TRUE (script.questions.empty());
        EXPECT_TRUE (restored.empty());
        // A missing selection is a slip the user can correct, so the dialog stays open, unlike
        // after a failed load.
        EXPECT_TRUE (windowOpen());
        closeAllModalWindows();
    }
}

TEST_F (PresetDialogTest, AFactoryPresetLoadsItsStateAndClosesTheDialog)
{
    // One click only selects, so Load has to follow; a double click does both. Either way the
    // state must be handed over exactly once.
    for (const int clicks : { 1, 2 })
    {
        SCOPED_TRACE (clicks == 1 ? "Load button" : "double click");
        restored.clear();
        auto& dialog = openInWindow();
        clickGroup (dialog, "Bass");
        clickPreset (dialog, "Shuffle", clicks);
        if (clicks == 1)
            dialog.onLoadButtonClicked();

        // The dialog may still be read here although it has closed, because its window is deleted
        // only by the messages delivered further down.
        juce::MemoryBlock expected;
        const auto& shown = dialog.library.shownPresets[(size_t) rowOf (dialog, "Shuffle")];
        // Encoded the way JUCE stores a processor's XML state, so the bytes handed over can be
        // compared directly.
        juce::AudioProcessor::copyXmlToBinary (*shown.factoryState, expected);

        ASSERT_EQ (restored.size(), 1u);
        EXPECT_EQ (restored[0], expected);
        EXPECT_NE (StateChunk::decode (restored[0].getData(), restored[0].getSize()), nullptr);
        EXPECT_TRUE (script.notices.empty());
        // No longer modal straight after loading, while the window itself goes only once messages
        // have been delivered.
        EXPECT_FALSE (windowOpen());
        deliverPendingMessages();
        EXPECT_EQ (window.getComponent(), nullptr);
    }
}

TEST_F (PresetDialogTest, AUserPresetThatIsNoStateIsReportedAndNeverHandedOver)
{
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random (20261217);
    juce::MemoryBlock noise (300);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) (random() & 0xff);

    juce::MemoryBlock truncated (currentState.getData(), currentState.getSize() / 2);
    // Laid out like JUCE's binary form of an XML state: the mark, the length 5, the text and a
    // closing zero. The frame is in order and only the text is no XML, so looking at the header
    // alone is not enough to refuse it.
    juce::MemoryOutputStream notXml;
    notXml.write ("VC2!", 4);
    notXml.writeInt (5);
    notXml.write ("hello", 5);
    notXml.writeByte (0);

    struct Case
    {
        const char* what;
        std::optional<juce::MemoryBlock> bytes; // nothing: the file goes after the scan
        juce::String notice;
    };
    const std::vector<Case> cases {
        { "random bytes", noise, "The preset file is damaged: it holds no valid state." },
        { "half a state", truncated, "The preset file is damaged: it holds no valid state." },
        { "a chunk of text that is no state", notXml.getMemoryBlock(), "The preset file is damaged: it holds no valid state." },
        { "an empty file", juce::MemoryBlock(), "The preset file is damaged: it holds no valid state." },
        { "a state with broken UTF-8 in a value", damagedchunk::damaged (currentState),
          "The preset file is damaged: it holds no valid state." },
        { "a file removed after the scan", std::nullopt, "Preset file does not exist." }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        script = {};
        restored.clear();
        // For the case without bytes a good state is written, so that the file is listed and can
        // be chosen before it is deleted below.
        write (userFile ("Suspect"), c.bytes.value_or (currentState));

        auto& dialog = openInWindow();
        clickGroup (dialog, "User");
        clickPreset (dialog, "Suspect");
        if (! c.bytes.has_value())
            ASSERT_TRUE (userFile ("Suspect").deleteFile());
        dialog.onLoadButtonClicked();

        // The central check: a file that fails to decode never reaches the function that sets the
        // state.
        EXPECT_TRUE (restored.empty());
        ASSERT_EQ (script.notices.size(), 1u);
        EXPECT_EQ (script.notices[0].icon, Icon::warning);
        EXPECT_EQ (script.notices[0].title, "Error");
        EXPECT_EQ (script.notices[0].text, c.notice);
        // A load that fails on the file closes the dialog after its notice; only a missing
        // selection keeps it open.
        EXPECT_FALSE (windowOpen());
        closeAllModalWindows();
    }

    // The same file holding a real state loads as it is.
    script = {};
    write (userFile ("Suspect"), currentState);
    auto& dialog = openInWindow();
    clickGroup (dialog, "User");
    clickPreset (dialog, "Suspect");
    dialog.onLoadButtonClicked();
    ASSERT_EQ (restored.size(), 1u);
    EXPECT_EQ (restored[0], currentState);
    EXPECT_TRUE (script.notices.empty());
}

TEST_F (PresetDialogTest, AnEntryThatIsNoRegularFileIsRefusedAtOnceWithANotice)
{
    // Each takes the place of a listed preset between the scan and Load, as a user's own tools
    // could. Opened or read as a file, the pipe would hold the message thread until a writer came
    // and the device would be read until memory ran out.
    struct Case
    {
        const char* what;
        // Follows the POSIX calls it wraps: 0 means the entry was made.
        std::function<int (const char* path)> make;
        juce::String notice;
    };
    const juce::String damaged = "The preset file is damaged: it holds no valid state.";
    // The third entry's link target is relative and names the link itself, so following it never
    // ends. The folder has its own notice because there is no file at that path, while the others
    // are reported as damaged.
    const std::vector<Case> cases {
        { "a named pipe", [] (const char* path) { return ::mkfifo (path, 0600); }, damaged },
        { "a link to a character device", [] (const char* path) { return ::symlink ("/dev/zero", path); }, damaged },
        { "a link that leads to itself", [] (const char* path) { return ::symlink ("Odd.vlpre", path); }, damaged },
        { "a folder named like a preset", [] (const char* path) { return ::mkdir (path, 0700); },
          "Preset file does not exist." }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        script = {};
        restored.clear();
        write (userFile ("Odd"), currentState);

        auto& dialog = openInWindow();
        clickGroup (dialog, "User");
        clickPreset (dialog, "Odd");
        // The swap must come after the click: the scan has to see a regular file, or there would
        // be no row to choose.
        ASSERT_TRUE (userFile ("Odd").deleteFile());
        ASSERT_EQ (c.make (userFile ("Odd").getFullPathName().toRawUTF8()), 0);
        {
            // The inner scope limits the guard to the one call that could block.
            const Deadline guard (c.what);
            dialog.onLoadButtonClicked();
        }

        EXPECT_TRUE (restored.empty());
        ASSERT_EQ (script.notices.size(), 1u);
        EXPECT_EQ (script.notices[0].icon, Icon::warning);
        EXPECT_EQ (script.notices[0].text, c.notice);
        EXPECT_FALSE (windowOpen());
        closeAllModalWindows();
        // std::remove() deletes the entry itself, be it pipe, link or empty folder, and does not
        // follow links, so the next case can write a regular file under the same name.
        ASSERT_EQ (std::remove (userFile ("Odd").getFullPathName().toRawUTF8()), 0);
    }

    // A link to a real preset is read through.
    script = {};
    // Outside the preset folder, so the state can be reached only through the link.
    const auto target = home.getChildFile ("elsewhere.vlpre");
    write (target, currentState);
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), userFile ("Linked").getFullPathName().toRawUTF8()), 0);
    auto& dialog = openInWindow();
    clickGroup (dialog, "User");
    clickPreset (dialog, "Linked");
    dialog.onLoadButtonClicked();
    ASSERT_EQ (restored.size(), 1u);
    EXPECT_EQ (restored[0], currentState);
    EXPECT_TRUE (script.notices.empty());
}

TEST_F (PresetDialogTest, SavingWritesTheStateIntoUserAndShowsIt)
{
    // One scripted answer: the prompt opens, gets this name and is done. Had the dialog asked
    // again, a second request would be recorded below.
    script.names = { juce::String ("My Patch") };
    auto& dialog = openInWindow();
    juce::Component::SafePointer<PresetLoaderDialog> safe (&dialog);
    dialog.saveButton.triggerClick();
    deliverPendingMessages();

    EXPECT_EQ (script.nameRequests, std::vector<juce::String> { juce::String() });
    EXPECT_TRUE (script.notices.empty());
    EXPECT_EQ (read (userFile ("My Patch")), currentState);
    // Through a temporary file that is renamed: nothing else is left behind.
    EXPECT_EQ (userFile ("My Patch").getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_FALSE (windowOpen());
}

TEST_F (PresetDialogTest, TheSaveListsShowUserWithTheNewPreset)
{
    auto dialog = makeDialog();
    // Called directly on a dialog without a window, so the lists can still be looked at after the
    // save, which would otherwise close the window.
    ASSERT_TRUE (dialog->savePreset ("Fresh", "User"));
    EXPECT_EQ (dialog->library.selectedGroup, "User");
    EXPECT_EQ (dialog->groupList.getSelectedRow(), dialog->library.indexOfGroup ("User"));
    EXPECT_EQ (rowOf (*dialog, "Fresh"), 0);
    // The saved preset is listed but not chosen, so Load still needs a click.
    EXPECT_EQ (dialog->library.selectedPreset, -1);

    struct Refusal
    {
        juce::String name, group, title, text;
    };
    const std::vector<Refusal> refusals {
        { "", "User", "Error", "Please enter a preset name." },
        { "Other", "Bass", "Save Preset", "Cannot save into a factory group." }
    };
    for (const auto& r : refusals)
    {
        script = {};
        EXPECT_FALSE (dialog->savePreset (r.name, r.group));
        ASSERT_EQ (script.notices.size(), 1u);
        EXPECT_EQ (script.notices[0].title, r.title);
        EXPECT_EQ (script.notices[0].text, r.text);
    }
    // The refusal comes before anything is created, so not even the group's folder appears.
    EXPECT_FALSE (presetFolder().getChildFile ("Bass").exists());
}

TEST_F (PresetDialogTest, AnEmptyNameClosesWithANoticeAndCancelKeepsTheDialog)
{
    const auto before = filesUnderHome();

    // A single answer without a value, which the scripted prompt passes on as Cancel. An empty
    // deque would leave the prompt waiting instead.
    script.names = { std::optional<juce::String>() };
    openInWindow().showSaveDialog ({});
    EXPECT_TRUE (script.notices.empty());
    EXPECT_TRUE (windowOpen());
    closeAllModalWindows();

    // The dialog closes once the notice has been read: the notice shows in front of it.
    script = {};
    script.holdNotices = true;
    // Confirmed with an empty text, which is an error, unlike the cancelled prompt above.
    script.names = { juce::String() };
    openInWindow().showSaveDialog ({});
    ASSERT_EQ (script.notices.size(), 1u);
    EXPECT_EQ (script.notices[0].title, "Error");
    EXPECT_EQ (script.notices[0].text, "Please enter a preset name.");
    EXPECT_TRUE (windowOpen());
    ASSERT_TRUE (script.pendingNotice != nullptr);
    // Stands for the user closing the notice; only this may close the dialog.
    script.pendingNotice();
    EXPECT_FALSE (windowOpen());

    EXPECT_EQ (filesUnderHome(), before);
}

TEST_F (PresetDialogTest, AnExistingNameAsksBeforeOverwriting)
{
    // Deliberately no valid state: only the file's bytes decide whether it was overwritten.
    juce::MemoryBlock old ("old bytes", 9);
    write (userFile ("Keep"), old);

    // "No": the prompt returns holding the name; the file stays.
    script.names = { juce::String ("Keep") };
    script.answers = { false };
    openInWindow().showSaveDialog ({});
    EXPECT_EQ (script.questions, std::vector<juce::String> { "Preset Exists: Preset 'Keep' already exists. Overwrite? [Yes/No]" });
    // The second prompt starts with the refused name. No further answer is scripted, so it stays
    // pending and is answered by hand below.
    EXPECT_EQ (script.nameRequests, (std::vector<juce::String> { "", "Keep" }));
    EXPECT_EQ (read (userFile ("Keep")), old);
    EXPECT_TRUE (windowOpen());

    // "Yes" to the same name typed again: overwritten, closed.
    script.answers = { true };
    ASSERT_TRUE (script.pendingName != nullptr);
    // Moved out before it is called, because the dialog may ask for a name again from inside the
    // call and pendingName would then be assigned while it runs.
    auto answer = std::move (script.pendingName);
    answer (true, "Keep");
    EXPECT_EQ (read (userFile ("Keep")), currentState);
    EXPECT_TRUE (script.notices.empty());
    EXPECT_FALSE (windowOpen());
}

TEST_F (PresetDialogTest, NamesThatAreNoPlainFileNameAreRefusedAndThePromptReturns)
{
    const juce::String tooLong = juce::String::repeatedString ("n", PresetLibrary::maxNameLength + 1);
    // Names that lead out of the folder, contain separators or control characters, are reserved on
    // Windows ("con", "LPT1"), end in a dot or blank, or are one character too long.
    const juce::StringArray refused { "../Escaped", "..", ".", "a/b", "a\\b", "~home", "tab\there", "line\nbreak",
                                      "con", "LPT1", "what?", "x:y", "ends with dot.", "ends with blank ", tooLong };
    const auto before = filesUnderHome();

    for (const auto& name : refused)
    {
        SCOPED_TRACE (name.toStdString());
        script = {};
        script.names = { name };
        auto& dialog = openInWindow();
        dialog.showSaveDialog ({});

        ASSERT_EQ (script.notices.size(), 1u);
        EXPECT_EQ (script.notices[0].icon, Icon::warning);
        EXPECT_EQ (script.notices[0].title, "Save Preset");
        // The text comes from the library's own check, so the wording is kept in one place. The
        // next line matters too: an empty text would mean that the name had been accepted.
        EXPECT_EQ (script.notices[0].text, PresetLibrary::checkPresetName (name));
        EXPECT_TRUE (script.notices[0].text.isNotEmpty());
        // The prompt is shown again with the refused name to correct it.
        EXPECT_EQ (script.nameRequests, (std::vector<juce::String> { "", name }));
        EXPECT_TRUE (script.questions.empty());
        EXPECT_TRUE (windowOpen());
        EXPECT_EQ (filesUnderHome(), before);
        closeAllModalWindows();
    }

    // The prompt returns only once the notice has been read.
    script = {};
    script.holdNotices = true;
    script.names = { juce::String ("x:y") };
    openInWindow().showSaveDialog ({});
    ASSERT_EQ (script.notices.size(), 1u);
    // While the notice is unread only the first, empty request exists; the second follows from
    // reading it.
    EXPECT_EQ (script.nameRequests, std::vector<juce::String> { "" });
    ASSERT_TRUE (script.pendingNotice != nullptr);
    script.pendingNotice();
    EXPECT_EQ (script.nameRequests, (std::vector<juce::String> { "", "x:y" }));
    closeAllModalWindows();

    // A corrected name in the returned prompt saves directly into "User".
    script = {};
    // The first name is refused, and the second answers the prompt that comes back.
    script.names = { juce::String ("../Escaped"), juce::String ("Escaped") };
    openInWindow().showSaveDialog ({});
    EXPECT_EQ (read (userFile ("Escaped")), currentState);
    // Where "../Escaped" would have landed, one folder above "User".
    EXPECT_FALSE (presetFolder().getChildFile ("Escaped.vlpre").exists());
    EXPECT_FALSE (windowOpen());
}

TEST_F (PresetDialogTest, AnEmptyStateSavesNothingAndKeepsAnExistingPreset)
{
    juce::MemoryBlock old ("old bytes", 9);
    write (userFile ("Kept"), old);
    // The dialog now gets no bytes at all, as when the state could not be produced.
    currentState.reset();

    // A new name and an existing one. The second also passes the overwrite question, answered yes,
    // and must still keep its old bytes.
    for (const juce::String name : { "New One", "Kept" })
    {
        SCOPED_TRACE (name);
        script = {};
        script.names = { name };
        script.answers = { true };
        openInWindow().showSaveDialog ({});

        ASSERT_EQ (script.notices.size(), 1u);
        EXPECT_EQ (script.notices[0].title, "Error");
        EXPECT_EQ (script.notices[0].text, "The current state could not be written; nothing was saved.");
        EXPECT_FALSE (windowOpen());
        closeAllModalWindows();
    }

    EXPECT_FALSE (userFile ("New One").exists());
    EXPECT_EQ (read (userFile ("Kept")), old);
    // Only "Kept" is left: no temporary file and no empty "New One".
    EXPECT_EQ (userFile ("Kept").getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (PresetDialogTest, DeleteRefusesFactoryPresetsAtOnceAndAsksBeforeRemovingUserPresets)
{
    write (userFile ("Doomed"), currentState);

    struct Case
    {
        const char* what;
        juce::String group, preset;
        bool confirm;
        bool asked;
        std::vector<juce::String> notices;
        bool fileRemains;
    };
    // A factory preset is refused before any question: a "Delete" answer there could not delete.
    const std::vector<Case> cases {
        { "factory", "Bass", "Shuffle", true, false, { "Factory presets cannot be deleted." }, true },
        { "user, cancelled", "User", "Doomed", false, true, {}, true },
        { "user, confirmed", "User", "Doomed", true, true, {}, false }
    };

    // The order of the cases matters because they share one file: the confirmed deletion has to
    // come last.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        script = {};
        // Scripted for the factory preset too, although nothing may ask for it there; a question
        // that did come would be answered at once and recorded.
        script.answers = { c.confirm };
        auto& dialog = openInWindow();
        clickGroup (dialog, c.group);
        clickPreset (dialog, c.preset);
        dialog.deleteButton.triggerClick();
        deliverPendingMessages();

        const auto question = "Delete Preset: Are you sure you want to delete preset '" + c.preset
                              + "'? [Delete/Cancel]";
        EXPECT_EQ (script.questions, c.asked ? std::vector<juce::String> { question } : std::vector<juce::String> {});
        std::vector<juce::String> notices;
        for (const auto& n : script.notices)
            notices.push_back (n.text);
        EXPECT_EQ (notices, c.notices);
        EXPECT_EQ (userFile ("Doomed").exists(), c.fileRemains);
        EXPECT_TRUE (windowOpen());
        // After a deletion the dialog stays open and goes back to its first group with nothing
        // chosen.
        if (c.confirm && ! c.fileRemains)
        {
            EXPECT_EQ (dialog.library.selectedGroup, "Ambient");
            EXPECT_EQ (dialog.groupList.getSelectedRow(), 0);
            EXPECT_EQ (dialog.library.selectedPreset, -1);
        }
        closeAllModalWindows();
    }
}

TEST_F (PresetDialogTest, TheRealPromptsAskForTheNameAndTheOverwrite)
{
    auto dialog = std::make_unique<PresetLoaderDialog> (
        rig->ctx, [this] (juce::MemoryBlock& b) { b = currentState; },
        [] (const void*, int) {});
    // A dialog that gets no prompts from outside starts with the real alert windows.
    auto* prompts = dynamic_cast<AlertPrompts*> (dialog->prompts.get());
    ASSERT_NE (prompts, nullptr);
    showOnScreen (*dialog);

    // Types into the open prompt and ends it with result 1, which stands for its confirming
    // button. The answer arrives as a message, so messages are delivered before the caller looks
    // at the outcome.
    const auto typeAndSave = [&] (const juce::String& name) {
        ASSERT_NE (prompts->nameWindow.get(), nullptr);
        auto* field = prompts->nameWindow->getTextEditor ("presetName");
        ASSERT_NE (field, nullptr);
        field->setText (name);
        prompts->nameWindow->exitModalState (1);
        deliverPendingMessages();
    };

    dialog->showSaveDialog ({});
    ASSERT_NE (prompts->nameWindow.get(), nullptr);
    EXPECT_EQ (prompts->nameWindow->getName(), "Save Preset");
    EXPECT_EQ (prompts->nameWindow->getNumButtons(), 2);
    EXPECT_TRUE (prompts->nameWindow->isCurrentlyModal());
    typeAndSave ("Typed");
    EXPECT_EQ (prompts->nameWindow.get(), nullptr);
    EXPECT_EQ (read (userFile ("Typed")), currentState);

    // Again with the same name: the question; "No" brings the prompt back with the name selected.
    currentState = juce::MemoryBlock (PresetLibrary::getInitPreset());
    dialog->showSaveDialog ({});
    typeAndSave ("Typed");
    ASSERT_NE (prompts->questionWindow.get(), nullptr);
    EXPECT_EQ (prompts->questionWindow->getName(), "Preset Exists");
    juce::Button* no = nullptr;
    // Found by its caption among the window's children, so the order of the buttons does not
    // matter.
    for (auto* child : prompts->questionWindow->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "No")
            no = button;
    ASSERT_NE (no, nullptr);
    no->triggerClick();
    deliverPendingMessages();
    ASSERT_NE (prompts->nameWindow.get(), nullptr);
    auto* field = prompts->nameWindow->getTextEditor ("presetName");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "Typed");
    // 0 to 5 is all of "Typed", so typing at once replaces the old name.
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, 5));

    typeAndSave ("Typed");
    ASSERT_NE (prompts->questionWindow.get(), nullptr);
    prompts->questionWindow->exitModalState (1);
    deliverPendingMessages();
    // The state was changed after the first save, so equality here proves that the file was really
    // overwritten.
    EXPECT_EQ (read (userFile ("Typed")), currentState);

    // A box closed by anything but its buttons (every modal box cancelled, as when the
    // application quits) ends its flow there: the refused name's prompt does not come back.
    dialog->showSaveDialog ({});
    typeAndSave ("a:b");
    ASSERT_NE (prompts->noticeWindow.get(), nullptr);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    deliverPendingMessages();
    EXPECT_EQ (prompts->noticeWindow.get(), nullptr);
    EXPECT_EQ (prompts->nameWindow.get(), nullptr);

    // Open prompts go with the dialog, and their late answers reach nobody.
    dialog->showSaveDialog ({});
    juce::Component::SafePointer<juce::Component> prompt (prompts->nameWindow.get());
    // Destroys the dialog while its prompt is still open. The prompt must go at once, and
    // delivering messages afterwards must not call into the deleted dialog.
    dialog.reset();
    EXPECT_EQ (prompt.getComponent(), nullptr);
    deliverPendingMessages();
}

TEST_F (PresetDialogTest, TheDialogLetsGoOfTheProcessorWhenItGoes)
{
    // Belongs to the rig, so it may be used only up to the reset below.
    auto& registry = rig->fixture.processor.partManager;

    // In its window: the window closes at once.
    openInWindow (std::make_unique<PresetLoaderDialog> (rig->ctx, registry.getState, registry.setState));
    ASSERT_TRUE (windowOpen());

    // Outside a window: the dialog stays, but holds nothing of the processor any more.
    auto loose = std::make_unique<PresetLoaderDialog> (rig->ctx, registry.getState, registry.setState);

    // The processor goes while both dialogs are open. The check right after it delivers no
    // messages, so the window has to be deleted during this call. TearDown may reset the empty
    // pointer again.
    rig.reset();
    EXPECT_EQ (window.getComponent(), nullptr);
    // Both functions could reach the deleted processor, so they must be empty, just as the
    // context's pointers below must be null.
    EXPECT_FALSE (loose->getState);
    EXPECT_FALSE (loose->setState);
    EXPECT_EQ (loose->context.partManager, nullptr);
    EXPECT_EQ (loose->context.matrix, nullptr);

    loose->setPrompts (std::make_unique<ScriptedPrompts> (script));
    (void) paintToImage (*loose);
    // Groups and presets come from the dialog's own library, so browsing still works; Load then
    // has nobody to hand the state to and ends without a notice.
    clickGroup (*loose, "Bass");
    clickPreset (*loose, "Shuffle");
    loose->onLoadButtonClicked();
    EXPECT_TRUE (script.notices.empty());
    loose.reset();
}

TEST_F (PresetDialogTest, AnAnswerArrivingAfterTheDialogWentDoesNothing)
{
    write (userFile ("Doomed"), currentState);

    auto dialog = makeDialog();
    clickGroup (*dialog, "User");
    clickPreset (*dialog, "Doomed");
    // No answers are scripted, so the question and the name prompt both stay pending and can be
    // answered after the dialog is gone.
    dialog->onDeleteButtonClicked();
    dialog->showSaveDialog ({});
    ASSERT_TRUE (script.pendingAnswer != nullptr);
    ASSERT_TRUE (script.pendingName != nullptr);

    dialog.reset();
    // The script outlives the dialog and still holds its callbacks. They have to notice that the
    // dialog is gone: the file stays, nothing is saved and no notice appears.
    script.pendingAnswer (true);
    script.pendingName (true, "Late");

    EXPECT_TRUE (userFile ("Doomed").exists());
    EXPECT_FALSE (userFile ("Late").exists());
    EXPECT_TRUE (script.notices.empty());
}
} // namespace

TEST_F (PresetDialogTest, WhatCouldNotBeListedIsSaidOnceTheDialogIsUp)
{
    // A folder whose name is not UTF-8 cannot be listed: the dialog says so, once, after it opens.
    const auto root = presetFolder();
    ASSERT_TRUE (root.getChildFile ("Tunes").createDirectory().wasOk());
    // Made with the raw system call because juce::String holds Unicode text, and the single byte
    // 0xe9 is not valid UTF-8.
    ASSERT_EQ (::mkdir ((root.getFullPathName().toStdString() + "/Caf\xe9").c_str(), 0755), 0);

    auto& dialog = openInWindow();
    EXPECT_TRUE (script.notices.empty());
    // The notice waits for a message, so that it appears in front of a dialog that is already on
    // screen.
    deliverPendingMessages();

    ASSERT_EQ (script.notices.size(), 1u);
    EXPECT_EQ (script.notices[0].icon, Icon::warning);
    EXPECT_EQ (script.notices[0].title, "Presets");
    // The byte that cannot be decoded is shown as U+FFFD, the replacement character.
    EXPECT_TRUE (script.notices[0].text.contains (root.getFullPathName() + "/Caf" + juce::String::charToString (0xfffd)))
        << script.notices[0].text;
    // One unreadable name must not hide its neighbours.
    EXPECT_TRUE (dialog.library.groups.contains ("Tunes"));

    // A save scans again without saying it a second time.
    script.names.push_back (juce::String ("Mine"));
    dialog.saveButton.triggerClick();
    deliverPendingMessages();
    // Still the single notice from opening, although the folder that cannot be listed is still
    // there for the second scan.
    EXPECT_EQ (script.notices.size(), 1u);
}
