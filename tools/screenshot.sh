#!/usr/bin/env bash
# Starts the built standalone application on a virtual 1920x1050 screen with a window manager,
# waits until its window shows, and writes a picture of the whole screen.
#   tools/screenshot.sh [out.png] [application]
set -euo pipefail
script="$(realpath "$0")"
cd "$(dirname "$0")/.."

# The inner part runs on the virtual display (this script again, with --inner first). The
# application gets a home of its own, so the picture never depends on (or changes) the settings
# of whoever runs this.
inner() {
    local out="$1" app="$2"
    local home
    home="$(mktemp -d "${TMPDIR:-/tmp}/vellumbra-shot.XXXXXX")"

    openbox >/dev/null 2>&1 &
    local wm=$!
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
        if import -window root "$out"; then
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
    inner "$2" "$3"
    exit $?
fi

out="$(realpath -m "${1:-screenshot.png}")"
app="$(realpath -m "${2:-build/Vellumbra_artefacts/Release/Standalone/Vellumbra}")"

for tool in xvfb-run openbox import xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing (Debian: apt-get install xvfb xauth openbox imagemagick x11-utils)" >&2
        exit 1
    fi
done

if [[ ! -x "$app" ]]; then
    echo "no application at $app (build the Vellumbra_Standalone target first)" >&2
    exit 1
fi

xvfb-run -a -s "-screen 0 1920x1050x24" bash "$script" --inner "$out" "$app"
