#!/usr/bin/env bash
# Kills a program that saves one user preset over and over through the preset library's own save
# (tests/tools/PresetSaveLoop.cpp), round after round. Prints, per round, whether the preset file
# was left whole and how many temporary files the kill left in the preset folder, then how many
# are still there after the next scan (0 is right).
#
# Each round: start the saver in a home of its own, wait for its first save, and SIGKILL it 0-50 ms
# later. The delays come from a seeded generator, so a run repeats.
#
# Usage: tools/preset-kill-check.sh [build folder] [rounds] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-50}"
RANDOM="${3:-39}"
saver="$build/tests/vellumbra_preset_save_loop"
[[ -x "$saver" ]] || { echo "no $saver: build the target vellumbra_preset_save_loop" >&2; exit 2; }

home="$(mktemp -d "${TMPDIR:-/tmp}/vellumbra-preset-kill.XXXXXX")"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

user="$home/Music/Vellumbra/Presets/User"
name="Kill Check"
leftovers() { find "$user" -maxdepth 1 -type f \( -name '.vlmb-*' -o -name '.*.saving*.tmp' \) 2>/dev/null | wc -l; }

broken=0 whole=0 littered=0
for round in $(seq 1 "$rounds"); do
    log="$home/saver.log"
    : >"$log"
    HOME="$home" "$saver" save "$name" >"$log" 2>&1 &
    pid=$!
    for _ in $(seq 1 800); do
        grep -q '^saved' "$log" && break
        kill -0 "$pid" 2>/dev/null || { echo "the saver ended early; its log:" >&2; cat "$log" >&2; exit 2; }
        sleep 0.005
    done
    delay=$(( RANDOM % 51 ))
    sleep "0.$(printf '%03d' "$delay")"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
    saves="$(grep -c '^saved' "$log" || true)"
    count="$(leftovers)"
    littered=$((littered + count))
    state="$(HOME="$home" "$saver" check "$name")"
    [[ "$state" == whole ]] && whole=$((whole + 1)) || broken=$((broken + 1))
    printf 'round %2d: SIGKILL %2d ms after the first save (%3d saves finished), preset %s, temporary files %d\n' \
        "$round" "$delay" "$saves" "$state" "$count"
done

before_scan="$(ls -A "$user" | wc -l)"
HOME="$home" "$saver" scan
after_scan="$(leftovers)"

echo "preset after the kills: $whole whole, $broken broken"
echo "temporary preset files left by $rounds kills: $littered; after the next scan: $after_scan"
echo "entries in User before the scan: $before_scan; after it: $(ls -A "$user" | wc -l)"
[[ "$broken" == 0 && "$after_scan" == 0 ]]
