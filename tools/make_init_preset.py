#!/usr/bin/env python3
"""Writes resources/init.vlpre, the state the control panel's "init" item restores.

The parameter IDs and defaults are read from src/parameters/params.h and src/parameters/params.cpp, so
rerun this after changing a default:

    python3 tools/make_init_preset.py

The file is a state chunk exactly as the processor writes one: "VC2!", the little-endian length
of the text, the XML on one line, a zero byte. Numbers are spelled the way JUCE spells a float
parameter's value in a saved tree, so the file reads like any state the plug-in saved itself.
"""

import re
import struct
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# The few values the init sound keeps away from the parameter defaults. The three stored as 0.7
# lie outside their parameters' ranges on purpose: loading snaps them to the nearest legal value.
OVERRIDES = {
    "Amp Env Sustain": 0.48,
    "Filter Res": 0.71,
    "Delay Time": 201.0,
    "Seq Steps 1": 0.7,
    "Random Length 1": 0.7,
    "Random Length 2": 0.7,
}

# The init state still names the synth gain by its older identifier, as the states of earlier
# builds do; loading gives "Synth Gain" its default.
RENAMED = {"Synth Gain": ("Output Gain", 1.0)}

SCALE_COUNT = 12
BACK_ROUTES = [
    ("Quant", "Midi Pitch"),
    ("Clock", "Triggers"),
    ("Accent", "Accent Mod"),
    ("Amp Envelope", "Amp Env Level"),
    ("Quillet", "Midi Pitch"),
]


def read_parameters():
    header = (ROOT / "src/parameters/params.h").read_text()
    source = (ROOT / "src/parameters/params.cpp").read_text()

    ids = dict(re.findall(r'juce::ParameterID\s+(\w+)\s*\{\s*"([^"]+)"', header))
    number = r"\s*(-?[\d.]+)f?"
    defaults = {}

    # An optional last argument (a display name) may follow the default.
    single = re.compile(r"addFloat\s*\(\s*layout\s*,\s*(\w+)\s*," + r"\s*,".join([number] * 5)
                        + r"\s*(?:,[^)]*)?\)")
    for name, *args in single.findall(source):
        defaults[ids[name]] = float(args[4])

    # Parameters made in a loop over a list of constants share the one call after the list.
    looped = re.compile(r"for\s*\(\s*const auto\*\s*\w+\s*:\s*\{(.*?)\}\s*\)\s*addFloat\s*\(\s*layout\s*,\s*\*\w+\s*,"
                        + r"\s*,".join([number] * 5) + r"\s*\)", re.S)
    for names, *args in looped.findall(source):
        for name in re.findall(r"&(\w+)", names):
            defaults[ids[name]] = float(args[4])

    return defaults


def float32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def trim_fraction(text):
    # Trailing zeros go, but one digit always stays after the point.
    if "." not in text:
        return text
    whole, fraction = text.split(".")
    fraction = fraction.rstrip("0") or "0"
    return whole + "." + fraction


def juce_number(value):
    """A float parameter's value as JUCE writes it into a tree (float widened to double)."""
    v = float32(value)
    a = abs(v)
    if a >= 1.0e6 or a <= 1.0e-5:
        if v == 0.0:
            return "0.0"
        mantissa, exponent = ("%.15e" % v).split("e")
        return trim_fraction(mantissa) + "e" + str(int(exponent))
    if float(int(v)) == v:
        return "%.1f" % v
    if a < 1.0:
        places = 16 if a >= 1e-1 else 17 if a >= 1e-2 else 18 if a >= 1e-3 else 19 if a >= 1e-4 else 20
    elif a < 1e1:
        places = 15
    elif a < 1e2:
        places = 14
    elif a < 1e3:
        places = 13
    elif a < 1e4:
        places = 12
    elif a < 1e5:
        places = 11
    else:
        places = 10
    return trim_fraction("%.*f" % (places, v))


def build_text(defaults):
    values = dict(defaults)
    for pid, value in OVERRIDES.items():
        assert pid in values, pid
        values[pid] = value
    for pid, (stored, value) in RENAMED.items():
        del values[pid]
        values[stored] = value

    scales = "".join('<Scale name="%d" scaledata="1"/>' % k for k in range(SCALE_COUNT))
    back_routes = "".join('<BACKROUTE index="%d" occupied="true" from="%s" to="%s"/>' % (i, source, target)
                          for i, (source, target) in enumerate(BACK_ROUTES))
    # Sorted by character code, as the parameter tree lists its children.
    params = "".join('<PARAM id="%s" value="%s"/>' % (pid, juce_number(values[pid]))
                     for pid in sorted(values, key=lambda s: s.encode("utf-8")))

    return ('<?xml version="1.0" encoding="UTF-8"?> <Vellumbra><Version version="1"/>'
            '<MatrixStates><Quant>' + scales + '</Quant></MatrixStates><Routes/>'
            '<BackRoutes>' + back_routes + '</BackRoutes>'
            '<Parameters>' + params + '</Parameters></Vellumbra>')


def main():
    defaults = read_parameters()
    if len(defaults) != 115:
        sys.exit("expected 115 parameters, found %d" % len(defaults))

    text = build_text(defaults).encode("utf-8")
    chunk = b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"

    out = ROOT / "resources/init.vlpre"
    out.write_bytes(chunk)
    print("%s: %d bytes" % (out.relative_to(ROOT), len(chunk)))


if __name__ == "__main__":
    main()
