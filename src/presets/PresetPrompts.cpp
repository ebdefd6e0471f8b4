#include "presets/PresetPrompts.h"

namespace
{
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

AlertPrompts::~AlertPrompts()
{
    // The callbacks check the token: a window dismissed by its own destruction answers nobody.
    *self = nullptr;
    questionWindow.reset();
    nameWindow.reset();
}

void AlertPrompts::notice (Icon icon, const juce::String& title, const juce::String& text)
{
    juce::AlertWindow::showMessageBoxAsync (toJuce (icon), title, text);
}

void AlertPrompts::question (const juce::String& title, const juce::String& text, const juce::String& yesText,
                             const juce::String& noText, std::function<void (bool)> answer)
{
    questionWindow = std::make_unique<juce::AlertWindow> (title, text, juce::MessageBoxIconType::QuestionIcon);
    questionWindow->addButton (yesText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    questionWindow->addButton (noText, 0, juce::KeyPress (juce::KeyPress::escapeKey));

    std::weak_ptr<AlertPrompts*> token = self;
    questionWindow->enterModalState (true, juce::ModalCallbackFunction::create ([token, answer] (int result) {
                                         const auto owner = token.lock();
                                         if (owner == nullptr || *owner == nullptr)
                                             return;
                                         // The window goes before the answer runs: the answer may ask again.
                                         (*owner)->questionWindow.reset();
                                         if (answer)
                                             answer (result == 1);
                                     }),
                                     false);
}

void AlertPrompts::askName (const juce::String& initialName, std::function<void (bool, juce::String)> done)
{
    nameWindow = std::make_unique<juce::AlertWindow> ("Save Preset", "Enter preset name:", juce::MessageBoxIconType::NoIcon);
    nameWindow->setWantsKeyboardFocus (true);
    nameWindow->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    nameWindow->addTextEditor (nameFieldId, initialName, "Preset Name:");

    if (auto* field = nameWindow->getTextEditor (nameFieldId))
    {
        field->setWantsKeyboardFocus (true);
        field->setExplicitFocusOrder (1);
        if (initialName.isNotEmpty())
            field->selectAll();
    }

    nameWindow->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    nameWindow->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    std::weak_ptr<AlertPrompts*> token = self;
    nameWindow->enterModalState (true, juce::ModalCallbackFunction::create ([token, done] (int result) {
                                     const auto owner = token.lock();
                                     if (owner == nullptr || *owner == nullptr)
                                         return;
                                     auto window = std::move ((*owner)->nameWindow);
                                     juce::String name;
                                     if (window != nullptr)
                                         if (auto* field = window->getTextEditor (nameFieldId))
                                             name = field->getText();
                                     window.reset();
                                     if (done)
                                         done (result == 1, name);
                                 }),
                                 false);
}
