/*
 * Shows the preset groups beside the presets of the chosen group and lets the user load, save or
 * delete one. The library does the scanning and file work and holds the real selection; the two
 * list boxes only mirror it through their models, so each rescan is followed by refreshLists.
 * Questions and notices go through prompts, whose answers may arrive late and therefore hold a
 * SafePointer to the dialog. Processor state passes only through getState and setState. When the
 * owning surface is deleted or the interface closes, detach cuts every tie to the processor and
 * deletes the window.
 */
#include "presets/PresetLoaderDialog.h"

#include "controls/UserTextFont.h"

namespace
{
constexpr int rowHeight = 24;
}

PresetLoaderDialog::PresetLoaderDialog (ContextAdapter contextToUse, std::function<void (juce::MemoryBlock&)> writeState,
                                        std::function<void (const void*, int)> restoreState)
    : getState (std::move (writeState)),
      setState (std::move (restoreState)),
      context (std::move (contextToUse)),
      prompts (std::make_unique<AlertPrompts> (*this))
{
    // Both models need their owner before setModel and updateContent below, because getNumRows
    // reads the library through that pointer.
    groupListModel.owner = this;
    groupListModel.context = context;
    presetListModel.owner = this;
    presetListModel.context = context;

    setSize (600, 500);

    auto& theme = currentTheme (context);
    attached = true;
    // The id is what removeClosingListener takes later, in detach or in the destructor, whichever
    // comes first. The context must hold a part manager by this point.
    closingListenerId = PartInterface::of (*context.partManager).addClosingListener (this);

    for (auto* list : { &groupList, &presetList })
    {
        // The cast gives both branches of the conditional one type, the common base of the two
        // different model classes.
        list->setModel (list == &groupList ? static_cast<juce::ListBoxModel*> (&groupListModel) : &presetListModel);
        list->setRowHeight (rowHeight);
        list->updateContent();
        list->setColour (juce::ListBox::backgroundColourId, theme.background());
        addAndMakeVisible (*list);
    }

    buttonLook.borderThickness = 2.0f;
    buttonLook.fontSize = 14.0f;
    buttonLook.hoverColour = theme.lightBackground();

    const std::pair<juce::TextButton*, const char*> buttons[] = { { &loadButton, "Load" },
                                                                  { &saveButton, "Save" },
                                                                  { &deleteButton, "Delete" } };
    for (const auto& [button, text] : buttons)
    {
        button->setButtonText (text);
        button->setLookAndFeel (&buttonLook);
        button->setColour (juce::TextButton::buttonColourId, theme.background());
        button->setColour (juce::ComboBox::outlineColourId, theme.shapeColour());
        addAndMakeVisible (*button);
    }

    loadButton.onClick = [this] { onLoadButtonClicked(); };
    saveButton.onClick = [this] { showSaveDialog ({}); };
    deleteButton.onClick = [this] { onDeleteButtonClicked(); };

    library.scanForPresets();
    // A scan always ends by adding "User", so row 0 normally exists; it is also the group the scan
    // itself has selected.
    refreshLists (library.groups.isEmpty() ? -1 : 0);

    // Said once the dialog is up and modal itself, so the notice is the box in front and takes
    // the keys.
    if (const auto notice = library.unlistedNotice(); notice.isNotEmpty())
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PresetLoaderDialog> (this), notice] {
            // The message may run after the dialog is gone, or once its destructor has already
            // dropped the prompts, so both are checked.
            if (safe != nullptr && safe->prompts != nullptr)
                safe->prompts->notice (PresetPrompts::Icon::warning, "Presets", notice);
        });
}

