#!/usr/bin/env bash
# Runs a test program on a virtual display of its own, with a window manager. For tests of the
# keyboard focus and the stacking of windows: on a display shared with other test processes,
# their windows take the focus whenever they open, and a test of where the keys go cannot hold.
#   tests/own-display.sh PROGRAM [ARG ...]
set -euo pipefail
here="$(mktemp -d "${TMPDIR:-/tmp}/vellumbra-display.XXXXXX")"
xvfb="" wm=""
cleanup() {
    [[ -n "$wm" ]] && kill "$wm" 2>/dev/null || true
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$here"
}
trap cleanup EXIT

# Display numbers from 200 up, never a low one: JUCE opens ":0" when DISPLAY is unset, so a
# test that runs a program without a display would find this server there. The server takes its
# number with a lock file of its own and fails at once when another holds it; it writes the
# number once it accepts clients.
display=""
for n in $(shuf -i 200-999 -n 40); do
    : > "$here/display"
    Xvfb ":$n" -displayfd 3 -screen 0 1920x1050x24 -nolisten tcp 3>"$here/display" 2>"$here/server.log" &
    xvfb=$!
    for _ in $(seq 200); do
        [[ -s "$here/display" ]] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.05
    done
    if [[ -s "$here/display" ]]; then
        display="$n"
        break
    fi
    kill "$xvfb" 2>/dev/null || true
    xvfb=""
done
[[ -n "$display" ]] || { echo "no virtual display started" >&2; cat "$here/server.log" >&2; exit 1; }
export DISPLAY=":$display"

openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done

"$@"
