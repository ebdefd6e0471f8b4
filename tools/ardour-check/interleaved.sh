#!/usr/bin/env bash
# Runs the Ardour check on several bundles in turn, N rounds (VST3, LV2, VST3, LV2, ...), and counts
# for each bundle the runs that held, and the ardour7-lua runs that Ardour ended by a signal (an
# abort in its own teardown shows as exit 134): those of the reopening phase, which exports.
# Usage: interleaved.sh N /path/to/Plugin.vst3 /path/to/Plugin.lv2 ...   (env: WORK=/tmp/ardour-rounds)
# The bundles are copied first, so that a build during the rounds changes nothing.
set -u
ROUNDS=${1:?usage: interleaved.sh N bundle...}
shift
WORK=${WORK:-/tmp/ardour-rounds}
HERE=$(cd "$(dirname "$0")" && pwd)
rm -rf "$WORK"
mkdir -p "$WORK/bundles"
bundles=()
for b in "$@"; do
    cp -a "$(realpath "$b")" "$WORK/bundles/"
    bundles+=("$WORK/bundles/$(basename "$b")")
done

declare -A held aborted crashed
for b in "${bundles[@]}"; do held[$b]=0 aborted[$b]=0 crashed[$b]=0; done

for round in $(seq "$ROUNDS"); do
    for b in "${bundles[@]}"; do
        kind=${b##*.}
        log="$WORK/round-$round.$kind.log"
        WORK="$WORK/run-$kind" bash "$HERE/run.sh" "$b" >"$log" 2>&1
        summary=$(tail -1 "$log")
        grep -q ": OK " <<<"$summary" && held[$b]=$((held[$b] + 1))
        # An exit above 128 is a signal: Ardour ended the process, not the script.
        while read -r phase rc; do
            if [ "$rc" -gt 128 ]; then
                crashed[$b]=$((crashed[$b] + 1))
                [ "$phase" = reopen ] && aborted[$b]=$((aborted[$b] + 1))
            fi
        done <"$WORK/run-$kind/exits"
        echo "round $round $kind: $summary; ardour7-lua exits: $(tr '\n' ' ' <"$WORK/run-$kind/exits")"
    done
done

for b in "${bundles[@]}"; do
    echo "$(basename "$b"): $ROUNDS runs, ${held[$b]} held, ${aborted[$b]} exporting runs ended by a signal," \
        "${crashed[$b]} ardour7-lua runs ended by a signal in all"
done