PresetLoaderDialog::~PresetLoaderDialog()
{
    // The prompts' windows go first: an answer must never arrive half-way through the teardown.
    prompts.reset();

    if (owningSurface != nullptr)
        owningSurface->removeComponentListener (this);
    // After detach the listener is already removed and the context empty; only a dialog that
    // closes in the ordinary way still has to unregister here.
    if (attached && context.partManager != nullptr)
        PartInterface::of (*context.partManager).removeClosingListener (closingListenerId);

    // The buttons point to buttonLook and the lists to the two models, all members of this dialog.
    // Letting go of them here keeps the result independent of the order in which members are
    // destroyed.
    for (auto* button : { &loadButton, &saveButton, &deleteButton })
        button->setLookAndFeel (nullptr);
    groupList.setModel (nullptr);
    presetList.setModel (nullptr);
}

//==============================================================================
void PresetLoaderDialog::paint (juce::Graphics& g)
{
    // After the processor went nothing is left to take colours from; the window is closing.
    if (context.partManager == nullptr)
        return;

    const auto& theme = currentTheme (context);
    g.fillAll (theme.presetBackground());

    g.setColour (theme.shapeColour());
    // The 4 pixel outline is centred on the panel's edge, and the fill drawn afterwards over the
    // same shape covers its inner half. About 2 pixels stay visible; filling first would show all
    // 4.
    g.drawRoundedRectangle (groupArea, 20.0f, 4.0f);
    g.drawRoundedRectangle (presetArea, 20.0f, 4.0f);

    g.setColour (theme.background());
    g.fillRoundedRectangle (groupArea, 20.0f);
    g.fillRoundedRectangle (presetArea, 20.0f);
}

// All positions are fractions of the size. At 600 by 500 the left half is 300 by 450, its panel
// starts at (12, 10) and measures 276 by 430, and the list inside starts at (30, 30) and measures
// 240 by 390.
void PresetLoaderDialog::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    const juce::Rectangle<float> leftHalf { 0.0f, 0.0f, 0.5f * w, 0.9f * h };
    const auto rightHalf = leftHalf.withX (0.5f * w);

    groupArea = leftHalf.reduced (0.02f * w, 0.02f * h);
    presetArea = rightHalf.reduced (0.02f * w, 0.02f * h);
    groupList.setBounds (leftHalf.reduced (0.05f * w, 0.06f * h).toNearestInt());
    presetList.setBounds (rightHalf.reduced (0.05f * w, 0.06f * h).toNearestInt());

    const juce::Rectangle<float> bottom { 0.0f, 0.89f * h, w, 0.11f * h };
    buttonArea = bottom.reduced (0.04f * w, 0.25f * bottom.getHeight());

    // Three buttons of 1.5 units and two gaps of 0.5 make 5.5 units. At 600 pixels wide the button
    // area is 552, so a unit is about 100.4 and the buttons start near x = 24, 225 and 425, before
    // each is grown by d on every side.
    const auto u = buttonArea.getWidth() / 5.5f;
    const auto d = 0.05f * buttonArea.getHeight();
    const auto button = buttonArea.withWidth (1.5f * u);
    loadButton.setBounds (button.expanded (d).toNearestInt());
    saveButton.setBounds (button.translated (2.0f * u, 0.0f).expanded (d).toNearestInt());
    deleteButton.setBounds (button.translated (4.0f * u, 0.0f).expanded (d).toNearestInt());
}

//==============================================================================
void PresetLoaderDialog::onLoadButtonClicked()
{
    const auto* preset = library.getSelectedPreset();
    if (preset == nullptr)
    {
        prompts->notice (PresetPrompts::Icon::information, "Load Preset", "Please select a preset to load.");
        return;
    }

    // Bytes that are no state never reach the processor: the user hears of it instead of
    // getting a load that silently changes nothing.
    const auto result = PresetLibrary::loadPreset (*preset, setState);
    if (result.failed())
    {
        // The dialog stays open behind the notice: closing is handed over as the notice's
        // follow-up instead of being done here.
        prompts->notice (PresetPrompts::Icon::warning, "Error", result.getErrorMessage(), closingAction());
        return;
    }

    closeDialog();
}

