#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The standalone window's word on the sound: while no audio device plays (it could not be
    opened, or the player switched it off in the audio settings), a line in the window's title
    bar, beside its Options button, says so; a click on it opens the audio settings. While a
    device plays the line is hidden.

    It follows the device manager's change messages, and looks again once a second for a device
    that stops without one. It places itself in the title bar of `window` whenever that window
    changes size. Message thread only.
*/
class AudioStatusLine : public juce::Component,
                        private juce::ChangeListener,
                        private juce::ComponentListener,
                        private juce::Timer
{
public:
    /** Shows itself in `window` (which must outlive it) while `devices` plays nothing;
        `openSettings` opens the audio settings. */
    AudioStatusLine (juce::Component& window, juce::AudioDeviceManager& devices, std::function<void()> openSettings);
    ~AudioStatusLine() override;

    /** What the line says about `devices`: nothing while a device plays. */
    static juce::String describe (juce::AudioDeviceManager& devices);

    /** Looks at the devices again and shows or hides the line. */
    void refresh();

    void resized() override;

    /** The line itself: its text says what is wrong, a click opens the audio settings. */
    juce::TextButton button;

    /** Left edge of the line in the title bar: just right of the window's Options button. */
    static constexpr int left = 76;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;
    void timerCallback() override;
    void place();

    juce::Component& window;
    juce::AudioDeviceManager& devices;
    std::function<void()> openSettings;
};
