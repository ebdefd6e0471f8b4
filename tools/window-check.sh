#!/usr/bin/env bash
# Checks, with real input through the X server, what a player meets around the Preset Manager,
# the key board and the audio device: starts the built standalone application on a virtual
# 1920x1050 screen with a window manager, lets it play (as tools/screenshot.sh --playing does),
# then tries each of these the given number of times and counts the successes:
#   - minimise: Presets, Save, then the application's window minimised with the name prompt open:
#     the Preset Manager goes with it; restored, it is back in front with its prompt, which takes
#     the typed name (the preset file exists within 3 s);
#   - delete: a factory preset chosen, Delete: the warning notice at once (its icon's colour, and
#     no question's), which Return closes while the Preset Manager stays;
#   - keys: with the audio device switched off ("<< none >>" in the audio settings) after it has
#     played: "User Scales", three keys clicked on and off again, "Preset Scales": the key board
#     shows each step at once and lights no lamp.
# Once: while the device is off the title bar says so (the line's colour there), and when it is
# on again the line goes and the key board keeps the steps clicked while it was off.
#   tools/window-check.sh [tries] [application]
# Exits 0 when every try and check succeeded. The application gets a home of its own.
set -euo pipefail
script="$(realpath "$0")"
cd "$(dirname "$0")/.."
source tools/standalone-session.sh

has_focus() { [[ "$(xdotool getwindowfocus -f 2>/dev/null)" == "$1" ]]; }

# How many pixels of an area have a colour (within a small fuzz).
count_colour() {
    import -window root -crop "$3x$4+$1+$2" +repage ppm:- 2>/dev/null \
        | convert ppm:- -fuzz 4% -fill black +opaque "$5" -fill white -opaque "$5" -format '%[fx:round(mean*w*h)]' info:
}
has_colour() { (( $(count_colour "$@") > ${6:-20} )); }
lacks_colour() { (( $(count_colour "$@") == 0 )); }

# The application window's top left (its own title bar is drawn inside it). Sets wx, wy.
window_origin() {
    local info
    info="$(xwininfo -id "$wid")"
    wx="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
    wy="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
}

#------------------------------------------------------------------------------
# Minimising with the name prompt open, then restoring.
minimise_try() {
    local name="$1" file="$session_home/Music/Vellumbra/Presets/User/$1.vlpre"
    local pm px py
    xdotool mousemove $(at 1279 857) click 1
    within_3s find_preset_manager || { echo "  no Preset Manager" >&2; return 1; }
    local cx=$(( px + 300 )) cy=$(( py + 250 ))
    local before
    before="$(area_print $(( cx - 100 )) $(( cy - 80 )) 200 40)"
    xdotool mousemove $(( px + 300 )) $(( py + 478 )) click 1
    within_3s area_differs "$before" $(( cx - 100 )) $(( cy - 80 )) 200 40 || { echo "  no name prompt" >&2; return 1; }
    sleep 0.3
    local prompt title
    prompt="$(area_print $(( cx - 100 )) $(( cy - 80 )) 200 40)"
    title="$(area_print $(( px + 200 )) $(( py - 20 )) 200 14)"

    xdotool windowminimize "$wid"
    within_3s bash -c "! xwininfo -id $pm | grep -q IsViewable && ! xwininfo -id $wid | grep -q IsViewable" || { echo "  still on screen when minimised" >&2; return 1; }
    sleep 0.3
    xdotool windowactivate "$wid"
    within_3s viewable "$pm" || { echo "  not back when restored" >&2; return 1; }
    # Back in front: its title bar and the prompt show as they did.
    within_3s area_same "$title" $(( px + 200 )) $(( py - 20 )) 200 14 || { echo "  not in front when restored" >&2; return 1; }
    within_3s area_same "$prompt" $(( cx - 100 )) $(( cy - 80 )) 200 40 || { echo "  the prompt not back" >&2; return 1; }
    # The keys go to it again, once the window system has handed them over.
    within_3s has_focus "$pm" || { echo "  the keys not back: $(xdotool getwindowfocus -f)" >&2; return 1; }

    xdotool type --delay 30 "$name"
    xdotool key Return
    within_3s test -f "$file" || { echo "  no preset file" >&2; return 1; }
    within_3s bash -c "! xwininfo -id $pm >/dev/null 2>&1 || ! xwininfo -id $pm | grep -q IsViewable"
}

