#include "presets/PresetPrompts.h"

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
