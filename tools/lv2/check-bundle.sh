#!/usr/bin/env bash
# Checks the built LV2 bundle as a host and a validator read it (Debian's lilv-utils, sordi and the
# LV2 schemas of lv2-dev):
# - lilv finds the plug-in in the bundle's folder under its URI;
# - lv2info gives it the instrument class, one input port of MIDI events (an atom sequence), a left
#   and a right audio output and no audio input, and all its parameters (LV2 parameters that the
#   plug-in takes through that input, which lv2info shows only in its turtle dump);
# - sord_validate finds no fault in the bundle's turtle against the schemas, but for the one that
#   needs a schema Debian does not install (doap:Project, the domain of doap:maintainer and
#   doap:release).
# Usage: check-bundle.sh /path/to/Vellumbra.lv2 URI PARAMETER-COUNT
set -euo pipefail
bundle=$(realpath "${1:?usage: check-bundle.sh bundle uri parameter-count}")
uri=${2:?usage: check-bundle.sh bundle uri parameter-count}
parameters=${3:?usage: check-bundle.sh bundle uri parameter-count}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# Only this bundle and the schemas: an installed copy of the plug-in must not answer for it.
export LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"
lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri"
echo "lv2ls lists $uri"

lv2info "$uri" >"$scratch/info.txt"
lv2info -p "$scratch/plugin.ttl" "$uri" >/dev/null
grep -qE '^\s*Class:\s+Instrument Plugin$' "$scratch/info.txt" || fail "not of the instrument class"

# One port record per port, "Port N:" to the next blank line, with its types on one line.
awk '/^\tPort [0-9]+:/ { if (p) print p; p = "" } /^\t\t/ { p = p " " $0 } END { if (p) print p }' \
    "$scratch/info.txt" >"$scratch/ports.txt"
count() { grep -cE "$1" "$scratch/ports.txt" || true; }
audio_out=$(grep -E 'AudioPort' "$scratch/ports.txt" | grep -c 'OutputPort' || true)
audio_in=$(grep -E 'AudioPort' "$scratch/ports.txt" | grep -c 'InputPort' || true)
atom_in=$(grep -E 'AtomPort' "$scratch/ports.txt" | grep -c 'InputPort' || true)
[ "$audio_out" -eq 2 ] && [ "$audio_in" -eq 0 ] || fail "$audio_in audio inputs and $audio_out audio outputs"
[ "$(count 'Designation: http://lv2plug.in/ns/ext/port-groups#left')" -eq 1 ] \
    && [ "$(count 'Designation: http://lv2plug.in/ns/ext/port-groups#right')" -eq 1 ] || fail "no left and right output"
[ "$atom_in" -eq 1 ] || fail "$atom_in atom inputs"
[ "$(count 'Designation: http://lv2plug.in/ns/lv2core#enabled')" -eq 1 ] || fail "no port for the host's bypass"

python3 - "$scratch/plugin.ttl" "$parameters" <<'EOF' || fail "the turtle dump does not show the MIDI input or the parameters"
import re, sys
ttl, want = open(sys.argv[1]).read(), int(sys.argv[2])
inputs = [p for p in re.findall(r"\[(.*?)\]", ttl, re.S) if "InputPort" in p and "AtomPort" in p]
midi = [p for p in inputs if "atom#Sequence" in p and "midi#MidiEvent" in p]
writable = re.search(r"patch#writable>(.*?);", ttl, re.S)
count = len(re.findall(r"<[^>]+>", writable.group(1))) if writable else 0
print("atom inputs of MIDI events: %d; parameters: %d" % (len(midi), count))
sys.exit(0 if len(inputs) == 1 and len(midi) == 1 and count == want else 1)
EOF
echo "lv2info: an instrument, one MIDI input, a stereo output, $parameters parameters, the host's bypass"

# Every schema that lv2-dev installs, and the bundle.
schemas=()
for spec in atom buf-size core data-access dynmanifest event instance-access log midi morph options parameters \
    patch port-groups port-props presets resize-port schemas state time ui units uri-map urid worker; do
    [ -d "/usr/lib/lv2/$spec.lv2" ] && schemas+=("/usr/lib/lv2/$spec.lv2"/*.ttl)
done
[ "${#schemas[@]}" -gt 0 ] || fail "no LV2 schemas under /usr/lib/lv2 (Debian's lv2-dev)"
sord_validate "${schemas[@]}" "$bundle"/*.ttl >"$scratch/validate.txt" 2>&1 || true
python3 - "$scratch/validate.txt" <<'EOF' || fail "sord_validate finds faults in the bundle's turtle"
import sys
text = open(sys.argv[1]).read()
errors = [e.strip() for e in text.split("error: ")[1:]]
others = [e for e in errors if not e.startswith("Subject not in domain <http://usefulinc.com/ns/doap#Project>")]
for e in others:
    print("  " + " | ".join(e.splitlines()))
print("sord_validate: %d faults, %d of them only for want of the doap schema" % (len(errors), len(errors) - len(others)))
sys.exit(1 if others else 0)
EOF