#------------------------------------------------------------------------------
# Delete on a factory preset.
delete_try() {
    local pm px py
    xdotool mousemove $(at 1279 857) click 1
    within_3s find_preset_manager || return 1
    sleep 0.3
    # "Ambient", then its third preset.
    xdotool mousemove $(( px + 150 )) $(( py + 42 )) click 1
    sleep 0.2
    xdotool mousemove $(( px + 450 )) $(( py + 90 )) click 1
    sleep 0.2
    xdotool mousemove $(( px + 500 )) $(( py + 472 )) click 1
    # The warning at once: its icon's colour, and none of a question's.
    within_3s has_colour $px $py 600 500 '#e8a317' || return 1
    lacks_colour $px $py 600 500 '#2fb39a' || return 1
    xdotool key Return
    within_3s lacks_colour $px $py 600 500 '#e8a317' || return 1
    viewable "$pm" || return 1
    xdotool key Escape
    within_3s bash -c "! xwininfo -id $pm >/dev/null 2>&1 || ! xwininfo -id $pm | grep -q IsViewable"
}

#------------------------------------------------------------------------------
# The audio settings: Output set to `default` or `<< none >>`.
set_output() {
    local choice="$1" wx wy
    window_origin
    xdotool mousemove $(( wx + 38 )) $(( wy + 16 )) click 1
    sleep 0.8
    xdotool mousemove $(( wx + 128 )) $(( wy + 27 )) click 1
    local settings=""
    for _ in $(seq 1 30); do
        settings="$(xdotool search --name '^Audio/MIDI Settings$' 2>/dev/null | head -1 || true)"
        [[ -n "$settings" ]] && break
        sleep 0.1
    done
    [[ -n "$settings" ]] || return 1
    sleep 0.5
    local info sx sy
    info="$(xwininfo -id "$settings")"
    sx="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
    sy="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
    xdotool mousemove $(( sx + 295 )) $(( sy + 27 )) click 1
    sleep 0.8
    if [[ $choice == none ]]; then
        xdotool mousemove $(( sx + 237 )) $(( sy + 74 )) click 1
    else
        xdotool mousemove $(( sx + 207 )) $(( sy + 52 )) click 1
    fi
    sleep 0.8
    xdotool key Escape
    sleep 0.5
}

