/*
 * Shows the standalone window's options menu and gives one item, loading a saved state, its own
 * path. A click opens the menu, whose answer goes either to JUCE's handler or to a file chooser,
 * and the chosen file passes through loadStateFile into the processor. Both answers arrive after
 * the calling method has returned, so each callback holds the window through a SafePointer and
 * tests it first.
 */
#include "standalone/StandaloneWindow.h"

#include "engine/StateChunk.h"
#include "files/OutsideFile.h"

juce::Result loadStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    if (OutsideFile::readRegular (file, StateChunk::maxTextBytes + 9, data) != OutsideFile::Read::ok)
        return juce::Result::fail (TRANS ("Couldn't read from the specified file!"));

    // setStateInformation returns nothing, so success here says only that the file was read and
    // handed over.
    processor.setStateInformation (data.getData(), (int) data.getSize());
    return juce::Result::ok();
}

void VellumbraStandaloneWindow::askUserToLoadState()
{
    auto& holder = *getPluginHolder();
    // The holder owns the chooser because launchAsync returns at once; a local one would be
    // destroyed with its dialog still open.
    holder.stateFileChooser = std::make_unique<juce::FileChooser> (TRANS ("Load a saved state"), holder.getLastFile(),
                                                                   juce::String());

    juce::Component::SafePointer<VellumbraStandaloneWindow> safe (this);
    holder.stateFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                          [safe] (const juce::FileChooser& chooser) {
                                              // A cancelled chooser gives an empty File.
                                              if (safe == nullptr || chooser.getResult() == juce::File())
                                                  return;

                                              auto& current = *safe->getPluginHolder();
                                              // Runs before the load, so the choice is remembered
                                              // even when reading the file fails.
                                              current.setLastFile (chooser);
                                              if (current.processor == nullptr)
                                                  return;

                                              const auto result = loadStateFile (*current.processor, chooser.getResult());
                                              if (result.failed())
                                                  juce::AlertWindow::showMessageBoxAsync (
                                                      juce::MessageBoxIconType::WarningIcon,
                                                      TRANS ("Error whilst loading"), result.getErrorMessage());
                                          });
}

void VellumbraStandaloneWindow::buttonClicked (juce::Button*)
{
    // The menu as JUCE's window shows it; only the load takes another road.
    juce::PopupMenu menu;
    // The numbers must stay those JUCE's handleMenuResult knows, since 1, 2 and 4 are passed on to
    // it unchanged.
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
