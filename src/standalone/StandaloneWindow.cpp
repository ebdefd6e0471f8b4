#include "standalone/StandaloneWindow.h"

#include "presets/PresetLibrary.h"

juce::Result loadStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    // A state file and a preset file hold the same bytes, so the Preset Manager's reading and its
    // words serve here too: a damaged file is named damaged in both places.
    PresetInfo asPreset;
    asPreset.filePath = file.getFullPathName();
    juce::MemoryBlock data;
    if (const auto result = PresetLibrary::readPreset (asPreset, data); result.failed())
        return result;

    processor.setStateInformation (data.getData(), (int) data.getSize());
    return juce::Result::ok();
}

void VellumbraStandaloneWindow::askUserToLoadState()
{
    auto& holder = *getPluginHolder();
    holder.stateFileChooser = std::make_unique<juce::FileChooser> (TRANS ("Load a saved state"), holder.getLastFile(),
                                                                   juce::String());

    juce::Component::SafePointer<VellumbraStandaloneWindow> safe (this);
    holder.stateFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                          [safe] (const juce::FileChooser& chooser) {
                                              if (safe == nullptr || chooser.getResult() == juce::File())
                                                  return;

                                              auto& current = *safe->getPluginHolder();
                                              current.setLastFile (chooser);
                                              if (current.processor == nullptr)
                                                  return;

                                              const auto result = loadStateFile (*current.processor, chooser.getResult());
                                              if (result.failed())
                                                  juce::AlertWindow::showMessageBoxAsync (
                                                      juce::MessageBoxIconType::WarningIcon,
                                                      "Error", result.getErrorMessage());
                                          });
}

void VellumbraStandaloneWindow::buttonClicked (juce::Button*)
{
    // The menu as JUCE's window shows it; only the load takes another road.
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (2, TRANS ("Save current state..."));
    menu.addItem (3, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (4, TRANS ("Reset to default state"));

    juce::Component::SafePointer<VellumbraStandaloneWindow> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options(), [safe] (int result) {
        if (safe == nullptr || result == 0)
            return;
        if (result == 3)
            safe->askUserToLoadState();
        else
            safe->handleMenuResult (result);
    });
}

void VellumbraStandaloneWindow::closeButtonPressed()
{
    // JUCE's close saves and stops the message loop at once, past whatever is open: a quit
    // request closes the dialogs first, so each ends as if cancelled.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
    else
        juce::StandaloneFilterWindow::closeButtonPressed();
}

//==============================================================================
namespace
{
// How often a press is looked at while the mouse button is down: often enough that the button
// follows the pointer.
constexpr int pressPollMs = 15;
}

TitleBarButtonsWhileModal::TitleBarButtonsWhileModal (juce::DocumentWindow& windowToServe) : window (windowToServe)
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

TitleBarButtonsWhileModal::~TitleBarButtonsWhileModal()
{
    stopTimer();
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void TitleBarButtonsWhileModal::mouseDown (const juce::MouseEvent& e)
{
    // Every press anywhere comes here; a press JUCE let through has reached its button already.
    for (auto* button : { window.getMinimiseButton(), window.getCloseButton() })
        if (button != nullptr && e.eventComponent == button && button->isCurrentlyBlockedByAnotherModalComponent())
        {
            pressed = button;
            button->setState (juce::Button::buttonDown);
            startTimer (pressPollMs);
            return;
        }
}

void TitleBarButtonsWhileModal::timerCallback()
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    auto* button = pressed.getComponent();
    if (button == nullptr)
    {
        stopTimer();
        return;
    }

    // The pointer itself, not the component JUCE finds under it: while a button is held JUCE
    // keeps the pressed one there, and the modal window it raised may take the place after.
    const auto over = button->getScreenBounds().contains (mouse.getScreenPosition().roundToInt());
    if (mouse.isDragging())
    {
        button->setState (over ? juce::Button::buttonDown : juce::Button::buttonNormal);
        return;
    }

    stopTimer();
    pressed = nullptr;
    button->setState (juce::Button::buttonNormal);
    if (! over)
        return;
    if (button == window.getMinimiseButton())
        window.minimiseButtonPressed();
    else if (button == window.getCloseButton())
        window.closeButtonPressed();
}
