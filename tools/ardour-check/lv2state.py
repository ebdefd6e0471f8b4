#!/usr/bin/env python3
"""The plug-in's own state as Ardour keeps it for an LV2: the newest state folder under the
session's plugins folder, whose state string is JUCE's base64 of the plug-in's chunk.

Usage: lv2state.py SESSION/plugins MAGIC [PARAMETER-ID ...]
Prints where the chunk was found, then "VALUE id=value" for each parameter named ("missing" when
the chunk holds none). Exits 1 when there is no state or no chunk in it."""
import glob
import os
import re
import sys

# JUCE's MemoryBlock::toBase64Encoding: the byte count, a dot, then six bits a character, lowest
# bit first, from its own table.
TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64(text):
    size, _, chars = text.partition(".")
    raw = bytearray(int(size))
    for i, ch in enumerate(chars):
        v = TABLE.index(ch)
        for b in range(6):
            byte, bit = divmod(i * 6 + b, 8)
            if v >> b & 1 and byte < len(raw):
                raw[byte] |= 1 << bit
    return bytes(raw)


def main():
    plugins, magic, ids = sys.argv[1], sys.argv[2].encode(), sys.argv[3:]
    folders = glob.glob(os.path.join(plugins, "*", "state*"))
    if not folders:
        print("  no LV2 state folder under", plugins)
        return 1
    newest = max(folders, key=lambda p: int(re.sub(r"\D", "", os.path.basename(p)) or 0))
    ttl = open(os.path.join(newest, "state.ttl")).read()
    m = re.search(r'StateString> "([^"]+)"', ttl)
    if not m:
        print("  no state string in", newest)
        return 1
    raw = juce_base64(m.group(1))
    at = raw.find(magic)
    print("  chunk: %d bytes in %s, %r at offset %d" % (len(raw), os.path.relpath(newest, plugins), magic.decode(), at))
    if at < 0:
        return 1
    text = raw[at + 8:].decode("utf-8", "replace")
    for pid in ids:
        v = re.search(r'<PARAM id="%s" value="([^"]*)"' % re.escape(pid), text)
        print("VALUE %s=%s" % (pid, v.group(1) if v else "missing"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
