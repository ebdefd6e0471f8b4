# Shared by the scripts that drive the built standalone application on a virtual screen
# (tools/screenshot.sh, tools/input-check.sh); sourced, not run.
#
# Holder coordinates of the editor's controls at 1344x913 come from the module layout.

# Makes the application a home of its own (its settings and presets never touch the caller's),
# with ALSA's null device as its audio output when $1 is 1. Sets session_home.
new_home() {
    session_home="$(mktemp -d "${TMPDIR:-/tmp}/vellumbra-session.XXXXXX")"
    if [[ "${1:-0}" == 1 ]]; then
        printf 'pcm.!default { type null }\n' > "$session_home/.asoundrc"
    fi
}

# Starts the window manager and waits until it has announced itself: a window opened before that
# stays undecorated while a later one is decorated, so pictures and clicks would differ. Sets wm.
start_window_manager() {
    openbox >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 1 40); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.25
    done
}

# Starts the application with HOME=$1 and waits until its window shows. Sets app_pid; fails when
# the window never shows (the application's log then goes to stderr).
start_application() {
    local home="$1" app="$2"
    HOME="$home" "$app" >"$home/app.log" 2>&1 &
    app_pid=$!
    for _ in $(seq 1 120); do
        if xwininfo -root -tree 2>/dev/null | grep -q '"Vellumbra"'; then
            # Let the first passes and paints land.
            sleep 2
            return 0
        fi
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.25
    done
    echo "the window never showed; application log:" >&2
    cat "$home/app.log" >&2 || true
    return 1
}

# Finds the editor in the application's window. Sets wid, ox and oy (the editor's top left on
# the screen): the editor fills the window's bottom-right corner inside a border as wide as the
# sides.
find_editor() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    wid="$(xdotool search --pid "$app_pid" --name '^Vellumbra$' | head -1)"
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    local border=$(( (WIDTH - 1344) / 2 ))
    ox=$(( X + border ))
    oy=$(( Y + HEIGHT - 913 - border ))
}

# Screen coordinates of a point of the editor.
at() { echo $(( ox + $1 )) $(( oy + $2 )); }

# Finds the Preset Manager, a window inside the application's window. Sets pm (its window) and px,
# py (the screen position of its 600x500 content, under its title bar and inside its border);
# fails when it is not there.
find_preset_manager() {
    pm="$(xdotool search --name '^Preset Manager$' 2>/dev/null | head -1 || true)"
    [[ -n "$pm" ]] || return 1
    local info x y w h
    info="$(xwininfo -id "$pm" 2>/dev/null)" || return 1
    x="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
    y="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
    w="$(sed -n 's/.*Width: *//p' <<<"$info")"
    h="$(sed -n 's/.*Height: *//p' <<<"$info")"
    local border=$(( (w - 600) / 2 ))
    px=$(( x + border ))
    py=$(( y + h - 500 - border ))
}

# Polls a condition every tenth of a second for up to 3 s.
within_3s() {
    for _ in $(seq 1 30); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# A fingerprint of a screen area, and whether the area now shows something else.
area_print() { import -window root -crop "$3x$4+$1+$2" +repage ppm:- 2>/dev/null | md5sum; }
area_differs() { [[ "$(area_print "$2" "$3" "$4" "$5")" != "$1" ]]; }
area_same() { [[ "$(area_print "$2" "$3" "$4" "$5")" == "$1" ]]; }

# Whether a window is on screen (mapped, and every window it lies in too).
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Drags a cable from a module's handle at ($1, $2) to a control at ($3, $4).
cable() {
    xdotool mousemove $(at "$1" "$2") mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $(at $(( $1 + ($3 - $1) * step / 8 )) $(( $2 + ($4 - $2) * step / 8 )))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.3
}

# Clicks "Always" and drags four cables: Random 1 to Cutoff, LFO 1 to Osc 1 Wave, Envelope 1 to
# Resonance, Sequencer to Osc 2 Transpose. The pointer is then parked below the panels.
start_playing() {
    xdotool mousemove $(at 1201 847) click 1
    cable 188 248 944 47      # Random 1 -> Cutoff
    cable 602 248 55 47       # LFO 1 -> Osc 1 Wave
    cable 1116 586 1015 47    # Envelope 1 -> Resonance
    cable 496 586 296 47      # Sequencer -> Osc 2 Transpose
    xdotool mousemove $(at 700 905)
}

# Ends what start_window_manager and start_application started and removes the home.
stop_session() {
    [[ -n "${app_pid:-}" ]] && { kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; }
    [[ -n "${wm:-}" ]] && { kill "$wm" 2>/dev/null || true; wait "$wm" 2>/dev/null || true; }
    [[ -n "${session_home:-}" ]] && rm -rf "$session_home"
    return 0
}

# Fails with a hint when one of the given programs is missing.
require_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$tool is missing (Debian: apt-get install xvfb xauth openbox imagemagick x11-utils xdotool)" >&2
            return 1
        fi
    done
}

# The entry of a check that tries things a number of times: "--inner APP TRIES" runs the script's
# own `inner` on the virtual screen; otherwise "[tries] [application]" starts a virtual screen and
# runs the script ($script) again inside it.
#   run_tries DEFAULT_TRIES "TOOL ..." "$@"
run_tries() {
    local default_tries="$1" tools="$2"
    shift 2
    if [[ "${1:-}" == "--inner" ]]; then
        inner "$2" "$3"
        exit $?
    fi
    local tries="${1:-$default_tries}" app
    app="$(realpath -m "${2:-build/Vellumbra_artefacts/Release/Standalone/Vellumbra}")"
    # shellcheck disable=SC2086 # one word a tool
    require_tools $tools || exit 1
    if [[ ! -x "$app" ]]; then
        echo "no application at $app (build the Vellumbra_Standalone target first)" >&2
        exit 1
    fi
    xvfb-run -a -s "-screen 0 1920x1050x24" bash "$script" --inner "$app" "$tries"
}
