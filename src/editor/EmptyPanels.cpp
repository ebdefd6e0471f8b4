/*
 * Supplies do-nothing bodies for the static createControls functions that Maker's override
 * forwards to. A call comes in through the virtual baseMaker interface, Maker adds its instance
 * number N, and control ends here with the holder untouched, so neither a control nor an updater
 * is added. The table in moduleControlMakers names other functions, so an edit here leaves its
 * entries as they are.
 */
#include "editor/ModuleMakers.h"

// The module panels are not built yet: until each arrives in its own panel file (which then
// replaces its line here), its maker places no controls.
void OscMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
// Each of these is an ordinary non-inline definition. A second body for the same member in another
// source file would clash with it at link time, so the line here has to go in the same change that
// adds the new one.
void AmpEnvMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void FilterMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void ClockMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void QuilletMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void QuantMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void RandomMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void LFOMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void AccentMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void SequencerMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void EnvelopeMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void ModControlsMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void DistortionMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void PhaserMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void DelayMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void VerbMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
void ControlPanelMaker::createControls (PanelHolder&, juce::String, int, ContextAdapter, GridLayout, int, int) {}
