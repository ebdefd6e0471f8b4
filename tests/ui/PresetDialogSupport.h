#pragma once

#include "../XErrors.h"

#include "ControlRig.h"
#include "PresetTestSupport.h"
#include "presets/PresetLoaderDialog.h"

#include <deque>
#include <dlfcn.h>
#include <optional>
#include <vector>

/** What the dialog showed and asked, shared between a test and the prompts the dialog owns, so
    it survives the dialog. */
struct PromptScript
{
    struct Notice
    {
        PresetPrompts::Icon icon;
        juce::String title;
        juce::String text;
    };

    std::vector<Notice> notices;
    std::vector<juce::String> questions; // title: text
    std::vector<juce::String> nameRequests; // the name each prompt started with

    /** Answers given in turn; when none is left the call stays pending. */
    std::deque<bool> answers;
    std::deque<std::optional<juce::String>> names; // nullopt: Cancel

    /** Notices are read (closed) at once unless held; a held notice waits in pendingNotice. */
    bool holdNotices = false;
    std::function<void()> pendingNotice;

    std::function<void (bool)> pendingAnswer;
    std::function<void (bool, juce::String)> pendingName;
};

/** Prompts that answer from a script at once, the way a user would click, without any window. */
struct ScriptedPrompts : PresetPrompts
{
    explicit ScriptedPrompts (PromptScript& s) : script (s) {}

    void notice (Icon icon, const juce::String& title, const juce::String& text, std::function<void()> read) override
    {
        script.notices.push_back ({ icon, title, text });
        if (script.holdNotices)
            script.pendingNotice = std::move (read);
        else if (read)
            read();
    }

    void question (const juce::String& title, const juce::String& text, const juce::String& yes,
                   const juce::String& no, std::function<void (bool)> answer) override
    {
        script.questions.push_back (title + ": " + text + " [" + yes + "/" + no + "]");
        if (script.answers.empty())
        {
            script.pendingAnswer = std::move (answer);
            return;
        }
        const auto a = script.answers.front();
        script.answers.pop_front();
        answer (a);
    }

    void askName (const juce::String& initialName, std::function<void (bool, juce::String)> done) override
    {
        script.nameRequests.push_back (initialName);
        if (script.names.empty())
        {
            script.pendingName = std::move (done);
            return;
        }
        const auto n = script.names.front();
        script.names.pop_front();
        done (n.has_value(), n.value_or (juce::String()));
    }

    PromptScript& script;
};

/** The top-level dialog windows titled "Preset Manager". */
inline std::vector<juce::DialogWindow*> presetWindows()
{
    std::vector<juce::DialogWindow*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (w->getName() == "Preset Manager")
                found.push_back (w);
    return found;
}

/** Ends every modal window a test left open and lets them go. */
inline void closeAllModalWindows()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    deliverPendingMessages();
    for (auto* w : presetWindows())
        delete w;
}