// The Save button passes an empty name; a refused name or a declined overwrite passes the typed
// one, so it can be edited rather than typed again. Cancelling does nothing, and the dialog stays
// open.
void PresetLoaderDialog::showSaveDialog (const juce::String& initialName)
{
    juce::Component::SafePointer<PresetLoaderDialog> safe (this);
    prompts->askName (initialName, [safe] (bool accepted, juce::String name) {
        if (safe != nullptr && accepted)
            safe->saveNameChosen (name);
    });
}

void PresetLoaderDialog::saveNameChosen (const juce::String& name)
{
    // An empty name goes straight to savePreset, whose first check refuses it with a notice that
    // carries closingAction. Other refused names bring the prompt back instead.
    if (name.isEmpty())
    {
        savePreset (name, PresetLibrary::userGroup, closingAction());
        return;
    }

    // A typed name becomes a file name: one that could leave "User" or that a file system would
    // refuse or alter is turned down here, and the prompt comes back, once the reason is read, so
    // it can be corrected.
    const auto target = PresetLibrary::userPresetFile (name);
    // For example, "a/b" is refused for its slash, and "aux.v2" because the part before the first
    // dot is a reserved device name. checkPresetName then supplies the text of the notice.
    if (! target.has_value())
    {
        juce::Component::SafePointer<PresetLoaderDialog> safe (this);
        prompts->notice (PresetPrompts::Icon::warning, "Save Preset", PresetLibrary::checkPresetName (name),
                         [safe, name] {
                             if (safe != nullptr)
                                 safe->showSaveDialog (name);
                         });
        return;
    }

    // A folder of that name is no preset to overwrite, so no question is asked; if the write then
    // fails, savePreset shows the notice.
    if (! target->exists() || target->isDirectory())
    {
        savePreset (name, PresetLibrary::userGroup, closingAction());
        return;
    }

    juce::Component::SafePointer<PresetLoaderDialog> safe (this);
    prompts->question ("Preset Exists", "Preset '" + name + "' already exists. Overwrite?", "Yes", "No",
                       [safe, name] (bool overwrite) {
                           if (safe == nullptr)
                               return;
                           // "No" leads back to the name prompt with the same name filled in, not
                           // out of the dialog.
                           if (overwrite)
                               safe->savePreset (name, PresetLibrary::userGroup, safe->closingAction());
                           else
                           {
                               safe->showSaveDialog (name);
                           }
                       });
}

// Saves and returns whether it worked. The afterwards action takes one of two routes: on a refusal
// it moves into the notice, on success it is called directly. Since refuse moves it away, each
// call of refuse must be followed by a return.
bool PresetLoaderDialog::savePreset (const juce::String& name, const juce::String& group,
                                     std::function<void()> afterwards)
{
    const auto refuse = [&] (const juce::String& title, const juce::String& text) {
        prompts->notice (PresetPrompts::Icon::warning, title, text, std::move (afterwards));
        return false;
    };

    if (name.isEmpty())
        return refuse ("Error", "Please enter a preset name.");
    if (library.factoryGroups.contains (group))
        return refuse ("Save Preset", "Cannot save into a factory group.");
    if (group != PresetLibrary::userGroup)
        return refuse ("Save Preset", "Presets are saved into \"User\" only.");

    // The library asks getState for the bytes and checks them before it touches the disk. On
    // success it has also rescanned and selected "User", so PresetInfo pointers taken earlier are
    // no longer valid.
    const auto result = library.savePreset (name, getState);
    if (result.failed())
        return refuse ("Error", result.getErrorMessage());

    refreshLists (library.indexOfGroup (group));
    // This may close the dialog, so it comes last, after the lists have been refreshed.
    if (afterwards)
        afterwards();
    return true;
}

