#!/usr/bin/env bash
# Checks that the editor answers its user while it plays: starts the built standalone application
# on a virtual 1920x1050 screen with a window manager, lets it play with four cables (as
# tools/screenshot.sh --playing does), then tries each of these 20 times and counts the successes:
#   - Presets, Save, a typed name, the prompt's Save button: the preset file exists within 3 s;
#   - the same, closing the prompt with Return;
#   - a right click on the filter's Drive knob, the menu's "LFO 1" chosen with the keys: within 3 s
#     the matrix reports the route in slot 5 and its row shows it; the row's remove button then
#     takes the route away again.
#   tools/input-check.sh [tries] [application]
# Exits 0 when every try of every kind succeeded. The application gets a home of its own.
set -euo pipefail
script="$(realpath "$0")"
cd "$(dirname "$0")/.."
source tools/standalone-session.sh

window_named() { xdotool search --name "^$1\$" 2>/dev/null | head -1 || true; }
has_window() { [[ -n "$(window_named "$1")" ]]; }
lacks_window() { [[ -z "$(window_named "$1")" ]]; }

# A fingerprint of the source box of slot row 5, which shows what the matrix reports for slot 5:
# "<source>" while the slot is empty.
slot5_box() {
    local x y
    read -r x y < <(at 1165 385)
    import -window root -crop "94x22+$x+$y" +repage ppm:- 2>/dev/null | md5sum
}

slot5_shows_route() { [[ "$(slot5_box)" != "$empty_slot" ]]; }
slot5_empty() { [[ "$(slot5_box)" == "$empty_slot" ]]; }

# Closes whatever prompt or dialog a failed try left open: Escape answers a prompt inside the
# Preset Manager, then closes the manager itself.
tidy_up() {
    local w
    for _ in 1 2; do
        w="$(window_named "Preset Manager")"
        [[ -n "$w" ]] && xdotool key Escape 2>/dev/null || true
        sleep 0.3
    done
    xdotool key Escape 2>/dev/null || true
}

# One preset save: $1 is "click" or "return", $2 the preset's name. Succeeds when the file exists
# within 3 s of pressing Save.
save_preset() {
    local how="$1" name="$2" home="$3"
    local file="$home/Music/Vellumbra/Presets/User/$name.vlpre"
    local pm px py

    xdotool mousemove $(at 1279 857) click 1
    within_3s find_preset_manager || return 1
    # The name prompt opens inside the Preset Manager, centred on it.
    local cx=$(( px + 300 )) cy=$(( py + 250 ))
    local before
    before="$(area_print $(( cx - 100 )) $(( cy - 80 )) 200 40)"
    xdotool mousemove $(( px + 300 )) $(( py + 478 )) click 1
    within_3s area_differs "$before" $(( cx - 100 )) $(( cy - 80 )) 200 40 || return 1
    xdotool type --delay 30 "$name"

    if [[ $how == click ]]; then
        xdotool mousemove $(( cx - 54 )) $(( cy + 50 )) click 1
    else
        xdotool key Return
    fi

    within_3s test -f "$file" || return 1
    within_3s lacks_window "Preset Manager"
}

# One route from the knob's menu, then its removal through the slot row that shows it.
route_from_menu() {
    xdotool mousemove $(at 873 47) click 3
    within_3s has_window "menu" || return 1
    sleep 0.2
    # The menu lists the modules with a source by name: Accent, Amp Envelope, Clock, Envelope 1,
    # Envelope 2, LFO 1, ...
    xdotool key --delay 60 Down Down Down Down Down Down Return
    # The four cables hold slots 1 to 4; the route goes into slot 5.
    within_3s slot5_shows_route || return 1
    xdotool mousemove $(at 1164 367) click 1
    within_3s slot5_empty
}

inner() {
    local app="$1" tries="$2"
    new_home 1
    start_window_manager
    start_application "$session_home" "$app" || { stop_session; return 1; }
    find_editor
    start_playing
    sleep 1
    empty_slot="$(slot5_box)"

    local status=0 kind ok i
    for kind in click return menu; do
        ok=0
        for i in $(seq 1 "$tries"); do
            local result=0
            if [[ $kind == menu ]]; then
                route_from_menu || result=1
            else
                save_preset "$kind" "$kind-$i" "$session_home" || result=1
            fi

            if (( result == 0 )); then
                ok=$(( ok + 1 ))
            else
                echo "$kind try $i failed" >&2
                # A picture of the screen as the try left it, when asked for.
                if [[ -n "${VELLUMBRA_INPUT_SHOTS:-}" ]]; then
                    import -window root "$VELLUMBRA_INPUT_SHOTS-$kind-$i.png" || true
                fi
                tidy_up
            fi
            xdotool mousemove $(at 700 905)
            sleep 0.3
        done
        echo "$kind: $ok of $tries"
        (( ok == tries )) || status=1
    done

    stop_session
    return $status
}

run_tries 20 "xvfb-run openbox import xwininfo xdotool" "$@"
