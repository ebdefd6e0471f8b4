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
