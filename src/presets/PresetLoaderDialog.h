#pragma once

#include "controls/PartInterface.h"
#include "controls/Theme.h"
#include "engine/ContextAdapter.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetPrompts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The preset browser: the groups on the left, the presets of the selected group on the right,
    "Load", "Save" and "Delete" underneath.

    It reaches the processor only through the two state callbacks and the registry (for the
    theme), and it usually lives in a window of its own that outlives nothing: it lets go of all
    of them and closes its window when the processor's interface half goes, and, once told with
    closeWith, when the editor's surface goes. Every answer from a prompt comes back through a
    callback that checks the dialog still exists. Message thread only.
*/
class PresetLoaderDialog : public juce::Component,
                           private juce::ComponentListener,
                           private ClosingListener
{
public:
    PresetLoaderDialog (ContextAdapter context, std::function<void (juce::MemoryBlock&)> getState,
                        std::function<void (const void*, int)> setState);
    ~PresetLoaderDialog() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Loads the selected preset and closes the dialog; a notice when nothing is selected. */
    void onLoadButtonClicked();
    /** Asks for a name; the Save button starts it empty, a refused name brings it back filled in. */
    void showSaveDialog (const juce::String& initialName);
    /** What an accepted name prompt does: checks the name, asks before overwriting, saves. */
    void saveNameChosen (const juce::String& name);
    /** Writes the current state as a preset of `group` (only "User" takes presets); a notice on
        every failure. `afterwards` runs when that is done: at once after a save, once the notice
        has been read after a failure. True when the file was written. */
    bool savePreset (const juce::String& name, const juce::String& group, std::function<void()> afterwards = {});
    /** Asks, then deletes the selected user preset; the dialog stays open. */
    void onDeleteButtonClicked();

    /** Closes the dialog together with `owner` (the editor's surface it was opened from). */
    void closeWith (juce::Component& owner);

    /** Replaces the message boxes (a test answers them itself). */
    void setPrompts (std::unique_ptr<PresetPrompts> replacement);

    /** Selects a group by its row, as a click on the group list does. */
    void selectGroup (int row);
    /** Selects a preset by its row, as a click on the preset list does. */
    void selectPreset (int row);

    //==============================================================================
    struct GroupListBoxModel : juce::ListBoxModel
    {
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void selectedRowsChanged (int lastRowSelected) override;

        PresetLoaderDialog* owner = nullptr;
        ContextAdapter context;
    };

    struct PresetListBoxModel : juce::ListBoxModel
    {
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

        PresetLoaderDialog* owner = nullptr;
        ContextAdapter context;
    };

    //==============================================================================
    std::function<void (juce::MemoryBlock&)> getState;
    std::function<void (const void*, int)> setState;
    ContextAdapter context;
    juce::Rectangle<float> groupArea, presetArea, buttonArea;
    juce::ListBox groupList, presetList;
    PresetLibrary library;
    GroupListBoxModel groupListModel;
    PresetListBoxModel presetListModel;
    juce::TextButton loadButton, saveButton, deleteButton;
    CustomButtonLookAndFeel buttonLook;
    std::unique_ptr<PresetPrompts> prompts;

private:
    void componentBeingDeleted (juce::Component& component) override;
    void interfaceClosing() override;

    /** Rebuilds every list from the library and selects a group row (none for -1). */
    void refreshLists (int groupRow);
    /** Closes the window the dialog lives in; nothing when it lives in none. */
    void closeDialog();
    /** What closes the dialog later, if it still exists then. */
    std::function<void()> closingAction();
    /** The processor or the editor is going: drops every pointer into it and the window with it. */
    void detach();
    void paintRow (juce::Graphics& g, const juce::String& text, int width, int height, bool selected) const;

    juce::Component::SafePointer<juce::Component> owningSurface;
    int closingListenerId = -1;
    bool attached = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLoaderDialog)
};
