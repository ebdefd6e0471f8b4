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

# The window manager must have announced itself before the tests open windows: a window it never
# takes on is never stacked or focused as the tests expect. On a loaded machine it may take a while,
# or die while starting; it is started again then, and without it after 60 s nothing runs.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
for attempt in 1 2 3; do
    openbox >"$here/wm-$attempt.log" 2>&1 &
    wm=$!
    for _ in $(seq 400); do
        wm_up && break
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.05
    done
    wm_up && break
    kill "$wm" 2>/dev/null || true
    wm=""
done
if ! wm_up; then
    echo "the window manager did not start on display :$display within 60 s; its logs:" >&2
    cat "$here"/wm-*.log >&2 || true
    exit 1
fi

"$@"