void PresetLoaderDialog::onDeleteButtonClicked()
{
    const auto* selected = library.getSelectedPreset();
    if (selected == nullptr)
    {
        prompts->notice (PresetPrompts::Icon::information, "Delete Preset", "Please select a preset to delete.");
        return;
    }

    // Refused before anything is asked: a question whose "Delete" cannot delete would only
    // mislead.
    if (selected->isFactory())
    {
        prompts->notice (PresetPrompts::Icon::warning, "Delete Preset", "Factory presets cannot be deleted.");
        return;
    }

    // A copy: the lists are rebuilt before the answer may arrive.
    const auto preset = *selected;
    // The copy can outlive a rescan: factory presets have been turned away above, so it holds only
    // text and a null factoryState, with no pointer into the factory package.
    juce::Component::SafePointer<PresetLoaderDialog> safe (this);
    prompts->question ("Delete Preset", "Are you sure you want to delete preset '" + preset.name + "'?", "Delete",
                       "Cancel", [safe, preset] (bool confirmed) {
                           if (safe == nullptr || ! confirmed)
                               return;

                           // The file may have vanished while the question was open. That ends
                           // quietly here, whereas deletePreset would return a failure for it.
                           const juce::File file (preset.filePath);
                           if (preset.filePath.isEmpty() || ! file.existsAsFile())
                               return;

                           const auto result = safe->library.deletePreset (preset);
                           if (result.failed())
                           {
                               safe->prompts->notice (PresetPrompts::Icon::warning, "Error",
                                                      "Could not delete preset file.");
                               return;
                           }
                           // deletePreset has rescanned, which selects the first group, so row 0
                           // brings the group list into line with the library.
                           safe->refreshLists (safe->library.groups.isEmpty() ? -1 : 0);
                       });
}

//==============================================================================
void PresetLoaderDialog::closeWith (juce::Component& owner)
{
    // Only one surface is watched at a time, so an earlier one is released before the new one is
    // taken. Its deletion then reaches componentBeingDeleted.
    if (owningSurface != nullptr)
        owningSurface->removeComponentListener (this);
    owningSurface = &owner;
    owner.addComponentListener (this);
}

void PresetLoaderDialog::setPrompts (std::unique_ptr<PresetPrompts> replacement)
{
    // A null replacement is ignored, so the other methods can use prompts without a check until
    // the destructor resets it.
    if (replacement != nullptr)
        prompts = std::move (replacement);
}

void PresetLoaderDialog::selectGroup (int row)
{
    // List boxes report -1 when their selection is cleared, which happens in refreshLists; this
    // check keeps the library's current group in that case.
    if (! juce::isPositiveAndBelow (row, library.groups.size()))
        return;

    // A group chosen from code shows as chosen; the list's own selection then comes back here
    // and finds everything done.
    if (groupList.getSelectedRow() != row)
        groupList.selectRow (row, true, true);

    // This also clears the library's preset selection, which belongs to the old list; the rows are
    // then deselected to match.
    library.selectGroup (row);
    presetList.updateContent();
    presetList.deselectAllRows();
    presetList.repaint();
}

void PresetLoaderDialog::selectPreset (int row)
{
    // Any value may be stored, because getSelectedPreset checks the range and returns null for a
    // row that does not exist.
    library.selectedPreset = row;
}

// Call this after the library has rescanned, with the row of the group the library has selected.
// If that row is already highlighted, selectRow reports no change and selectGroup does not run, so
// the preset list is refreshed here in any case.
void PresetLoaderDialog::refreshLists (int groupRow)
{
    groupList.updateContent();
    if (groupRow >= 0)
        groupList.selectRow (groupRow, true, true);
    else
        groupList.deselectAllRows();
    groupList.repaint();

    presetList.updateContent();
    presetList.deselectAllRows();
    presetList.repaint();
    // Deselecting rows clears only the highlight, since the preset model does not pass selection
    // changes on; the library's index has to be reset separately.
    library.selectedPreset = -1;
}

std::function<void()> PresetLoaderDialog::closingAction()
{
    return [safe = juce::Component::SafePointer<PresetLoaderDialog> (this)] {
        if (safe != nullptr)
            safe->closeDialog();
    };
}

