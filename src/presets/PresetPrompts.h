#pragma once

#include "controls/NoticeLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The message boxes of the preset dialog: notices, yes/no questions and the name prompt.

    Every answer comes back through a callback: nothing here runs a nested modal loop, so a host
    that deletes the plug-in while a box is open never returns into a dialog that is gone. The
    dialog holds one of these and destroys it with itself, which closes the boxes it still shows.
    Message thread only.
*/
class PresetPrompts
{
public:
    enum class Icon
    {
        none,
        information,
        warning,
        question
    };

    virtual ~PresetPrompts() = default;

    /** Shows a message; `read` (when set) runs once the user has closed it. Never called once
        this object is destroyed. */
    virtual void notice (Icon icon, const juce::String& title, const juce::String& text,
                         std::function<void()> read = {}) = 0;

    /** Asks a question with two buttons; `answer` receives true for the first one. Never called
        once this object is destroyed. */
    virtual void question (const juce::String& title, const juce::String& text, const juce::String& yesText,
                           const juce::String& noText, std::function<void (bool)> answer) = 0;

    /** Asks for a preset name, starting with `initialName` (selected when not empty); `done`
        receives whether "Save" was chosen and the text typed. Never called once this object is
        destroyed. */
    virtual void askName (const juce::String& initialName, std::function<void (bool, juce::String)> done) = 0;
};

/** The prompts as JUCE alert windows shown inside the component they belong to (the preset
    dialog), centred on it and modal.

    Inside, rather than windows of their own, because the desktop decides where a new window goes:
    a window manager that keeps a new window from taking the focus away from the one in use puts it
    behind that window, and a prompt opened there holds the keyboard unseen. A box inside the
    dialog's window is in front of it wherever that window is, and takes the keys as soon as the
    window has them. The boxes are owned here, so they close with the dialog.
*/
class AlertPrompts : public PresetPrompts
{
public:
    /** The boxes open inside `owner`, which must outlive this object. */
    explicit AlertPrompts (juce::Component& owner);
    ~AlertPrompts() override;

    void notice (Icon icon, const juce::String& title, const juce::String& text, std::function<void()> read) override;
    void question (const juce::String& title, const juce::String& text, const juce::String& yesText,
                   const juce::String& noText, std::function<void (bool)> answer) override;
    void askName (const juce::String& initialName, std::function<void (bool, juce::String)> done) override;

    /** Name of the prompt's text field; the prompt reads it back by this name. */
    static inline const juce::String nameFieldId { "presetName" };

    /** The boxes' look: the look of every box, with the message and the name field in the font
        for typed text, since both can hold a name in any script. */
    NoticeLook look;

    /** The open notice, question and name prompt, if any: reachable so that a test can answer
        them. */
    std::unique_ptr<juce::AlertWindow> noticeWindow;
    std::unique_ptr<juce::AlertWindow> questionWindow;
    std::unique_ptr<juce::AlertWindow> nameWindow;

private:
    /** A box with a title, a message under it, an icon and, when not empty, a wrapped text block. */
    std::unique_ptr<juce::AlertWindow> makeWindow (const juce::String& title, const juce::String& message, Icon icon,
                                                   const juce::String& body);
    /** Puts the box held in `slot` inside the owner, centred, and makes it modal; once a button
        closes it, the box is deleted and `finished` receives the button's result and the text of
        the box's name field (empty without one). */
    void open (std::unique_ptr<juce::AlertWindow> AlertPrompts::*slot, std::function<void (int, juce::String)> finished);

    juce::Component& owner;

    /** A token the modal callbacks check, so an answer arriving after this object is gone is
        dropped. */
    std::shared_ptr<AlertPrompts*> self = std::make_shared<AlertPrompts*> (this);
};
