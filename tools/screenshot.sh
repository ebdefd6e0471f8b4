#!/usr/bin/env bash
# Starts the built standalone application on a virtual 1920x1050 screen with a window manager,
# waits until its window shows, and writes a picture of the whole screen.
#   tools/screenshot.sh [out.png] [application]
# With --playing first, the application plays: its audio goes to ALSA's null device (a machine
# without a sound card has nothing else; the engine then runs unpaced, faster than real time),
# the "Always" switch is clicked and four cables are dragged (Random 1 to Cutoff, LFO 1 to
# Osc 1 Wave, Envelope 1 to Resonance, Sequencer to Osc 2 Transpose); two pictures one second
# apart are written, out-1.png and out-2.png.
#   tools/screenshot.sh --playing [out] [application]
set -euo pipefail
script="$(realpath "$0")"
cd "$(dirname "$0")/.."
source tools/standalone-session.sh

# The inner part runs on the virtual display (this script again, with --inner first). The
# application gets a home of its own, so the picture never depends on (or changes) the settings
# of whoever runs this.
inner() {
    local out="$1" app="$2" playing="$3"
    new_home "$playing"
    start_window_manager
    start_application "$session_home" "$app" || { stop_session; return 1; }

    local status=0
    if [[ $playing == 1 ]]; then
        find_editor
        start_playing
        sleep 2
        { import -window root "$out-1.png" && echo "wrote $out-1.png" && sleep 1 \
            && import -window root "$out-2.png" && echo "wrote $out-2.png"; } || status=1
    else
        { import -window root "$out" && echo "wrote $out"; } || status=1
    fi

    stop_session
    return $status
}

if [[ "${1:-}" == "--inner" ]]; then
    inner "$2" "$3" "$4"
    exit $?
fi

playing=0
if [[ "${1:-}" == "--playing" ]]; then
    playing=1
    shift
fi

out="$(realpath -m "${1:-screenshot.png}")"
app="$(realpath -m "${2:-build/Vellumbra_artefacts/Release/Standalone/Vellumbra}")"

require_tools xvfb-run openbox import xwininfo xdotool

if [[ ! -x "$app" ]]; then
    echo "no application at $app (build the Vellumbra_Standalone target first)" >&2
    exit 1
fi

xvfb-run -a -s "-screen 0 1920x1050x24" bash "$script" --inner "$out" "$app" "$playing"