# The key board: key k (0 to 11 from C) shows in the scale (green) or not; lamps lit (red).
key_point() {
    local k="$1"
    case $k in
        0) at 868 385 ;; 2) at 902 385 ;; 4) at 936 385 ;; 5) at 970 385 ;; 7) at 1004 385 ;;
        9) at 1038 385 ;; 11) at 1072 385 ;;
        1) at 895 285 ;; 3) at 929 285 ;; 6) at 997 285 ;; 8) at 1031 285 ;; 10) at 1065 285 ;;
    esac
}
key_click_point() {
    local k="$1"
    case $k in
        1) at 895 290 ;; 2) at 912 385 ;; 3) at 929 290 ;;
    esac
}
pixel_green() {
    local c
    c="$(import -window root -crop "1x1+$1+$2" +repage -depth 8 txt:- 2>/dev/null | tail -1)"
    [[ "$c" =~ \(([0-9]+),([0-9]+),([0-9]+) ]] || return 1
    (( BASH_REMATCH[2] > 100 && BASH_REMATCH[1] < 100 ))
}
# True when exactly the keys in $1 (a 12-character string of 0 and 1) show green and no lamp is lit.
board_shows() {
    local want="$1" k
    for k in $(seq 0 11); do
        local p
        p="$(key_point "$k")"
        if [[ ${want:$k:1} == 1 ]]; then
            pixel_green $p || return 1
        else
            ! pixel_green $p || return 1
        fi
    done
    local x y
    read -r x y < <(at 861 267)
    lacks_colour "$x" "$y" 238 125 '#ff0000'
}
# C D E G A
pentatonic=101010010100
user_root=100000000000
user_four=111100000000

# The key board shows the four steps clicked on, C to D#, and no other.
steps_kept() {
    local k
    for k in 0 1 2 3; do pixel_green $(key_point $k) || return 1; done
    for k in 4 5 7 9 11; do ! pixel_green $(key_point $k) || return 1; done
}

mode_button() { xdotool mousemove $(at 1051 420) click 1; }

keys_try() {
    # From the named scales (a failed try may have left the user scales).
    board_shows $pentatonic || mode_button
    within_3s board_shows $pentatonic || return 1
    mode_button                                   # to "User Scales"
    within_3s board_shows $user_root || return 1
    for k in 1 2 3; do xdotool mousemove $(key_click_point $k) click 1; sleep 0.15; done
    within_3s board_shows $user_four || return 1
    for k in 1 2 3; do xdotool mousemove $(key_click_point $k) click 1; sleep 0.15; done
    within_3s board_shows $user_root || return 1
    mode_button                                   # back to "Preset Scales"
    within_3s board_shows $pentatonic
}

inner() {
    local app="$1" tries="$2"
    new_home 1
    start_window_manager
    start_application "$session_home" "$app" || { stop_session; return 1; }
    find_editor
    start_playing
    sleep 1

    local status=0 kind ok i
    for kind in minimise delete; do
        ok=0
        for i in $(seq 1 "$tries"); do
            if "${kind}_try" "$kind-$i"; then
                ok=$(( ok + 1 ))
            else
                echo "$kind try $i failed" >&2
                [[ -n "${VELLUMBRA_INPUT_SHOTS:-}" ]] && import -window root "$VELLUMBRA_INPUT_SHOTS-$kind-$i.png" || true
                xdotool windowactivate "$wid" 2>/dev/null || true
                xdotool key Escape; sleep 0.3; xdotool key Escape; sleep 0.3
            fi
            xdotool mousemove $(at 700 905)
            sleep 0.3
        done
        echo "$kind: $ok of $tries"
        (( ok == tries )) || status=1
    done

    # The device has played; now it is switched off.
    local wx wy
    set_output none
    window_origin
    if within_3s has_colour $(( wx + 70 )) $(( wy + 2 )) 600 26 '#8a1c12'; then
        echo "the title bar says there is no sound: yes"
    else
        echo "the title bar says there is no sound: no" >&2
        status=1
    fi

    ok=0
    for i in $(seq 1 "$tries"); do
        if keys_try; then
            ok=$(( ok + 1 ))
        else
            echo "keys try $i failed" >&2
            [[ -n "${VELLUMBRA_INPUT_SHOTS:-}" ]] && import -window root "$VELLUMBRA_INPUT_SHOTS-keys-$i.png" || true
        fi
        xdotool mousemove $(at 700 905)
        sleep 0.3
    done
    echo "keys: $ok of $tries"
    (( ok == tries )) || status=1

    # Steps clicked while the device is off are there when it plays again.
    mode_button
    for k in 1 2 3; do xdotool mousemove $(key_click_point $k) click 1; sleep 0.15; done
    set_output default
    sleep 1
    window_origin
    local back=yes
    within_3s lacks_colour $(( wx + 70 )) $(( wy + 2 )) 600 26 '#8a1c12' || { back=no; echo "the no-sound line stayed" >&2; }
    # The engine runs again and shows the user scale it uses: the four steps.
    within_3s steps_kept || { back=no; echo "the key board lost the steps" >&2; }
    echo "audio back, the line gone and the steps kept: $back"
    [[ $back == yes ]] || status=1

    stop_session
    return $status
}

run_tries 10 "xvfb-run openbox import convert xwininfo xdotool" "$@"
