#!/usr/bin/env python3
"""Writes resources/factory_presets.xml, the factory preset package embedded in the program.

    python3 tools/make_factory_presets.py

The package is one XML document: "PresetPackage" > "Folder" (presets) > one "Folder" per group >
"PresetFile" elements whose first child is a complete state tree, exactly as the processor saves
one. Each preset below is written as the musician would set it up on the panel: the knobs that
differ from the init sound, the modulation routes (slot amount and polarity with them), the user
scales and the note source.

The states keep the marks of the earlier builds they were first saved with: identifiers of
parameters that no longer exist, most without a "Synth Gain" entry (it takes its default), a few
entries without a value, and one route to "Output Gain". Loading copes with all of it, and the
tests hold the package to exactly these facts, so keep them when editing a preset.

The bank plays at -18 LUFS (BS.1770, within 2 LU) under a true peak of -1 dBTP, sounds within
0.5 s of the key and leaves no hole longer than 1.5 s; after an edit, measure the written file with
build/tools/levels/vellumbra_preset_levels --package resources/factory_presets.xml (see the README)
and level with the voice, the envelopes and the effects first, "Master Gain" last. What the engine
does to a line, and how the presets here work with it:

- The quantiser only looks at the scale's degrees from the root up, plus the top one an octave
  down: a note whose pitch class lies below the root lands on that one degree. So "Root Note" stays
  at c, and the key comes from the pitch set of the scale (C major pentatonic is A minor
  pentatonic, and so on) and from the notes the range starts and ends on.
- The note source's output is added to the note played a sample earlier, so any output above
  1 - (From + Range) / 127 holds the top of the range. A register or a random walk over its whole
  swing piles its notes there; melodic presets let it move "Seq Value One 1" within a bounded
  stretch instead and take the notes from the step sequencer. Where the register plays the notes
  itself, a slow triangle LFO on "Quant From" moves the range, so the top note changes from bar
  to bar and the line climbs and falls instead of hammering one note: a fifth of the notes on one
  pitch is the most any preset may play. Six- and seven-note scales spread a bass line's few
  notes further than pentatonic ones.
- With any Euclidean pattern but "All" the first two steps after the key are both numbered 1 and
  both silent, so a patterned clock is kept at eighth triplets or faster; and no drop chance may
  silence the first steps of a slow clock.
- A wave between the sine and the saw or the square mixes two oscillators whose phases drift apart
  at every note, so its level changes from note to note; long held notes keep to a pure wave or
  close to one.
- The sine glides for 50 ms into every new note (and keeps gliding while its pitch is modulated),
  while the saw (wave 0) and the square (wave 1) land on the note at once. A stroke a few tens of
  milliseconds long on a sine is heard between the notes, out of key; short strokes take an edge
  wave and the filter for roundness, and a pitch envelope on a stroke stays a chirp of a few
  milliseconds. The preset tool tracks the pitch heard in the sound and holds every pitched preset
  to more than half of its steady notes within 30 cents of its scale (docs/presets.md).
"""

import sys
from pathlib import Path
from xml.sax.saxutils import quoteattr

ROOT = Path(__file__).resolve().parent.parent

# The parameter defaults and JUCE's spelling of numbers come from the init preset's tool.
sys.dont_write_bytecode = True  # no cache folder left beside the tools
sys.path.insert(0, str(ROOT / "tools"))
import make_init_preset as init_tool  # noqa: E402

# ---------------------------------------------------------------------------------------------
# Knob positions for the stepped choices: the middle of each entry's band, on the 0.01 grid.

RATES = ["16 bar", "8 bar", "4 bar", "2 bar", "1 bar", "1/2", "1/3", "1/4", "1/8", "1/12", "1/16", "1/32", "1/64"]
PATTERNS = [(1, 1), (3, 4), (2, 5), (3, 5), (4, 5), (4, 6), (5, 6), (4, 7), (5, 7), (3, 8), (5, 8), (7, 8),
            (4, 9), (4, 11), (7, 11), (8, 11), (9, 11), (7, 12), (11, 15), (13, 15), (9, 16)]
ACCENT_PATTERNS = [(1, 1), (1, 4), (2, 4), (3, 4), (1, 5), (2, 5), (3, 5), (4, 5), (1, 6), (4, 6), (1, 7), (3, 7),
                   (4, 7), (5, 7), (1, 8), (3, 8), (5, 8), (7, 8), (1, 9), (4, 9), (1, 11), (4, 11), (7, 11),
                   (1, 12), (7, 12), (1, 15), (7, 15), (1, 16), (9, 16)]
SCALES = ["Major Pentatonic", "Minor Pentatonic", "Blues Minor", "Blues Scale", "Major", "Major Bebop",
          "Harmonic Minor", "Melodic Minor Ascending", "Minor Romani", "Bebop Minor", "Ionian Pentatonic",
          "Dorian Pentatonic", "Phrygian Pentatonic", "Lydian Pentatonic", "Mixolydian Pentatonic",
          "Aeolian Pentatonic", "Iwato", "Hon-kumoi-joshi", "Kokin-joshi", "Han-kumoi", "Augmented Triad",
          "Diminished Seventh", "Major Seventh", "Whole Tone", "Augmented", "Augmented Inverse",
          "Minor Hexatonic", "Prometheus Neapolitan", "Tritone Scale", "Arezzo Major Diatonic Hexachord",
          "Heptatonic Blues", "Hawaiian", "Ritsu", "Suspended Pentatonic", "Dominant Pentatonic",
          "Scottish Pentatonic", "Messiaen Mode 2 1", "Messiaen Mode 5", "Messiaen Mode 5 1",
          "Messiaen Mode 5 2", "Vellumbra Blues", "Chromatic"]
NOTES = ["c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"]


def band(index, count):
    """The knob value on the 0.01 grid nearest the middle of entry `index` of a `count`-entry table."""
    steps = count - 1
    value = round((index + 0.5) / steps, 2) if index < steps else 1.0
    assert int(init_tool.float32(value) * steps) == index, (index, count, value)
    return value


def rate(name):
    return band(RATES.index(name), len(RATES))


def pattern(pulses, steps):
    return band(PATTERNS.index((pulses, steps)), len(PATTERNS))


def accent_pattern(pulses, steps):
    return band(ACCENT_PATTERNS.index((pulses, steps)), len(ACCENT_PATTERNS))


def scale(name):
    return band(SCALES.index(name), len(SCALES))


def user_scale(index):
    return band(index, 12)


def root(name):
    return float(NOTES.index(name))


def mask(*degrees):
    return sum(1 << d for d in degrees)


# ---------------------------------------------------------------------------------------------

class Preset:
    """One factory preset: knob values, routes (source, target, amount, polarity), user scales."""

    def __init__(self, name, params, routes, note_source="Quillet", user_scales=None, legacy=None,
                 keeps_synth_gain=False, valueless=(), route_names=None):
        self.name = name
        self.params = params
        self.routes = routes
        self.note_source = note_source
        self.user_scales = user_scales or {}
        self.legacy = legacy or {}
        self.keeps_synth_gain = keeps_synth_gain
        self.valueless = valueless
        # A route's stored target where an earlier build spelled it differently.
        self.route_names = route_names or {}


# Values the earlier builds stored for parameters that are gone; they vary a little per preset.
def legacy(*names, gain=1.0, seed=0):
    table = {
        "Output Gain": gain,
        "Osc Frequency": 0.5,
        "Osc Detune": 0.0,
        "Accent Power": 0.5,
        "PWM Depth": 0.25,
        "Perlin X": 0.13 + 0.07 * seed,
        "Perlin Y": 0.42,
        "Perlin Zoom": 0.3,
        "Perlin Path": 0.0,
        "Perlin Speed": 0.5,
    }
    return {n: table[n] for n in names}


ALL_LEGACY = ("Output Gain", "Osc Frequency", "Osc Detune", "Accent Power", "PWM Depth",
              "Perlin X", "Perlin Y", "Perlin Zoom", "Perlin Path", "Perlin Speed")
PERLIN = ("Perlin X", "Perlin Y", "Perlin Zoom", "Perlin Path", "Perlin Speed")

GROUPS = []

# ---------------------------------------------------------------------------------------------
# Bass: lines that sit under a track and push it: low range, short notes, the filter and the
# accent doing the talking.

