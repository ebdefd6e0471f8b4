#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A JUCE alert window whose icon stands in a column of its own at the left, with the title and
    the message text beside it, all of it inside the box and laid out for the width the box
    really has. A box without an icon keeps JUCE's own layout.

    JUCE's layout reserves no room for the icon beside a text block, and its look draws the icon
    half outside the box's top left corner, under the text: both are replaced here. Its look
    (NoticeLook) draws the icon and the title where the box has put them. The layout is made anew
    whenever the box's look changes (sendLookAndFeelChange), and never leaves the box's parent,
    or the screen for a box on the desktop: a text too long for it scrolls within its block.
*/
class PromptBox : public juce::AlertWindow
{
public:
    PromptBox (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon,
               juce::Component* associated);

    /** Where the icon and the title (with the message, if any) lie; empty without an icon. */
    juce::Rectangle<int> iconArea, headingArea;

    /** The title and the message, in the look's fonts, laid out for `width`. */
    juce::TextLayout headingLayout (int width);

    static constexpr int margin = 16;
    static constexpr int iconSize = 48;
    static constexpr int gap = 14;

protected:
    void lookAndFeelChanged() override;

private:
    /** Places the icon, the title, the text blocks and the buttons, and sizes the box to them,
        keeping the width JUCE chose and the centre. */
    void arrange();

    juce::String message;
};

/** The look of every message box the program shows, and of JUCE's file chooser: JUCE's own look
    but for two things.

    A box with an icon is a PromptBox, its message in a text block that wraps within the box:
    the boxes JUCE makes itself (AlertWindow::showMessageBoxAsync and its kin, the chooser's
    question before it overwrites a file) come out of createAlertWindow as one, laid out like the
    preset dialog's notices.

    Text that can hold a name someone typed or a file system holds (a box's message and fields,
    the chooser's file list, its folder and file name, combo boxes and menus) is drawn in
    userTextFont, which takes the characters JUCE's default face lacks (Japanese, emoji) from the
    installed fonts instead of drawing empty boxes. Text in the default face's range looks as it
    does in JUCE's own look.

    The standalone application makes it the default look, which reaches JUCE's own windows; the
    preset dialog's prompts set it on their boxes. Message thread only.
*/
class NoticeLook : public juce::LookAndFeel_V4
{
public:
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    /** A PromptBox with an icon: the frame, the icon in its column and the title beside it; any
        other box as JUCE draws it. */
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& box, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& layout) override;

    juce::Font getAlertWindowMessageFont() override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getPopupMenuFont() override;

    void drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent& list) override;

    void layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                     juce::DirectoryContentsDisplayComponent* fileList,
                                     juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
};
