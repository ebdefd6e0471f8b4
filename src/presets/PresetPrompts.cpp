#include "presets/PresetPrompts.h"

#include "controls/UserTextFont.h"

#include <cmath>
#include <vector>

namespace
{
// What a box returns when something other than one of its buttons closes it (all modal
// components cancelled, as when the application quits): the flow it belongs to goes no further.
constexpr int dismissed = 0;

juce::MessageBoxIconType toJuce (PresetPrompts::Icon icon)
{
    switch (icon)
    {
        case PresetPrompts::Icon::information: return juce::MessageBoxIconType::InfoIcon;
        case PresetPrompts::Icon::warning: return juce::MessageBoxIconType::WarningIcon;
        case PresetPrompts::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
        case PresetPrompts::Icon::none: break;
    }
    return juce::MessageBoxIconType::NoIcon;
}
}

juce::Font AlertPrompts::Look::getAlertWindowMessageFont()
{
    return userTextFont (juce::LookAndFeel_V4::getAlertWindowMessageFont().getHeight());
}

void AlertPrompts::Look::drawAlertBox (juce::Graphics& g, juce::AlertWindow& box, const juce::Rectangle<int>& textArea,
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

    // A box never leaves its parent: a text too long for it scrolls within its block.
    const auto limit = getParentComponent() != nullptr ? getParentHeight() - 20 : 100000;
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

AlertPrompts::AlertPrompts (juce::Component& ownerToUse) : owner (ownerToUse) {}

AlertPrompts::~AlertPrompts()
{
    // The callbacks check the token: a box dismissed by its own destruction answers nobody.
    *self = nullptr;
    nameWindow.reset();
    questionWindow.reset();
    noticeWindow.reset();
}

std::unique_ptr<juce::AlertWindow> AlertPrompts::makeWindow (const juce::String& title, const juce::String& message,
                                                             Icon icon, const juce::String& body)
{
    auto window = std::make_unique<PromptBox> (title, message, toJuce (icon), &owner);
    // Set before anything is added: a field or a text block takes its font from the look then.
    window->setLookAndFeel (&look);

    // A box takes at most 0.7 of its parent's width, icon and margins included, while JUCE lays
    // the message out as if it had all of that width to itself: inside the dialog a long message
    // would run past the box's edge. A text block wraps within the box.
    if (body.isNotEmpty())
        window->addTextBlock (body);

    return window;
}

void AlertPrompts::open (std::unique_ptr<juce::AlertWindow> AlertPrompts::*slot,
                         std::function<void (int, juce::String)> finished)
{
    auto& window = *(this->*slot);

    // A child of the owner rather than a window on the desktop; laid out again within the owner
    // and centred on it.
    owner.addChildComponent (window);
    window.sendLookAndFeelChange();
    window.setCentrePosition (owner.getLocalBounds().getCentre());

    std::weak_ptr<AlertPrompts*> token = self;
    window.enterModalState (true, juce::ModalCallbackFunction::create ([token, slot, finished] (int result) {
                                const auto alive = token.lock();
                                if (alive == nullptr || *alive == nullptr)
                                    return;
                                auto closed = std::move ((*alive)->*slot);
                                if (closed == nullptr)
                                    return;
                                juce::String typed;
                                if (auto* field = closed->getTextEditor (nameFieldId))
                                    typed = field->getText();
                                // The box goes before the answer runs: the answer may open the
                                // next one, or close the dialog and this object with it.
                                closed.reset();
                                if (finished)
                                    finished (result, typed);
                            }),
                            false);
}

void AlertPrompts::notice (Icon icon, const juce::String& title, const juce::String& text, std::function<void()> read)
{
    noticeWindow = makeWindow (title, {}, icon, text);
    noticeWindow->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    open (&AlertPrompts::noticeWindow, [read] (int result, juce::String) {
        if (result != dismissed && read)
            read();
    });
}

void AlertPrompts::question (const juce::String& title, const juce::String& text, const juce::String& yesText,
                             const juce::String& noText, std::function<void (bool)> answer)
{
    questionWindow = makeWindow (title, {}, Icon::question, text);
    questionWindow->addButton (yesText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    questionWindow->addButton (noText, 2, juce::KeyPress (juce::KeyPress::escapeKey));
    open (&AlertPrompts::questionWindow, [answer] (int result, juce::String) {
        if (result != dismissed && answer)
            answer (result == 1);
    });
}

void AlertPrompts::askName (const juce::String& initialName, std::function<void (bool, juce::String)> done)
{
    nameWindow = makeWindow ("Save Preset", "Enter preset name:", Icon::none, {});
    nameWindow->setWantsKeyboardFocus (true);
    nameWindow->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    nameWindow->addTextEditor (nameFieldId, initialName, "Preset Name:");

    auto* field = nameWindow->getTextEditor (nameFieldId);
    if (field != nullptr)
    {
        field->setWantsKeyboardFocus (true);
        field->setExplicitFocusOrder (1);
    }

    nameWindow->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    nameWindow->addButton ("Cancel", dismissed, juce::KeyPress (juce::KeyPress::escapeKey));

    open (&AlertPrompts::nameWindow, [done] (int result, juce::String name) {
        if (done)
            done (result == 1, name);
    });

    // The keys go straight into the field, the name in it selected.
    if (field != nullptr)
    {
        field->grabKeyboardFocus();
        if (initialName.isNotEmpty())
            field->selectAll();
    }
}
