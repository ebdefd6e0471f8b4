#pragma once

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

    /** Shows a message without waiting for it to be read. */
    virtual void notice (Icon icon, const juce::String& title, const juce::String& text) = 0;

    /** Asks a question with two buttons; `answer` receives true for the first one. Never called
        once this object is destroyed. */
    virtual void question (const juce::String& title, const juce::String& text, const juce::String& yesText,
                           const juce::String& noText, std::function<void (bool)> answer) = 0;

    /** Asks for a preset name, starting with `initialName` (selected when not empty); `done`
        receives whether "Save" was chosen and the text typed. Never called once this object is
        destroyed. */
    virtual void askName (const juce::String& initialName, std::function<void (bool, juce::String)> done) = 0;
};

/** The prompts as JUCE alert windows: notices float on their own; the question and the name
    prompt are windows owned here, so they close with the dialog. */
class AlertPrompts : public PresetPrompts
{
public:
    ~AlertPrompts() override;

    void notice (Icon icon, const juce::String& title, const juce::String& text) override;
    void question (const juce::String& title, const juce::String& text, const juce::String& yesText,
                   const juce::String& noText, std::function<void (bool)> answer) override;
    void askName (const juce::String& initialName, std::function<void (bool, juce::String)> done) override;

    /** Name of the prompt's text field; the prompt reads it back by this name. */
    static inline const juce::String nameFieldId { "presetName" };

    /** The open question and name prompt, if any: reachable so that a test can answer them. */
    std::unique_ptr<juce::AlertWindow> questionWindow;
    std::unique_ptr<juce::AlertWindow> nameWindow;

private:
    /** A token the modal callbacks check, so an answer arriving after this object is gone is
        dropped. */
    std::shared_ptr<AlertPrompts*> self = std::make_shared<AlertPrompts*> (this);
};
