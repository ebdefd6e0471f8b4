#!/usr/bin/env bash
# Kills the standalone application while it writes its settings, round after round, then starts it
# once more and quits it normally. Prints, per round, whether the settings file was left whole and
# whether it holds the old or the new text, then the temporary settings files the kills left in
# ~/.config and how many of them are still there after the last start (0 is right).
#
# Each round: start without a display in a home of its own (ALSA's null device for audio), wait
# until the application has taken over SIGTERM (its quit request, which saves the settings at the
# next 50 ms poll of the signal), send SIGTERM, and SIGKILL 0-89 ms after it. The delays come from
# a seeded generator, so a run repeats.
#
# Usage: tools/settings-kill-check.sh [build folder] [rounds] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-30}"
RANDOM="${3:-33}"
app="$build/Vellumbra_artefacts/Release/Standalone/Vellumbra"
[[ -x "$app" ]] || app="$build/Vellumbra_artefacts/Debug/Standalone/Vellumbra"
[[ -x "$app" ]] || { echo "no standalone application under $build" >&2; exit 2; }

home="$(mktemp -d "${TMPDIR:-/tmp}/vellumbra-kill.XXXXXX")"
printf 'pcm.!default { type null }\n' > "$home/.asoundrc"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

settings="$home/.config/Vellumbra.settings"

start() {
    HOME="$home" DISPLAY=none "$app" >>"$home/app.log" 2>&1 &
    pid=$!
    # SIGTERM is bit 15 of the caught-signal mask once the application has installed its handler.
    for _ in $(seq 1 400); do
        local caught
        caught="$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)"
        [[ -n "$caught" ]] && (( (16#$caught >> 14) & 1 )) && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.025
    done
    echo "the application did not come up; its log:" >&2
    cat "$home/app.log" >&2
    exit 2
}

whole() { [[ -f "$settings" ]] && python3 -c 'import sys, xml.etree.ElementTree as e; e.parse(sys.argv[1])' "$settings" 2>/dev/null; }
# JUCE's own temporary names (earlier builds) and the writer's.
leftovers() { find "$home/.config" -maxdepth 1 -regextype posix-extended -regex '.*/(Vellumbra_temp[0-9a-f_]+\.settings|\.vlmb-[a-z0-9]{6})' 2>/dev/null | wc -l; }

forget_state() {
    whole || return 0
    python3 - "$settings" <<'PY'
import sys, xml.etree.ElementTree as e
tree = e.parse(sys.argv[1])
for value in tree.getroot().findall("VALUE"):
    if value.get("name") == "filterState":
        tree.getroot().remove(value)
tree.write(sys.argv[1], encoding="UTF-8", xml_declaration=True)
PY
}

broken=0 kept=0 renewed=0 littered=0
for round in $(seq 1 "$rounds"); do
    # Without its saved state the application has something to write when it quits; otherwise
    # it would find every value unchanged and write nothing.
    forget_state
    before="$(sha1sum "$settings" 2>/dev/null | cut -d' ' -f1 || true)"
    start
    delay=$(( RANDOM % 90 ))
    kill -TERM "$pid"
    sleep "0.$(printf '%03d' "$delay")"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    after="$(sha1sum "$settings" 2>/dev/null | cut -d' ' -f1 || true)"
    if [[ -e "$settings" ]] && ! whole; then
        broken=$((broken + 1)); state=broken
    elif [[ "$before" == "$after" ]]; then
        kept=$((kept + 1)); state=old
    else
        renewed=$((renewed + 1)); state=new
    fi
    count="$(leftovers)"
    littered=$((littered + count))
    printf 'round %2d: SIGKILL %2d ms after SIGTERM, settings %s, temporary files %d\n' "$round" "$delay" "$state" "$count"
done

start
kill -TERM "$pid"
wait "$pid" || true
pid=""
after_start="$(leftovers)"

echo "settings after the kills: $kept old, $renewed new, $broken broken"
echo "temporary settings files left by $rounds kills: $littered; after one more start: $after_start"
[[ "$broken" == 0 && "$after_start" == 0 ]]
