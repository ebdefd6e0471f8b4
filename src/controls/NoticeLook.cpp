#include "controls/NoticeLook.h"

#include "controls/UserTextFont.h"

#include <cmath>
#include <vector>

//==============================================================================
PromptBox::PromptBox (const juce::String& title, const juce::String& messageText, juce::MessageBoxIconType icon,
                      juce::Component* associated)
    : juce::AlertWindow (title, messageText, icon, associated), message (messageText)
{
}

juce::TextLayout PromptBox::headingLayout (int width)
{
    auto& look = getLookAndFeel();
    juce::AttributedString heading;
    heading.append (getName(), look.getAlertWindowTitleFont());
    if (message.isNotEmpty())
        heading.append ("\n\n" + message, look.getAlertWindowMessageFont());
    heading.setColour (findColour (juce::AlertWindow::textColourId));
    heading.setJustification (juce::Justification::topLeft);

    juce::TextLayout layout;
    layout.createLayout (heading, (float) juce::jmax (1, width));
    return layout;
}

void PromptBox::lookAndFeelChanged()
{
    juce::AlertWindow::lookAndFeelChanged();
    arrange();
}

void PromptBox::arrange()
{
    iconArea = {};
    headingArea = {};
    if (getAlertType() == juce::MessageBoxIconType::NoIcon)
        return;

    const auto width = getWidth();
    const auto textLeft = margin + iconSize + gap;
    const auto textWidth = juce::jmax (1, width - textLeft - margin);

    iconArea = { margin, margin, iconSize, iconSize };
    headingArea = { textLeft, margin, textWidth, (int) std::ceil (headingLayout (textWidth).getHeight()) };

    // The text blocks (read-only editors) go under the title, as wide as the column beside the
    // icon and as high as their text wrapped to that width.
    std::vector<juce::TextEditor*> blocks;
    std::vector<juce::TextButton*> boxButtons;
    for (auto* child : getChildren())
    {
        if (auto* block = dynamic_cast<juce::TextEditor*> (child); block != nullptr && block->isReadOnly())
            blocks.push_back (block);
        else if (auto* button = dynamic_cast<juce::TextButton*> (child))
            boxButtons.push_back (button);
    }

    auto y = headingArea.getBottom();
    std::vector<int> heights;
    for (auto* block : blocks)
    {
        block->setBounds (textLeft, 0, textWidth, 10000);
        heights.push_back (block->getTextHeight() + 4);
    }

    int buttonsWidth = 0, buttonHeight = 0;
    for (auto* button : boxButtons)
    {
        buttonsWidth += button->getWidth() + (buttonsWidth > 0 ? 16 : 0);
        buttonHeight = juce::jmax (buttonHeight, button->getHeight());
    }

    const auto textHeight = [&] {
        int sum = 0;
        for (auto h : heights)
            sum += 8 + h;
        return sum;
    };
    const auto boxHeight = [&] {
        return juce::jmax (iconArea.getBottom(), y + textHeight()) + 16 + buttonHeight + margin;
    };

    // The parent is the component the box opens in, or the screen's work area for a box on the
    // desktop.
    const auto limit = getParentHeight() - 20;
    if (boxHeight() > limit && ! heights.empty())
        heights.back() = juce::jmax (40, heights.back() - (boxHeight() - limit));

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        y += 8;
        blocks[i]->setBounds (textLeft, y, textWidth, heights[i]);
        y += heights[i];
    }

    const auto height = juce::jmax (iconArea.getBottom(), y) + 16 + buttonHeight + margin;
    setBounds (getBounds().withSizeKeepingCentre (width, height));

    auto x = (width - buttonsWidth) / 2;
    for (auto* button : boxButtons)
    {
        button->setTopLeftPosition (x, height - margin - buttonHeight);
        x += button->getWidth() + 16;
    }
}

//==============================================================================
juce::AlertWindow* NoticeLook::createAlertWindow (const juce::String& title, const juce::String& message,
                                                  const juce::String& button1, const juce::String& button2,
                                                  const juce::String& button3, juce::MessageBoxIconType iconType,
                                                  int numButtons, juce::Component* associatedComponent)
{
    if (iconType == juce::MessageBoxIconType::NoIcon)
        return juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                        numButtons, associatedComponent);

    // The message goes into a text block as in the preset dialog's notices: JUCE lays a message
    // out for a width the icon then takes part of, and a block wraps within the box, whose text
    // (a path, say) can be selected and copied.
    auto* box = new PromptBox (title, {}, iconType, associatedComponent);
    box->setLookAndFeel (this);
    if (message.isNotEmpty())
        box->addTextBlock (message);

    // The buttons, their results and their keys as JUCE's own look gives them, so that every
    // caller's reading of the result stays right.
    using juce::KeyPress;
    if (numButtons == 1)
    {
        box->addButton (button1, 0, KeyPress (KeyPress::escapeKey), KeyPress (KeyPress::returnKey));
    }
    else
    {
        const KeyPress button1ShortCut ((int) juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
        KeyPress button2ShortCut ((int) juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);
        if (button1ShortCut == button2ShortCut)
            button2ShortCut = KeyPress();

        if (numButtons == 2)
        {
            box->addButton (button1, 1, KeyPress (KeyPress::returnKey), button1ShortCut);
            box->addButton (button2, 0, KeyPress (KeyPress::escapeKey), button2ShortCut);
        }
        else if (numButtons == 3)
        {
            box->addButton (button1, 1, button1ShortCut);
            box->addButton (button2, 2, button2ShortCut);
            box->addButton (button3, 0, KeyPress (KeyPress::escapeKey));
        }
    }

    // Every button added laid the box out JUCE's way again.
    box->sendLookAndFeelChange();
    return box;
}

void NoticeLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& box, const juce::Rectangle<int>& textArea,
                               juce::TextLayout& layout)
{
    auto* prompt = dynamic_cast<PromptBox*> (&box);
    if (prompt == nullptr || prompt->iconArea.isEmpty())
    {
        juce::LookAndFeel_V4::drawAlertBox (g, box, textArea, layout);
        return;
    }

    constexpr float cornerSize = 4.0f;
    g.setColour (box.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (box.getLocalBounds().toFloat(), cornerSize, 2.0f);
    g.setColour (box.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (box.getLocalBounds().reduced (1).toFloat(), cornerSize);

    // The sign is cut out of its shape, so it shows in the box's own colour.
    const auto area = prompt->iconArea.toFloat();
    juce::Path icon;
    juce::juce_wchar sign = '?';
    juce::Colour colour { 0xff3a9fd6 };
    switch (box.getAlertType())
    {
        case juce::MessageBoxIconType::WarningIcon:
            sign = '!';
            colour = juce::Colour (0xffe8a317);
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                              area.getBottom());
            icon = icon.createPathWithRoundedCorners (4.0f);
            break;
        case juce::MessageBoxIconType::InfoIcon:
            sign = 'i';
            icon.addEllipse (area);
            break;
        case juce::MessageBoxIconType::QuestionIcon:
        case juce::MessageBoxIconType::NoIcon:
            colour = juce::Colour (0xff2fb39a);
            icon.addEllipse (area);
            break;
    }

    juce::GlyphArrangement glyphs;
    const auto signArea = box.getAlertType() == juce::MessageBoxIconType::WarningIcon
                              ? area.withTrimmedTop (area.getHeight() * 0.3f).withTrimmedBottom (area.getHeight() * 0.05f)
                              : area.reduced (area.getWidth() * 0.15f);
    glyphs.addFittedText (juce::Font (signArea.getHeight() * 0.9f, juce::Font::bold), juce::String::charToString (sign),
                          signArea.getX(), signArea.getY(), signArea.getWidth(), signArea.getHeight(),
                          juce::Justification::centred, 1);
    glyphs.createPath (icon);
    icon.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (icon);

    prompt->headingLayout (prompt->headingArea.getWidth()).draw (g, prompt->headingArea.toFloat());
}

juce::Font NoticeLook::getAlertWindowMessageFont()
{
    return userTextFont (juce::LookAndFeel_V4::getAlertWindowMessageFont().getHeight());
}

juce::Font NoticeLook::getComboBoxFont (juce::ComboBox& box)
{
    return userTextFont (juce::LookAndFeel_V4::getComboBoxFont (box).getHeight());
}

juce::Font NoticeLook::getPopupMenuFont()
{
    return userTextFont (juce::LookAndFeel_V4::getPopupMenuFont().getHeight());
}

void NoticeLook::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                     const juce::String& filename, juce::Image* icon,
                                     const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                     bool isDirectory, bool isItemSelected, int, juce::DirectoryContentsDisplayComponent& list)
{
    // JUCE's row, but for the font of the name.
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    const auto colourOf = [&] (int id) {
        return listComponent != nullptr ? listComponent->findColour (id) : findColour (id);
    };

    if (isItemSelected)
        g.fillAll (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));

    constexpr int x = 32;
    g.setColour (juce::Colours::black);

    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, 2, 2, x - 4, height - 4,
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    else if (auto* drawable = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        drawable->drawWithin (g, juce::Rectangle<float> (2.0f, 2.0f, x - 4.0f, (float) height - 4.0f),
                              juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    g.setColour (colourOf (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                          : juce::DirectoryContentsDisplayComponent::textColourId));
    g.setFont (userTextFont ((float) height * 0.7f));

    if (width > 450 && ! isDirectory)
    {
        const auto sizeX = juce::roundToInt ((float) width * 0.7f);
        const auto dateX = juce::roundToInt ((float) width * 0.8f);

        g.drawFittedText (filename, x, 0, sizeX - x, height, juce::Justification::centredLeft, 1);

        g.setFont ((float) height * 0.5f);
        g.setColour (juce::Colours::darkgrey);
        g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
        g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
    }
    else
    {
        g.drawFittedText (filename, x, 0, width - x, height, juce::Justification::centredLeft, 1);
    }
}

void NoticeLook::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                             juce::DirectoryContentsDisplayComponent* fileList,
                                             juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                             juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    juce::LookAndFeel_V4::layoutFileBrowserComponent (browser, fileList, preview, currentPathBox, filenameBox,
                                                      goUpButton);

    // The one place the look is handed the file-name field: a text editor asks its look for no
    // font, and the browser lays itself out before it fills the field in.
    if (filenameBox != nullptr)
    {
        const auto font = userTextFont (filenameBox->getFont().getHeight());
        if (filenameBox->getFont().getTypefaceName() != font.getTypefaceName())
        {
            filenameBox->setFont (font);
            filenameBox->applyFontToAllText (font);
        }
    }
}