void PresetLoaderDialog::closeDialog()
{
    // Only the modal state ends here; unlike detach, this does not delete the window. Without a
    // DialogWindow around the dialog nothing happens.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

void PresetLoaderDialog::componentBeingDeleted (juce::Component& component)
{
    // detach may delete this dialog, so nothing may follow the call, here or in interfaceClosing.
    if (&component == owningSurface.getComponent())
        detach();
}

void PresetLoaderDialog::interfaceClosing()
{
    detach();
}

// Both the surface's deletion and the closing interface lead here, and the flag lets only the
// first do the work. It is cleared before the window is deleted, so the destructor that runs then
// does not unregister a second time.
void PresetLoaderDialog::detach()
{
    if (! attached)
        return;

    // From here on nothing may reach into the processor: no callbacks, no registry, no theme.
    if (context.partManager != nullptr)
        PartInterface::of (*context.partManager).removeClosingListener (closingListenerId);
    attached = false;
    if (owningSurface != nullptr)
        owningSurface->removeComponentListener (this);
    owningSurface = nullptr;

    getState = nullptr;
    setState = nullptr;
    // An empty context also makes paint and paintRow return early, in case the dialog lives on
    // without a DialogWindow.
    context = {};
    groupListModel.context = {};
    presetListModel.context = {};

    // The window is deleted now rather than at the next message: until then it could paint, or
    // take a click, with nothing behind it. The window owns this dialog, so nothing of it may be
    // touched after the delete.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
    {
        window->setVisible (false);
        delete window;
    }
}

//==============================================================================
void PresetLoaderDialog::paintRow (juce::Graphics& g, const juce::String& text, int width, int height,
                                   bool selected) const
{
    if (context.partManager == nullptr)
        return;

    const auto& theme = currentTheme (context);
    g.fillAll (selected ? theme.listBoxSelectedBackground() : theme.listBoxNonSelectedBackground());
    // The text keeps one colour whether its row is selected or not. Names are typed by users, in
    // any script.
    g.setColour (theme.listBoxText());
    g.setFont (userTextFont (14.0f));
    // The text is inset 5 pixels on both sides, hence width - 10, and a name too long for its row
    // ends in an ellipsis.
    g.drawText (text, 5, 0, width - 10, height, juce::Justification::centredLeft, true);
}

int PresetLoaderDialog::GroupListBoxModel::getNumRows()
{
    return owner->library.groups.size();
}

void PresetLoaderDialog::GroupListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                                              bool selected)
{
    // JUCE may ask for rows beyond the last one to fill the visible area; they get the background
    // and an empty text.
    const auto exists = juce::isPositiveAndBelow (row, owner->library.groups.size());
    owner->paintRow (g, exists ? owner->library.groups[row] : juce::String(), width, height, selected);
}

void PresetLoaderDialog::GroupListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    // A click on a new row also arrives through selectedRowsChanged, and the second call merely
    // rebuilds the same list. A click on the row already selected arrives only here and clears the
    // preset selection.
    owner->selectGroup (row);
}

void PresetLoaderDialog::GroupListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    owner->selectGroup (lastRowSelected);
}

int PresetLoaderDialog::PresetListBoxModel::getNumRows()
{
    return (int) owner->library.shownPresets.size();
}

void PresetLoaderDialog::PresetListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                                               bool selected)
{
    const auto& shown = owner->library.shownPresets;
    const auto exists = juce::isPositiveAndBelow (row, (int) shown.size());
    owner->paintRow (g, exists ? shown[(size_t) row].name : juce::String(), width, height, selected);
}

void PresetLoaderDialog::PresetListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    owner->selectPreset (row);
}

void PresetLoaderDialog::PresetListBoxModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The row is stored first because onLoadButtonClicked takes its preset from the library's
    // selection, not from the list box.
    owner->selectPreset (row);
    owner->onLoadButtonClicked();
}
