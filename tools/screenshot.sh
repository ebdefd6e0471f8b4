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

# The inner part runs on the virtual display (this script again, with --inner first). The
# application gets a home of its own, so the picture never depends on (or changes) the settings
# of whoever runs this.
# Holder coordinates of the editor's controls at 1344x913, from the module layout.
play() {
    local pid="$1" out="$2"
    local wid X Y WIDTH HEIGHT SCREEN WINDOW
    wid="$(xdotool search --pid "$pid" --name '^Vellumbra$' | head -1)"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    # The editor fills the window's bottom-right corner inside a border as wide as the sides.
    local border=$(( (WIDTH - 1344) / 2 ))
    local ox=$(( X + border )) oy=$(( Y + HEIGHT - 913 - border ))
    at() { echo $(( ox + $1 )) $(( oy + $2 )); }
    cable() {
        xdotool mousemove $(at "$1" "$2") mousedown 1
        for step in 1 2 3 4 5 6 7 8; do
            xdotool mousemove $(at $(( $1 + ($3 - $1) * step / 8 )) $(( $2 + ($4 - $2) * step / 8 )))
            sleep 0.05
        done
        xdotool mouseup 1
        sleep 0.3
    }
    xdotool mousemove $(at 1201 847) click 1
    cable 188 248 944 47      # Random 1 -> Cutoff
    cable 602 248 55 47       # LFO 1 -> Osc 1 Wave
    cable 1116 586 1015 47    # Envelope 1 -> Resonance
    cable 496 586 296 47      # Sequencer -> Osc 2 Transpose
    xdotool mousemove $(at 700 905)
    sleep 2
    import -window root "$out-1.png" && echo "wrote $out-1.png"
    sleep 1
    import -window root "$out-2.png" && echo "wrote $out-2.png"
}

inner() {
    local out="$1" app="$2" playing="$3"
    local home
    home="$(mktemp -d "${TMPDIR:-/tmp}/vellumbra-shot.XXXXXX")"
    if [[ $playing == 1 ]]; then
        printf 'pcm.!default { type null }\n' > "$home/.asoundrc"
    fi

    openbox >/dev/null 2>&1 &
    local wm=$!
    # The application's window must not open before the window manager runs, or it stays
    # undecorated while a later one is decorated: the pictures and the clicks would differ.
    for _ in $(seq 1 40); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.25
    done
    HOME="$home" "$app" >"$home/app.log" 2>&1 &
    local pid=$!

    local shown=0
    for _ in $(seq 1 120); do
        if xwininfo -root -tree 2>/dev/null | grep -q '"Vellumbra"'; then
            shown=1
            break
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            break
        fi
        sleep 0.25
    done

    local status=0
    if [[ $shown == 1 ]]; then
        # Let the first passes and paints land before the picture.
        sleep 2
        if [[ $playing == 1 ]]; then
            play "$pid" "$out" || status=1
        elif import -window root "$out"; then
            echo "wrote $out"
        else
            status=1
        fi
    else
        echo "the window never showed; application log:" >&2
        cat "$home/app.log" >&2 || true
        status=1
    fi

    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
    rm -rf "$home"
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

for tool in xvfb-run openbox import xwininfo xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing (Debian: apt-get install xvfb xauth openbox imagemagick x11-utils xdotool)" >&2
        exit 1
    fi
done

if [[ ! -x "$app" ]]; then
    echo "no application at $app (build the Vellumbra_Standalone target first)" >&2
    exit 1
fi

xvfb-run -a -s "-screen 0 1920x1050x24" bash "$script" --inner "$out" "$app" "$playing"