GROUPS.append(("Bass", [
    # A squelching acid line: resonant ladder, accents opening the filter, a decaying envelope on
    # the cutoff every sixteenth and a slow drift on the resonance.
    Preset("Acid Bath", {
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/16"), "Clock Len 1": 0.55, "Clock Swing 1": 0.08,
        "Osc 1 Wave": 0.0, "Osc 2 Gain": 0.0,
        "Filter Cutoff": 180.0, "Filter Res": 2.6, "Filter Drive": 2.2,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.45, "Amp Env Sustain": 0.35, "Amp Env Curve": 0.3,
        "Accent Amount": 0.85, "Accent Pattern": accent_pattern(3, 8), "Accent Ghost Notes": 0.35,
        "Scale": scale("Bebop Minor"), "Root Note": root("c"), "Quant From": 30.0, "Quant Range": 18.0,
        "Quillet Change 1": 0.4, "Quillet Sequence Length 1": 13.0,
        "Mod Envelope Sync 1": 1.0, "Mod Envelope Rate 1": rate("1/16"), "Mod Envelope Attack 1": 0.0,
        "Mod Envelope Decay 1": 0.35, "Mod Envelope Curve 1": 0.25,
        "LFO Rate 1": 0.15, "Lfo Shape 1": 0.5,
        "Shape": 0.12, "Delay Sync": 1.0, "Delay Time": 1600.0, "Delay Feedback": 0.3, "Delay Mix": 0.15,
        "Delay Filter Cutoff": 2500.0, "Master Gain": -4.0,
    }, [("Envelope 1", "Filter Cutoff", 0.55, 1.0), ("LFO 1", "Filter Res", 0.25, 0.5),
        ("Random 1", "Filter Cutoff", 0.15, 0.5),
        ("LFO 2", "Quant From", 0.15, 0.5)],
        legacy=legacy("Output Gain", "Accent Power", "PWM Depth")),

    # Rolls on low toms: thirty-second hits, four to a drum before a random walk moves the roll to
    # another, each beat swelling louder and brighter into the next. The walk picks the drums
    # through the step sequencer, from a set tuned to the minor bebop scale, whose span a slow LFO
    # shifts up and down so the rolls climb and fall over the bars.
    Preset("Drum Roll", {
        "Random Spread 1": 1.0,
        "Random Sync 1": 1.0,
        "Random Rate 1": rate("1/8"),
        "Clock Rate 1": rate("1/32"), "Clock Len 1": 0.6,
        "Osc 1 Wave": 0.5, "Osc 2 Gain": 0.5, "Osc 2 Pitch": 0.0, "Osc 2 Wave": 0.3, "Osc 2 Detune": 9.0,
        "Filter Cutoff": 700.0, "Filter Res": 0.9, "Filter Drive": 2.6,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.5, "Amp Env Sustain": 0.0, "Amp Env Curve": 0.35,
        "Accent Amount": 0.5, "Accent Pattern": accent_pattern(1, 4),
        "Scale": scale("Bebop Minor"), "Root Note": root("c"), "Quant From": 30.0, "Quant Range": 22.0,
        "Quillet Change 1": 0.35, "Quillet Sequence Length 1": 7.0,
        "Mod Envelope Sync 1": 1.0, "Mod Envelope Rate 1": rate("1/4"), "Mod Envelope Attack 1": 0.9,
        "Mod Envelope Decay 1": 0.1, "Mod Envelope Curve 1": 0.6,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/8"), "Seq Steps 1": 0.0, "Seq Value One 1": 0.02,
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Reverb Mix": 0.1, "Master Gain": 4.0,
    }, [("Envelope 1", "Synth Gain", 0.33, 1.0), ("Envelope 1", "Filter Cutoff", 0.3, 1.0),
        ("Random 1", "Seq Value One 1", 0.55, 1.0), ("LFO 2", "Quant From", 0.08, 0.5)],
        note_source="Sequencer", legacy=legacy("Output Gain", "Osc Frequency")),

    # A round bass swirling through the phaser, its centre swept by a slow LFO, the wave morphing
    # between saw and square with a random walk. A line in the minor bebop scale whose span a
    # two-bar LFO shifts, two detuned voices in unison: the fundamental stays where a small speaker
    # can play it.
    Preset("Phased Out", {
        "LFO Rate 2": rate("2 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/8"), "Clock Len 1": 0.8, "Clock Swing 1": 0.15,
        "Osc 1 Wave": 0.3, "Osc 2 Gain": 0.7, "Osc 2 Pitch": 0.0, "Osc 2 Wave": 1.0, "Osc 2 Detune": 9.0,
        "Filter Cutoff": 900.0, "Filter Res": 1.2, "Filter Drive": 1.5,
        "Amp Env Attack": 0.05, "Amp Env Decay": 0.7, "Amp Env Sustain": 0.6,
        "Scale": scale("Bebop Minor"), "Root Note": root("c"), "Quant From": 30.0, "Quant Range": 19.0,
        "Quillet Change 1": 0.4, "Quillet Sequence Length 1": 13.0,
        "Phaser Mix": 0.7, "Phaser Center": 500.0, "Phaser Feedback": 0.65, "Phaser Amount": 0.8,
        "LFO Rate 1": rate("2 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.5,
        "Random Rate 1": rate("1/4"), "Random Sync 1": 1.0, "Random Spread 1": 0.4, "Random Smooth 1": 0.6,
        "Master Gain": -3.0,
    }, [("LFO 1", "Phaser Center", 0.6, 0.5), ("Random 1", "Osc 1 Wave", 0.7, 1.0),
        ("LFO 1", "Filter Cutoff", 0.15, 0.5),
        ("LFO 2", "Quant From", 0.13, 0.5)],
        legacy=legacy("Output Gain", *PERLIN, seed=1)),

    # A swung blues bass: a triplet shuffle, the blues scale on C walking between root, fourth and
    # flat fifth, a five-step sequence shaping the cutoff, an LFO varying the note lengths bar by bar.
    Preset("Shuffle", {
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0,
        "Clock Rate 1": rate("1/8"), "Clock Swing 1": 0.33, "Clock Len 1": 0.6,
        "Osc 1 Wave": 0.4, "Osc 2 Gain": 0.4, "Osc 2 Pitch": 12.0, "Osc 2 Wave": 0.0,
        "Filter Cutoff": 650.0, "Filter Res": 0.8, "Filter Drive": 3.0,
        "Amp Env Attack": 0.02, "Amp Env Decay": 0.5, "Amp Env Sustain": 0.45,
        "Accent Amount": 0.5, "Accent Pattern": accent_pattern(2, 4),
        "Scale": scale("Blues Scale"), "Root Note": root("c"), "Quant From": 30.0, "Quant Range": 18.0,
        "Quillet Change 1": 0.4, "Quillet Sequence Length 1": 8.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/8"), "Seq Steps 1": 4.0,
        "Seq Value One 1": 0.8, "Seq Value Two 1": 0.3, "Seq Value Three 1": 0.55, "Seq Value Four 1": 0.2,
        "Seq Value Five 1": 0.65,
        "LFO Rate 2": rate("1 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0, "Lfo Duty 2": 0.3,
        "Reverb Mix": 0.1, "Reverb Space": 0.4,
    }, [("Sequencer", "Filter Cutoff", 0.45, 1.0), ("LFO 2", "Amp Env Decay", 0.4, 0.5),
        ("LFO 1", "Quant From", 0.15, 0.5)],
        legacy=legacy("Output Gain", "Osc Detune", "Accent Power")),

    # A bass that talks: high resonance swept by a gliding random walk gives vowels, an LFO morphs
    # the wave from saw to sine every half bar; a nine-step register that mutates often walks the
    # line through C major, so it talks on instead of repeating a phrase.
    Preset("Talking Bass", {
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/8"), "Clock Len 1": 0.7,
        "Osc 1 Wave": 0.0, "Osc 2 Gain": 0.3, "Osc 2 Pitch": 7.0,
        "Filter Cutoff": 420.0, "Filter Res": 2.2, "Filter Drive": 2.0,
        "Amp Env Attack": 0.03, "Amp Env Decay": 0.8, "Amp Env Sustain": 0.7,
        "Scale": scale("Major"), "Root Note": root("c"), "Quant From": 30.0, "Quant Range": 18.0,
        "Quillet Change 1": 0.45, "Quillet Sequence Length 1": 9.0,
        "Random Rate 1": rate("1/8"), "Random Sync 1": 1.0, "Random Spread 1": 0.6, "Random Smooth 1": 0.8,
        "Random Memory 1": 0.6, "Random Length 1": 8.0,
        "LFO Rate 1": rate("1/2"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.5,
        "Synth Gain": 1.1, "Master Gain": -3.0,
    }, [("Random 1", "Filter Cutoff", 0.5, 1.0), ("LFO 1", "Osc 1 Wave", 0.5, 1.0),
        ("Random 1", "Filter Res", 0.2, 0.5),
        ("LFO 2", "Quant From", 0.15, 0.5)],
        legacy=legacy("Osc Frequency", "PWM Depth"), keeps_synth_gain=True, valueless=("Phaser Feedback",)),
]))

# ---------------------------------------------------------------------------------------------
# Ambient: slow steps, long attacks and releases, wide reverb; every texture moves on a cycle of
# several bars so it breathes.

GROUPS.append(("ambient", [
    # Detuned saws an octave apart, bowed in two strokes to every five sixteenths, in a
    # whole-tone haze whose span a four-bar LFO lifts and lowers; the filter swells over four bars
    # and a random walk bends the second voice's interval. The fast grid keeps the register
    # turning over, so the strokes keep finding new notes. The bow bites soon and then swells, so
    # the first note is there within half a second of the key.
    Preset("Avant Orchestra", {
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/16"), "Clock Len 1": 1.0, "Clock Pattern 1": pattern(2, 5),
        "Osc 1 Wave": 0.1, "Osc 1 Detune": -12.0, "Osc 2 Wave": 0.1, "Osc 2 Detune": 14.0,
        "Osc 2 Gain": 0.8, "Osc 2 Pitch": 12.0,
        "Filter Cutoff": 900.0, "Filter Res": 0.5, "Filter Drive": 1.6,
        "Amp Env Attack": 0.15, "Amp Env Decay": 1.0, "Amp Env Sustain": 0.85, "Amp Env Curve": 0.15,
        "Scale": scale("Whole Tone"), "Root Note": root("c"), "Quant From": 40.0, "Quant Range": 24.0,
        "Quillet Change 1": 0.4, "Quillet Sequence Length 1": 11.0,
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.5, "Lfo Phase 1": 0.25,
        "Random Rate 2": rate("2 bar"), "Random Sync 2": 1.0, "Random Spread 2": 0.5, "Random Smooth 2": 0.9,
        "Reverb Mix": 0.45, "Reverb Space": 0.9, "Delay Mix": 0.2, "Delay Time": 700.0, "Delay Feedback": 0.45,
        "Delay Type": 1.0, "Master Gain": 1.0,
    }, [("LFO 1", "Filter Cutoff", 0.6, 0.5), ("Random 2", "Osc 2 Detune", 0.3, 0.5),
        ("LFO 1", "Reverb Space", 0.2, 0.5),
        ("LFO 2", "Quant From", 0.17, 0.5)],
        legacy=legacy("Output Gain", *PERLIN, seed=2)),

    # A slow engine: square pulses on a slow triplet grid through a dark ping-pong delay whose
    # filter morphs on a free cycle, the cutoff stepped by a square LFO. A random walk picks the
    # pulses' notes through the step sequencer, from the minor bebop scale, whose span a two-bar
    # LFO moves. The first pulse lands with the key; the delay and the room are balanced so the dry
    # pulse still leads.
    Preset("Machine", {
        "LFO Rate 2": rate("2 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/3"), "Clock Len 1": 0.4,
        "Osc 1 Wave": 1.0, "Osc 2 Wave": 1.0, "Osc 2 Gain": 0.4, "Osc 2 Pitch": -5.0,
        "Filter Cutoff": 700.0, "Filter Res": 1.6, "Filter Drive": 2.4,
        "Amp Env Attack": 0.2, "Amp Env Decay": 0.6, "Amp Env Sustain": 0.4,
        "Scale": scale("Bebop Minor"), "Root Note": root("c"), "Quant From": 34.0, "Quant Range": 30.0,
        "Quillet Change 1": 0.4, "Quillet Sequence Length 1": 7.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/3"), "Seq Steps 1": 0.0, "Seq Value One 1": 0.02,
        "Random Rate 1": rate("1/3"), "Random Sync 1": 1.0, "Random Spread 1": 1.0,
        "LFO Rate 1": rate("2 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 1.0,
        "Mod Envelope Sync 2": 0.0, "Mod Envelope Rate 2": 0.25, "Mod Envelope Attack 2": 0.5,
        "Mod Envelope Decay 2": 0.5,
        "Delay Sync": 1.0, "Delay Time": 1900.0, "Delay Type": 1.0, "Delay Feedback": 0.6, "Delay Mix": 0.35,
        "Delay Filter Cutoff": 1800.0, "Delay Filter Morph": 0.3,
        "Phaser Mix": 0.3, "Phaser Center": 1200.0,
        "Reverb Mix": 0.3, "Reverb Space": 0.9, "Master Gain": 4.0,
    }, [("LFO 1", "Filter Cutoff", 0.35, 1.0), ("Envelope 2", "Delay Filter Morph", 0.6, 1.0),
        ("LFO 2", "Quant From", 0.17, 0.5), ("Random 1", "Seq Value One 1", 0.42, 1.0)],
        note_source="Sequencer", legacy=legacy("Output Gain", "Osc Frequency", "Osc Detune")),

    # Sine voices that sing: a slow five-note air in C major pentatonic whose second, middle and
    # last notes two random walks keep rewriting, a gentle vibrato, an octave shimmer, a slow
    # tremolo breath on the voice's gain (stored under its earlier name), the same LFO lifting and
    # lowering the air's span, and a long reverb.
    Preset("The Ghosts Sing", {
        "Clock Rate 1": rate("1/2"), "Clock Len 1": 0.95,
        "Osc 1 Wave": 0.5, "Osc 2 Wave": 0.5, "Osc 2 Gain": 0.3, "Osc 2 Pitch": 12.0,
        "Filter Cutoff": 2400.0, "Filter Res": 0.3, "Filter Drive": 1.8,
        "Amp Env Attack": 0.45, "Amp Env Decay": 1.0, "Amp Env Sustain": 0.9, "Amp Env Curve": 0.3,
        "Scale": scale("Major Pentatonic"), "Root Note": root("c"), "Quant From": 49.0, "Quant Range": 23.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/2"), "Seq Steps 1": 4.0, "Seq Probability 1": 1.0,
        "Seq Value One 1": 0.03, "Seq Value Two 1": 0.28, "Seq Value Three 1": 0.36, "Seq Value Four 1": 0.22,
        "Seq Value Five 1": 0.12,
        "Random Rate 1": rate("1 bar"), "Random Sync 1": 1.0, "Random Spread 1": 0.6,
        "Random Rate 2": rate("2 bar"), "Random Sync 2": 1.0, "Random Spread 2": 0.8,
        "LFO Rate 1": 0.62, "Lfo Shape 1": 0.5,
        "LFO Rate 2": rate("2 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.5,
        "Reverb Mix": 0.45, "Reverb Space": 0.95, "Delay Mix": 0.25, "Delay Sync": 1.0, "Delay Time": 2100.0,
        "Delay Feedback": 0.5, "Master Gain": -4.5,
    }, [("LFO 1", "Osc 1 Detune", 0.12, 0.5), ("LFO 1", "Osc 2 Detune", 0.12, 0.5),
        ("LFO 2", "Synth Gain", 0.3, 0.5), ("Random 1", "Seq Value Three 1", 0.26, 0.5),
        ("Random 2", "Seq Value Five 1", 0.2, 0.5), ("Random 1", "Seq Value Two 1", 0.2, 0.5),
        ("LFO 2", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", route_names={"Synth Gain": "Output Gain"},
        legacy=legacy("Accent Power", "PWM Depth")),

    # An unresolved question: a random walk with some memory picks the notes of a diminished
    # seventh through the step sequencer, which holds it inside an octave and a half that the slow
    # LFO on the filter also lifts and lowers, so that it circles rather than settles; the filter,
    # the echo time, the tuning of both voices and the reverb space drift.
    Preset("Unsolved", {
        "Clock Rate 1": rate("1/4"), "Clock Len 1": 0.6,
        "Osc 1 Wave": 0.5, "Osc 2 Wave": 0.0, "Osc 2 Gain": 0.3, "Osc 2 Pitch": 7.0,
        "Filter Cutoff": 1800.0, "Filter Res": 0.9, "Filter Drive": 1.8,
        "Amp Env Attack": 0.3, "Amp Env Decay": 0.9, "Amp Env Sustain": 0.5,
        "Scale": scale("Diminished Seventh"), "Root Note": root("c"), "Quant From": 40.0, "Quant Range": 30.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/4"), "Seq Steps 1": 0.0, "Seq Value One 1": 0.2,
        "Random Rate 1": rate("1/4"), "Random Sync 1": 1.0, "Random Spread 1": 0.8, "Random Memory 1": 0.3,
        "Random Length 1": 8.0, "Random Smooth 1": 0.3,
        "LFO Rate 1": 0.2, "Lfo Shape 1": 0.3,
        "LFO Rate 2": 0.45, "Lfo Shape 2": 0.5,
        "Mod Envelope Sync 1": 1.0, "Mod Envelope Rate 1": rate("4 bar"), "Mod Envelope Attack 1": 0.6,
        "Mod Envelope Decay 1": 0.4,
        "Reverb Mix": 0.3, "Reverb Space": 0.75, "Delay Mix": 0.2, "Delay Time": 900.0, "Delay Type": 1.0, "Delay Feedback": 0.4,
        "Delay Filter Morph": 0.6, "Delay Filter Cutoff": 1500.0, "Master Gain": 0.0,
    }, [("LFO 1", "Filter Cutoff", 0.25, 0.5), ("Envelope 1", "Reverb Space", 0.3, 1.0),
        ("Random 1", "Seq Value One 1", 0.42, 0.5),
        ("LFO 2", "Delay Time", 0.03, 0.5), ("LFO 2", "Osc 1 Detune", 0.12, 0.5),
        ("LFO 2", "Osc 2 Detune", 0.16, 0.25),
        ("LFO 1", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", legacy=legacy("Output Gain", "Perlin Zoom", "Perlin Speed")),
]))

# ---------------------------------------------------------------------------------------------
# Rhythms: the clock itself is modulated, so the grid stretches, swings, thins and stumbles.

GROUPS.append(("rhythms", [
    # The clock breathes: a two-bar LFO pulls its rate between eighths and thirty-seconds, a
    # second one leans the swing back and forth; a plucked square in C major pentatonic, its notes
    # picked by the register through the step sequencer.
    Preset("Elastic", {
        "Clock Rate 1": rate("1/16"), "Clock Len 1": 0.55,
        "Osc 1 Wave": 1.0, "Osc 2 Gain": 0.2, "Osc 2 Pitch": 12.0,
        "Filter Cutoff": 1600.0, "Filter Res": 1.0, "Filter Drive": 2.2,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.5, "Amp Env Sustain": 0.2, "Amp Env Curve": 0.3,
        "Scale": scale("Major Pentatonic"), "Root Note": root("c"), "Quant From": 49.0, "Quant Range": 23.0,
        "Quillet Change 1": 0.35, "Quillet Sequence Length 1": 11.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/32"), "Seq Steps 1": 0.0, "Seq Value One 1": 0.03,
        "LFO Rate 1": rate("2 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.5,
        "LFO Rate 2": rate("1 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Delay Mix": 0.15, "Delay Sync": 1.0, "Delay Time": 1600.0, "Delay Feedback": 0.3,
        "Master Gain": 0.0,
    }, [("LFO 1", "Clock Rate 1", 0.22, 0.5), ("LFO 2", "Clock Swing 1", 0.5, 0.5),
        ("LFO 1", "Filter Cutoff", 0.2, 0.5), ("Quillet", "Seq Value One 1", 0.4, 1.0),
        ("LFO 1", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", legacy=legacy("Output Gain", "Osc Frequency", "Accent Power", "PWM Depth")),

    # A march: a strong accent on every fourth step, a step sequence that alternates staccato and
    # legato, a snare-like envelope snap on the filter, and a tune that strides through C major
    # over an octave and a half that a four-bar LFO carries up and down, with a square an octave
    # below it.
    Preset("Marcher", {
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0,
        "Clock Rate 1": rate("1/8"), "Clock Len 1": 0.5,
        "Osc 1 Wave": 1.0, "Osc 2 Wave": 0.0, "Osc 2 Gain": 0.5, "Osc 2 Pitch": -12.0,
        "Filter Cutoff": 900.0, "Filter Res": 0.6, "Filter Drive": 1.8,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.4, "Amp Env Sustain": 0.4,
        "Accent Amount": 0.9, "Accent Pattern": accent_pattern(1, 4),
        "Scale": scale("Major"), "Root Note": root("c"), "Quant From": 34.0, "Quant Range": 26.0,
        "Quillet Change 1": 0.4, "Quillet Sequence Length 1": 13.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/8"), "Seq Steps 1": 3.0,
        "Seq Value One 1": 1.0, "Seq Value Two 1": 0.2, "Seq Value Three 1": 0.6, "Seq Value Four 1": 0.2,
        "Mod Envelope Sync 1": 1.0, "Mod Envelope Rate 1": rate("1/8"), "Mod Envelope Attack 1": 0.0,
        "Mod Envelope Decay 1": 0.2,
        "Reverb Mix": 0.15, "Reverb Space": 0.5,
    }, [("Sequencer", "Clock Len 1", 0.6, 0.5), ("Envelope 1", "Filter Cutoff", 0.35, 1.0),
        ("LFO 1", "Quant From", 0.17, 0.5)],
        legacy=legacy("Output Gain", "Osc Detune")),

    # Glitches: a fast random walk throws the clock rate around, steps drop out, an envelope kicks
    # the wavefolder and a short ping-pong delay smears the debris. The notes ring long enough to
    # carry weight between the bursts.
    Preset("Rubber Glitch", {
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0,
        "Clock Rate 1": rate("1/16"), "Clock Len 1": 0.6, "Clock Probability 1": 0.15,
        "Osc 1 Wave": 0.0, "Osc 2 Wave": 1.0, "Osc 2 Gain": 0.6, "Osc 2 Pitch": 5.0,
        "Filter Cutoff": 2500.0, "Filter Res": 1.2, "Filter Drive": 2.5,
        "Amp Env Attack": 0.02, "Amp Env Decay": 0.5, "Amp Env Sustain": 0.35,
        "Scale": scale("Tritone Scale"), "Root Note": root("c"), "Quant From": 36.0, "Quant Range": 24.0,
        "Quillet Change 1": 0.4, "Quillet Sequence Length 1": 13.0,
        "Random Rate 1": rate("1/4"), "Random Sync 1": 1.0, "Random Spread 1": 0.9,
        "Mod Envelope Sync 2": 1.0, "Mod Envelope Rate 2": rate("1/2"), "Mod Envelope Attack 2": 0.0,
        "Mod Envelope Decay 2": 0.25, "Envelope Probability 2": 0.6,
        "Shape": 0.1, "Delay Sync": 1.0, "Delay Time": 500.0, "Delay Type": 1.0, "Delay Feedback": 0.5,
        "Delay Mix": 0.3, "Master Gain": -3.0,
    }, [("Random 1", "Clock Rate 1", 0.3, 0.5), ("Envelope 2", "Shape", 0.5, 1.0),
        ("Random 1", "Osc 2 Pitch", 0.2, 0.5),
        ("LFO 1", "Quant From", 0.17, 0.5)],
        legacy=legacy("Output Gain", *PERLIN, seed=3)),

    # Sine pulses dancing on a Euclidean grid whose pattern an LFO keeps changing, with swing; the
    # drive rounds them into something between a sine and a flute, and the register picks the
    # notes of C major through the step sequencer.
    Preset("Sine Dance", {
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/16"), "Clock Swing 1": 0.22, "Clock Len 1": 0.6, "Clock Pattern 1": pattern(7, 12),
        "Osc 1 Wave": 0.5, "Osc 2 Wave": 0.5, "Osc 2 Gain": 0.45, "Osc 2 Pitch": 19.0,
        "Filter Cutoff": 3000.0, "Filter Res": 0.4, "Filter Drive": 2.0,
        "Amp Env Attack": 0.02, "Amp Env Decay": 0.5, "Amp Env Sustain": 0.3,
        "Scale": scale("Major"), "Root Note": root("c"), "Quant From": 52.0, "Quant Range": 24.0,
        "Quillet Change 1": 0.45, "Quillet Sequence Length 1": 11.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/16"), "Seq Steps 1": 0.0, "Seq Value One 1": 0.02,
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0, "Lfo Duty 1": 0.8,
        "Random Rate 2": rate("1/4"), "Random Sync 2": 1.0, "Random Spread 2": 0.3,
        "Delay Sync": 1.0, "Delay Time": 1300.0, "Delay Feedback": 0.4, "Delay Mix": 0.25,
        "Reverb Mix": 0.2, "Synth Gain": 1.0, "Master Gain": 6.0,
    }, [("LFO 1", "Clock Pattern 1", 0.7, 1.0), ("Random 2", "Osc 2 Gain", 0.5, 0.5),
        ("Quillet", "Seq Value One 1", 0.34, 1.0),
        ("LFO 2", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", legacy=legacy("Output Gain", "Osc Frequency", "PWM Depth"), keeps_synth_gain=True,
        valueless=("Reverb Space",)),

    # Maybe: the chance that an off-beat step drops is itself modulated by a slow random walk, so
    # the line thins to its down-beats and fills again; the accent fires on odd chances only. An
    # eleven-step register that mutates often picks the notes, so no phrase settles into a loop.
    Preset("Sometimes Never", {
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0,
        "Clock Rate 1": rate("1/16"), "Clock Len 1": 0.7, "Clock Probability 1": -0.35,
        "Osc 1 Wave": 0.7, "Osc 2 Wave": 0.3, "Osc 2 Gain": 0.4, "Osc 2 Pitch": 7.0,
        "Filter Cutoff": 1400.0, "Filter Res": 1.1, "Filter Drive": 2.0,
        "Amp Env Attack": 0.02, "Amp Env Decay": 0.6, "Amp Env Sustain": 0.35,
        "Accent Amount": 0.7, "Accent Pattern": accent_pattern(5, 8), "Accent Chance": -0.5,
        "Scale": scale("Minor Hexatonic"), "Root Note": root("c"), "Quant From": 30.0, "Quant Range": 26.0,
        "Quillet Change 1": 0.4, "Quillet Sequence Length 1": 11.0,
        "Random Rate 1": rate("1 bar"), "Random Sync 1": 1.0, "Random Spread 1": 0.7, "Random Smooth 1": 0.5,
        "LFO Rate 2": 0.3, "Lfo Shape 2": 0.5,
        "Delay Time": 375.0, "Delay Feedback": 0.35, "Delay Mix": 0.2, "Reverb Mix": 0.2, "Master Gain": 1.5,
    }, [("Random 1", "Clock Probability 1", 0.45, 0.5), ("LFO 2", "Filter Cutoff", 0.3, 0.5),
        ("LFO 1", "Quant From", 0.17, 0.5)],
        legacy=legacy("Output Gain", "Accent Power")),

    # A clock with a mind of its own: a free LFO at an odd period bends its rate, a random walk
    # its swing, and an envelope shifts the Euclidean pattern every bar; the LFO only ever hurries
    # the clock from eighths towards thirty-seconds, so the line stumbles without stopping.
    Preset("Unreasonable Clock", {
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/8"), "Clock Len 1": 0.65,
        "Osc 1 Wave": 0.2, "Osc 2 Wave": 0.9, "Osc 2 Gain": 0.5, "Osc 2 Pitch": 3.0,
        "Filter Cutoff": 1100.0, "Filter Res": 1.3, "Filter Drive": 2.0,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.5, "Amp Env Sustain": 0.35,
        "Scale": scale("Augmented"), "Root Note": root("c"), "Quant From": 38.0, "Quant Range": 26.0,
        "Quillet Change 1": 0.4, "Quillet Sequence Length 1": 13.0,
        "LFO Rate 1": 0.33, "Lfo Shape 1": 0.8, "Lfo Slope 1": 0.7,
        "Random Rate 2": rate("1/2"), "Random Sync 2": 1.0, "Random Spread 2": 0.8,
        "Mod Envelope Sync 1": 1.0, "Mod Envelope Rate 1": rate("1 bar"), "Mod Envelope Attack 1": 0.1,
        "Mod Envelope Decay 1": 0.7,
        "Phaser Mix": 0.3, "Phaser Center": 800.0, "Reverb Mix": 0.15, "Master Gain": 5.0,
    }, [("LFO 1", "Clock Rate 1", 0.22, 1.0), ("Random 2", "Clock Swing 1", 0.6, 0.5),
        ("Envelope 1", "Clock Pattern 1", 0.3, 1.0),
        ("LFO 2", "Quant From", 0.17, 0.5)],
        legacy=legacy("Output Gain", "Osc Frequency", "Osc Detune", "Perlin Path")),
]))

# ---------------------------------------------------------------------------------------------
# Sequences: melodies. The note source, the scale and the timing carry a tune; the rest of the
# instrument colours it.

GROUPS.append(("sequences", [
    # A mid-range acid melody in C harmonic minor: the accent amount itself wanders with a random
    # walk, an envelope plucks the cutoff.
    Preset("Acid Thing", {
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0,
        "Clock Rate 1": rate("1/16"), "Clock Len 1": 0.6,
        "Osc 1 Wave": 1.0, "Osc 2 Gain": 0.0,
        "Filter Cutoff": 260.0, "Filter Res": 2.4, "Filter Drive": 2.5,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.5, "Amp Env Sustain": 0.4,
        "Accent Amount": 0.6, "Accent Pattern": accent_pattern(5, 7), "Accent Ghost Notes": 0.5,
        "Scale": scale("Harmonic Minor"), "Root Note": root("c"), "Quant From": 34.0, "Quant Range": 26.0,
        "Quillet Change 1": 0.3, "Quillet Sequence Length 1": 8.0,
        "Mod Envelope Sync 1": 1.0, "Mod Envelope Rate 1": rate("1/16"), "Mod Envelope Attack 1": 0.0,
        "Mod Envelope Decay 1": 0.5,
        "Random Rate 1": rate("1 bar"), "Random Sync 1": 1.0, "Random Spread 1": 0.5,
        "Delay Sync": 1.0, "Delay Time": 1000.0, "Delay Feedback": 0.4, "Delay Mix": 0.2, "Master Gain": -5.0,
    }, [("Envelope 1", "Filter Cutoff", 0.45, 1.0), ("Random 1", "Accent Amount", 0.5, 0.5),
        ("LFO 1", "Quant From", 0.17, 0.5)],
        legacy=legacy("Output Gain", "PWM Depth")),

    # Hand drums: a hollow square rounded by the filter, with a chirp from an envelope on the detune
    # at the head of each stroke, a set of drums tuned to a minor-pentatonic user scale on D, a
    # five-step sequence playing the pattern whose span a four-bar LFO moves from drum to drum; a
    # random walk swaps the fourth stroke between the drums, some strokes repeat the last one and
    # ghost accents vary the hands, so the groove never comes round the same way twice. A stroke
    # lasts a few tens of milliseconds: a sine, which glides 50 ms into each new note, would never
    # reach its drum's pitch, and a pitch drop longer than the chirp would be heard as the pitch,
    # so both oscillators are edge waves, which land on the note at once.
    Preset("Bongos", {
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0,
        "Clock Rate 1": rate("1/16"), "Clock Swing 1": 0.3, "Clock Len 1": 0.5, "Clock Pattern 1": pattern(5, 8),
        "Clock Probability 1": -0.15,
        "Osc 1 Wave": 1.0, "Osc 2 Wave": 1.0, "Osc 2 Gain": 0.25, "Osc 2 Pitch": 19.0,
        "Filter Cutoff": 1400.0, "Filter Res": 0.3, "Filter Drive": 2.8,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.45, "Amp Env Sustain": 0.0, "Amp Env Curve": 0.3,
        "Accent Amount": 0.5, "Accent Pattern": accent_pattern(3, 8), "Accent Ghost Notes": 0.5,
        "User Mode": 1.0, "Scale": user_scale(3), "Root Note": root("d"), "Quant From": 45.0, "Quant Range": 30.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/16"), "Seq Steps 1": 4.0, "Seq Probability 1": 0.85,
        "Seq Value One 1": 0.2, "Seq Value Two 1": 0.36, "Seq Value Three 1": 0.25, "Seq Value Four 1": 0.45,
        "Seq Value Five 1": 0.3,
        "Random Rate 1": rate("1/4"), "Random Sync 1": 1.0, "Random Spread 1": 0.8,
        "Mod Envelope Sync 1": 1.0, "Mod Envelope Rate 1": rate("1/16"), "Mod Envelope Attack 1": 0.0,
        "Mod Envelope Decay 1": 0.04, "Mod Envelope Curve 1": 0.8,
        "Reverb Mix": 0.2, "Reverb Space": 0.35, "Master Gain": 5.0,
    }, [("Envelope 1", "Osc 1 Detune", 0.5, 1.0), ("Envelope 1", "Osc 2 Detune", 0.5, 1.0),
        ("Random 1", "Seq Value Four 1", 0.5, 0.5),
        ("LFO 1", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", user_scales={3: mask(0, 3, 5, 7, 10)},
        legacy=legacy("Output Gain", "Osc Frequency", "Osc Detune")),

    # Off-beat chord stabs: a fifth stacked on the saw in sixteenths on a three-in-five grid,
    # odd steps dropping at random, the phaser stabbing in with an envelope; the register picks the
    # notes through the step sequencer.
    Preset("Broken Stabs", {
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0,
        "Clock Rate 1": rate("1/16"), "Clock Len 1": 0.5, "Clock Pattern 1": pattern(3, 5), "Clock Probability 1": -0.3,
        "Osc 1 Wave": 0.0, "Osc 2 Wave": 0.0, "Osc 2 Gain": 0.85, "Osc 2 Pitch": 7.0, "Osc 2 Detune": 8.0,
        "Filter Cutoff": 1800.0, "Filter Res": 0.9, "Filter Drive": 1.6,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.5, "Amp Env Sustain": 0.35,
        "Scale": scale("Minor Pentatonic"), "Root Note": root("c"), "Quant From": 42.0, "Quant Range": 30.0,
        "Quillet Change 1": 0.25, "Quillet Sequence Length 1": 7.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/16"), "Seq Steps 1": 0.0, "Seq Value One 1": 0.03,
        "Random Rate 1": rate("1/8"), "Random Sync 1": 1.0, "Random Spread 1": 0.6,
        "Mod Envelope Sync 2": 1.0, "Mod Envelope Rate 2": rate("2 bar"), "Mod Envelope Attack 2": 0.5,
        "Mod Envelope Decay 2": 0.5,
        "Shape": 0.25, "Phaser Center": 900.0, "Phaser Feedback": 0.5,
        "Delay Sync": 1.0, "Delay Time": 1300.0, "Delay Feedback": 0.45, "Delay Mix": 0.3, "Master Gain": 1.0,
    }, [("Random 1", "Filter Cutoff", 0.4, 0.5), ("Envelope 2", "Phaser Mix", 0.7, 1.0),
        ("Quillet", "Seq Value One 1", 0.4, 1.0),
        ("LFO 1", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", legacy=legacy("Output Gain", "Accent Power", "Perlin X")),

    # A busy, rattling blues line of thirty-seconds on a Euclidean grid in the seven-note blues
    # scale, its long register mutating quickly and playing the notes itself over a span that a
    # four-bar LFO moves, the second oscillator's interval stepping with an LFO.
    Preset("Clattering Along", {
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0,
        "Clock Rate 1": rate("1/32"), "Clock Len 1": 0.7, "Clock Pattern 1": pattern(9, 16),
        "Osc 1 Wave": 0.85, "Osc 2 Wave": 0.0, "Osc 2 Gain": 0.5, "Osc 2 Pitch": 12.0,
        "Filter Cutoff": 2200.0, "Filter Res": 1.2, "Filter Drive": 2.2,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.5, "Amp Env Sustain": 0.3,
        "Accent Amount": 0.4, "Accent Pattern": accent_pattern(4, 11), "Accent Ghost Notes": 0.6,
        "Scale": scale("Heptatonic Blues"), "Root Note": root("c"), "Quant From": 40.0, "Quant Range": 26.0,
        "Quillet Change 1": 0.4, "Quillet Sequence Length 1": 13.0,
        "LFO Rate 2": rate("1/2"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 1.0,
        "Phaser Mix": 0.4, "Phaser Center": 2500.0, "Phaser Feedback": 0.4,
        "Reverb Mix": 0.12, "Master Gain": 3.0,
    }, [("LFO 2", "Osc 2 Pitch", 0.16, 0.5), ("LFO 2", "Phaser Center", 0.3, 0.5),
        ("LFO 1", "Quant From", 0.17, 0.5)],
        legacy=legacy("Output Gain", *PERLIN, seed=4)),

    # A swung blues riff from the step sequencer in the seven-note blues scale on C: root, minor
    # third bent up to the major, fifth and flat seventh, accents on the off-beats and a wandering
    # filter. A random walk keeps rewriting the fifth, the register nudges the seventh and some
    # steps repeat the note before, so the riff answers itself differently every time round.
    Preset("Dance The Blues", {
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/8"), "Clock Swing 1": 0.33, "Clock Len 1": 0.7,
        "Osc 1 Wave": 0.25, "Osc 2 Wave": 0.75, "Osc 2 Gain": 0.5, "Osc 2 Pitch": -12.0,
        "Filter Cutoff": 1300.0, "Filter Res": 0.8, "Filter Drive": 2.0,
        "Amp Env Attack": 0.02, "Amp Env Decay": 0.6, "Amp Env Sustain": 0.5,
        "Accent Amount": 0.55, "Accent Pattern": accent_pattern(3, 8),
        "Scale": scale("Heptatonic Blues"), "Root Note": root("c"), "Quant From": 36.0, "Quant Range": 24.0,
        "Quillet Change 1": 0.3, "Quillet Sequence Length 1": 5.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/8"), "Seq Steps 1": 4.0, "Seq Probability 1": 0.85,
        "Seq Value One 1": 0.18, "Seq Value Two 1": 0.245, "Seq Value Three 1": 0.285, "Seq Value Four 1": 0.41,
        "Seq Value Five 1": 0.5,
        "Random Rate 1": rate("1/2"), "Random Sync 1": 1.0, "Random Spread 1": 0.8,
        "LFO Rate 1": rate("2 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.5,
        "Delay Sync": 1.0, "Delay Time": 1800.0, "Delay Feedback": 0.3, "Delay Mix": 0.18, "Reverb Mix": 0.15, "Master Gain": 0.0,
    }, [("LFO 1", "Filter Cutoff", 0.35, 0.5), ("Sequencer", "Accent Amount", 0.3, 1.0),
        ("Random 1", "Seq Value Four 1", 0.18, 0.5), ("Quillet", "Seq Value Five 1", 0.12, 0.5),
        ("LFO 2", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", legacy=legacy("Output Gain", "Osc Detune", "PWM Depth")),

    # Low and brassy: two driven saws detuned against each other, each note swelling open with an
    # envelope on the cutoff, quarter notes with a slow tread through C major that a four-bar LFO
    # carries up and down.
    Preset("Elephants", {
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0,
        "Clock Rate 1": rate("1/4"), "Clock Len 1": 0.85,
        "Osc 1 Wave": 0.0, "Osc 2 Wave": 0.0, "Osc 2 Gain": 0.7, "Osc 2 Pitch": 0.0, "Osc 2 Detune": -9.0,
        "Filter Cutoff": 350.0, "Filter Res": 0.7, "Filter Drive": 4.0,
        "Amp Env Attack": 0.15, "Amp Env Decay": 0.8, "Amp Env Sustain": 0.7,
        "Scale": scale("Major"), "Root Note": root("c"), "Quant From": 30.0, "Quant Range": 18.0,
        "Quillet Change 1": 0.55, "Quillet Sequence Length 1": 11.0,
        "Mod Envelope Sync 1": 1.0, "Mod Envelope Rate 1": rate("1/4"), "Mod Envelope Attack 1": 0.45,
        "Mod Envelope Decay 1": 0.5, "Mod Envelope Curve 1": 0.6,
        "LFO Rate 2": 0.55, "Lfo Shape 2": 0.5,
        "Reverb Mix": 0.25, "Reverb Space": 0.75, "Master Gain": -5.0,
    }, [("Envelope 1", "Filter Cutoff", 0.45, 1.0), ("LFO 2", "Osc 1 Detune", 0.08, 0.5),
        ("LFO 1", "Quant From", 0.15, 0.5)],
        legacy=legacy("Output Gain", "Accent Power"), keeps_synth_gain=True),

    # A fuzz lead: square into a hard-driven filter and the wavefolder, the fold depth wandering,
    # a long register mutating fast enough that the line keeps finding new turns.
    Preset("Fuzzy", {
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/8"), "Clock Len 1": 0.8,
        "Osc 1 Wave": 1.0, "Osc 2 Wave": 1.0, "Osc 2 Gain": 0.4, "Osc 2 Detune": 15.0,
        "Filter Cutoff": 2000.0, "Filter Res": 0.9, "Filter Drive": 5.0,
        "Amp Env Attack": 0.02, "Amp Env Decay": 0.7, "Amp Env Sustain": 0.6,
        "Scale": scale("Bebop Minor"), "Root Note": root("c"), "Quant From": 32.0, "Quant Range": 26.0,
        "Quillet Change 1": 0.45, "Quillet Sequence Length 1": 13.0,
        "Random Rate 1": rate("1/2"), "Random Sync 1": 1.0, "Random Spread 1": 0.5, "Random Smooth 1": 0.7,
        "LFO Rate 1": rate("1 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.5,
        "Shape": 0.45, "Delay Sync": 1.0, "Delay Time": 1400.0, "Delay Feedback": 0.3, "Delay Mix": 0.15,
        "Master Gain": -14.0,
    }, [("Random 1", "Shape", 0.4, 0.5), ("LFO 1", "Filter Cutoff", 0.25, 0.5),
        ("LFO 2", "Quant From", 0.17, 0.5)],
        legacy=legacy("Output Gain", "Osc Frequency", "Perlin Y")),

    # Wide leaps: a two-step sequence that throws every other note into the low register and the
    # ones between into the high one, a random walk picking where in each register it lands, so
    # the line jumps an octave or two from here to there between the stereo sides of a ping-pong
    # delay whose time an LFO bends. The notes keep to a user scale built as a chain of fifths, C,
    # G, D, A and E, which rings open at any distance, and a slow LFO lifts and lowers the span
    # over four octaves, so no landing spot comes round often enough to be the line's home.
    Preset("Here and There", {
        "Clock Rate 1": rate("1/12"), "Clock Len 1": 0.6, "Clock Pattern 1": pattern(5, 7),
        "Osc 1 Wave": 0.55, "Osc 2 Wave": 0.5, "Osc 2 Gain": 0.4, "Osc 2 Pitch": 12.0,
        "Filter Cutoff": 2800.0, "Filter Res": 0.5, "Filter Drive": 2.5,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.6, "Amp Env Sustain": 0.35,
        "User Mode": 1.0, "Scale": user_scale(1), "Root Note": root("c"), "Quant From": 24.0, "Quant Range": 48.0,
        "Quillet Change 1": 0.3, "Quillet Sequence Length 1": 6.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/12"), "Seq Steps 1": 1.0, "Seq Value One 1": 0.0,
        "Seq Value Two 1": 0.24,
        "Random Rate 1": rate("1/12"), "Random Sync 1": 1.0, "Random Spread 1": 1.0,
        "Random Rate 2": rate("1/4"), "Random Sync 2": 1.0, "Random Spread 2": 0.6,
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.5,
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.5,
        "Delay Type": 1.0, "Delay Time": 420.0, "Delay Feedback": 0.5, "Delay Mix": 0.35,
        "Reverb Mix": 0.2, "Master Gain": 4.0,
    }, [("Random 2", "Osc 2 Gain", 0.6, 0.5), ("LFO 1", "Delay Time", 0.05, 0.5),
        ("Random 1", "Seq Value One 1", 0.21, 1.0), ("Random 1", "Seq Value Two 1", 0.25, 1.0),
        ("LFO 2", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", user_scales={1: mask(0, 2, 4, 7, 9)},
        legacy=legacy("Output Gain", "Osc Detune", "Perlin X", "Perlin Path")),

    # Major thirds: every note sounds with its major third above on the second oscillator, and the
    # notes keep to the user scale of C, E and G sharp, which divides the octave into major thirds,
    # so the tune steps from note to note by a major third, up or down, and chains of them climb
    # through the augmented chord. The register picks the notes through the step sequencer, which
    # spreads it evenly over nearly two octaves, and a slow LFO shifts that span.
    Preset("Major Thirds", {
        "Clock Rate 1": rate("1/16"), "Clock Len 1": 0.7,
        "Osc 1 Wave": 0.45, "Osc 2 Wave": 0.45, "Osc 2 Gain": 0.75, "Osc 2 Pitch": 4.0,
        "Filter Cutoff": 2300.0, "Filter Res": 0.6, "Filter Drive": 1.6,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.45, "Amp Env Sustain": 0.3,
        "User Mode": 1.0, "Scale": user_scale(5), "Root Note": root("c"), "Quant From": 32.0, "Quant Range": 44.0,
        "Quillet Change 1": 0.5, "Quillet Sequence Length 1": 11.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/16"), "Seq Steps 1": 0.0, "Seq Value One 1": 0.02,
        "LFO Rate 1": rate("2 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.5,
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.5,
        "Delay Sync": 1.0, "Delay Time": 1100.0, "Delay Feedback": 0.35, "Delay Mix": 0.2, "Reverb Mix": 0.2, "Master Gain": 5.0,
    }, [("Quillet", "Seq Value One 1", 0.38, 1.0), ("LFO 2", "Filter Cutoff", 0.2, 0.5),
        ("LFO 1", "Osc 2 Detune", 0.1, 0.5), ("LFO 2", "Quant From", 0.15, 0.5)],
        note_source="Sequencer", user_scales={5: mask(0, 4, 8)},
        legacy=legacy("Output Gain", "Accent Power", "PWM Depth")),

    # A worn tape memory: a soft triangle-like tone in C major, its pitch wavering with a slow LFO
    # on both detunes, the register picking the notes through the step sequencer so the tune keeps
    # to an octave and a half round middle C that a four-bar LFO lifts and lowers, a long dotted
    # delay and a warm room.
    Preset("Other Days ", {
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/8"), "Clock Swing 1": 0.1, "Clock Len 1": 0.8,
        "Osc 1 Wave": 0.4, "Osc 2 Wave": 0.6, "Osc 2 Gain": 0.3, "Osc 2 Pitch": 12.0,
        "Filter Cutoff": 1500.0, "Filter Res": 0.4, "Filter Drive": 1.8,
        "Amp Env Attack": 0.1, "Amp Env Decay": 0.7, "Amp Env Sustain": 0.5, "Amp Env Curve": 0.6,
        "Scale": scale("Major"), "Root Note": root("c"), "Quant From": 49.0, "Quant Range": 23.0,
        "Quillet Change 1": 0.5, "Quillet Sequence Length 1": 9.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/8"), "Seq Steps 1": 0.0, "Seq Value One 1": 0.02,
        "LFO Rate 1": 0.45, "Lfo Shape 1": 0.5,
        "Delay Sync": 1.0, "Delay Time": 1900.0, "Delay Feedback": 0.45, "Delay Mix": 0.3,
        "Delay Filter Cutoff": 2000.0, "Reverb Mix": 0.35, "Reverb Space": 0.6, "Master Gain": 2.0,
    }, [("LFO 1", "Osc 1 Detune", 0.1, 0.5), ("LFO 1", "Osc 2 Detune", 0.14, 0.5),
        ("Quillet", "Seq Value One 1", 0.45, 1.0),
        ("LFO 2", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", legacy=legacy("Output Gain", "Osc Frequency")),

    # Bells from chance: a random walk with a little memory picks the notes through the step
    # sequencer, which keeps them within an octave and a half round middle C that a four-bar LFO
    # lifts and lowers, so phrases come back but never quite the same; an octave-and-fifth partial
    # on top.
    Preset("Pretty Random", {
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0,
        "Clock Rate 1": rate("1/8"), "Clock Len 1": 0.5,
        "Osc 1 Wave": 0.5, "Osc 2 Wave": 0.5, "Osc 2 Gain": 0.35, "Osc 2 Pitch": 19.0,
        "Filter Cutoff": 4000.0, "Filter Res": 0.3, "Filter Drive": 2.0,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.6, "Amp Env Sustain": 0.1, "Amp Env Curve": 0.2,
        "Scale": scale("Major"), "Root Note": root("c"), "Quant From": 49.0, "Quant Range": 23.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/8"), "Seq Steps 1": 0.0, "Seq Value One 1": 0.24,
        "Random Rate 1": rate("1/8"), "Random Sync 1": 1.0, "Random Spread 1": 0.75, "Random Memory 1": 0.25,
        "Random Length 1": 16.0,
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.5,
        "Delay Sync": 1.0, "Delay Time": 1300.0, "Delay Feedback": 0.4, "Delay Mix": 0.3,
        "Reverb Mix": 0.3, "Reverb Space": 0.7, "Master Gain": 6.0,
    }, [("LFO 2", "Osc 2 Gain", 0.4, 0.5), ("LFO 2", "Reverb Mix", 0.2, 0.5),
        ("Random 1", "Seq Value One 1", 0.4, 0.5),
        ("LFO 1", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", legacy=legacy("Output Gain", "Perlin Zoom")),

    # Acid on a Euclidean nine-in-sixteen with its own seven-in-twelve accents, in the phrygian
    # colour of C; the swing rocks with an LFO and a random walk nudges the resonance.
    Preset("Rhythm & Acid", {
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/16"), "Clock Len 1": 0.5, "Clock Pattern 1": pattern(9, 16),
        "Osc 1 Wave": 0.0, "Osc 2 Wave": 1.0, "Osc 2 Gain": 0.3, "Osc 2 Pitch": -12.0,
        "Filter Cutoff": 300.0, "Filter Res": 2.3, "Filter Drive": 2.8,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.45, "Amp Env Sustain": 0.45,
        "Accent Amount": 0.6, "Accent Pattern": accent_pattern(7, 12),
        "Scale": scale("Phrygian Pentatonic"), "Root Note": root("c"), "Quant From": 34.0, "Quant Range": 26.0,
        "Quillet Change 1": 0.35, "Quillet Sequence Length 1": 11.0,
        "LFO Rate 1": rate("2 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.5,
        "Random Rate 2": rate("1/4"), "Random Sync 2": 1.0, "Random Spread 2": 0.4,
        "Mod Envelope Sync 1": 1.0, "Mod Envelope Rate 1": rate("1/16"), "Mod Envelope Attack 1": 0.0,
        "Mod Envelope Decay 1": 0.3,
        "Delay Sync": 1.0, "Delay Time": 1000.0, "Delay Feedback": 0.35, "Delay Mix": 0.15, "Master Gain": -1.0,
    }, [("LFO 1", "Clock Swing 1", 0.4, 0.5), ("Random 2", "Filter Res", 0.25, 0.5),
        ("Envelope 1", "Filter Cutoff", 0.4, 1.0),
        ("LFO 2", "Quant From", 0.17, 0.5)],
        legacy=legacy("Output Gain", "PWM Depth"), keeps_synth_gain=True),

    # A running five-note sequence in sixteenths through A minor whose third step a random walk
    # keeps rewriting anywhere in the octave and whose fifth the register nudges, so the tune
    # evolves one note at a time while a four-bar LFO carries it up and down.
    Preset("Second Sequence", {
        "LFO Rate 1": rate("4 bar"), "Lfo Sync 1": 1.0, "Lfo Shape 1": 0.0,
        "Clock Rate 1": rate("1/16"), "Clock Len 1": 0.55,
        "Osc 1 Wave": 0.3, "Osc 2 Wave": 0.7, "Osc 2 Gain": 0.35, "Osc 2 Pitch": 7.0,
        "Filter Cutoff": 1700.0, "Filter Res": 0.8, "Filter Drive": 1.8,
        "Amp Env Attack": 0.01, "Amp Env Decay": 0.55, "Amp Env Sustain": 0.35,
        "Scale": scale("Major"), "Root Note": root("c"), "Quant From": 47.0, "Quant Range": 22.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/16"), "Seq Steps 1": 4.0, "Seq Probability 1": 0.8,
        "Seq Value One 1": 0.06, "Seq Value Two 1": 0.15, "Seq Value Three 1": 0.33, "Seq Value Four 1": 0.34,
        "Seq Value Five 1": 0.42,
        "Random Rate 1": rate("1/2"), "Random Sync 1": 1.0, "Random Spread 1": 0.6,
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.5,
        "Delay Sync": 1.0, "Delay Time": 1600.0, "Delay Feedback": 0.35, "Delay Mix": 0.2, "Reverb Mix": 0.15, "Master Gain": 5.0,
    }, [("Random 1", "Seq Value Three 1", 0.5, 0.5), ("Quillet", "Seq Value Five 1", 0.2, 0.5),
        ("LFO 2", "Filter Cutoff", 0.3, 0.5),
        ("LFO 1", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", legacy=legacy("Output Gain", "Osc Frequency", "Osc Detune")),

    # The house blues: a triplet shuffle running up the instrument's own blues scale on C, root,
    # fourth, flat fifth, fifth and flat seventh, the top of the run bent by a random walk and the
    # fourth pushed up by the register, with accents and ghost notes, a wah from an envelope on the
    # cutoff and a ping-pong slapback.
    Preset("Vellumbra Blues", {
        "LFO Rate 2": rate("4 bar"), "Lfo Sync 2": 1.0, "Lfo Shape 2": 0.0,
        "Clock Rate 1": rate("1/12"), "Clock Swing 1": 0.2, "Clock Len 1": 0.7,
        "Osc 1 Wave": 0.5, "Osc 2 Wave": 1.0, "Osc 2 Gain": 0.35, "Osc 2 Pitch": -12.0,
        "Filter Cutoff": 900.0, "Filter Res": 1.3, "Filter Drive": 2.0,
        "Amp Env Attack": 0.02, "Amp Env Decay": 0.6, "Amp Env Sustain": 0.45,
        "Accent Amount": 0.6, "Accent Pattern": accent_pattern(3, 7), "Accent Ghost Notes": 0.4,
        "Scale": scale("Vellumbra Blues"), "Root Note": root("c"), "Quant From": 41.0, "Quant Range": 19.0,
        "Quillet Change 1": 0.25, "Quillet Sequence Length 1": 6.0,
        "Seq Sync 1": 1.0, "Seq Rate 1": rate("1/12"), "Seq Steps 1": 4.0, "Seq Probability 1": 0.85,
        "Seq Value One 1": 0.07, "Seq Value Two 1": 0.21, "Seq Value Three 1": 0.295, "Seq Value Four 1": 0.345,
        "Seq Value Five 1": 0.48,
        "Random Rate 1": rate("1/2"), "Random Sync 1": 1.0, "Random Spread 1": 0.8,
        "Mod Envelope Sync 1": 1.0, "Mod Envelope Rate 1": rate("1/8"), "Mod Envelope Attack 1": 0.3,
        "Mod Envelope Decay 1": 0.5,
        "Delay Time": 110.0, "Delay Type": 1.0, "Delay Feedback": 0.3, "Delay Mix": 0.25, "Reverb Mix": 0.18, "Master Gain": 0.0,
    }, [("Envelope 1", "Filter Cutoff", 0.4, 1.0), ("LFO 1", "Osc 2 Detune", 0.1, 0.5),
        ("Random 1", "Seq Value Five 1", 0.2, 0.5), ("Quillet", "Seq Value Two 1", 0.14, 1.0),
        ("LFO 2", "Quant From", 0.17, 0.5)],
        note_source="Sequencer", legacy=legacy("Output Gain", "Accent Power", "Perlin Speed"), keeps_synth_gain=True,
        valueless=("Mod Slot Amount 12",)),
]))

# ---------------------------------------------------------------------------------------------

FIXED_BACK_ROUTES = [("Quant", "Midi Pitch"), ("Clock", "Triggers"), ("Accent", "Accent Mod"),
                     ("Amp Envelope", "Amp Env Level")]


def preset_xml(preset, defaults):
    values = dict(defaults)
    for pid, value in preset.params.items():
        assert pid in values, (preset.name, pid)
        values[pid] = value

    assert 2 <= len(preset.routes) <= 9, preset.name
    routes = []
    for slot, (source, target, amount, polarity) in enumerate(preset.routes, start=1):
        assert target in values, (preset.name, target)
        values["Mod Slot Amount %d" % slot] = amount
        values["Mod Slot Polarity %d" % slot] = polarity
        routes.append('<ROUTE index="%d" occupied="true" from=%s to=%s/>'
                      % (slot, quoteattr(source), quoteattr(preset.route_names.get(target, target))))

    if not preset.keeps_synth_gain:
        del values["Synth Gain"]
    entries = {pid: init_tool.juce_number(v) for pid, v in values.items()}
    for pid, value in preset.legacy.items():
        assert pid not in entries, (preset.name, pid)
        entries[pid] = init_tool.juce_number(value)
    for pid in preset.valueless:
        assert defaults[pid] == values[pid], (preset.name, pid)
        entries[pid] = None

    scales = "".join('<Scale name="%d" scaledata="%d"/>' % (k, preset.user_scales.get(k, 1)) for k in range(12))
    back = FIXED_BACK_ROUTES + [(preset.note_source, "Midi Pitch")]
    back_routes = "".join('<BACKROUTE index="%d" occupied="true" from=%s to=%s/>'
                          % (i, quoteattr(source), quoteattr(target)) for i, (source, target) in enumerate(back))
    params = "".join(('<PARAM id=%s value="%s"/>' % (quoteattr(pid), entries[pid])) if entries[pid] is not None
                     else '<PARAM id=%s/>' % quoteattr(pid)
                     for pid in sorted(entries, key=lambda s: s.encode("utf-8")))
    assert 115 <= len(entries) <= 125, (preset.name, len(entries))

    return ('<Vellumbra><Version version="1"/><MatrixStates><Quant>' + scales + '</Quant></MatrixStates>'
            '<Routes>' + "".join(routes) + '</Routes><BackRoutes>' + back_routes + '</BackRoutes>'
            '<Parameters>' + params + '</Parameters></Vellumbra>')


def main():
    defaults = init_tool.read_parameters()
    if len(defaults) != 115:
        sys.exit("expected 115 parameters, found %d" % len(defaults))

    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<PresetPackage extension="vlpre">', '  <Folder name="presets">']
    for folder, presets in GROUPS:
        lines.append('    <Folder name=%s>' % quoteattr(folder))
        for preset in presets:
            lines.append('      <PresetFile name=%s>%s</PresetFile>'
                         % (quoteattr(preset.name + ".vlpre"), preset_xml(preset, defaults)))
        lines.append('    </Folder>')
    lines += ['  </Folder>', '</PresetPackage>', '']

    out = ROOT / "resources/factory_presets.xml"
    out.write_text("\n".join(lines), encoding="utf-8")
    print("%s: %d presets, %d bytes" % (out.relative_to(ROOT), sum(len(p) for _, p in GROUPS), out.stat().st_size))


if __name__ == "__main__":
    main()
