#!/usr/bin/env bash
# Load the built instrument in headless Ardour 7 (Debian's `ardour` package), as a VST3 or as an
# LV2 (told by the bundle's extension), and check:
#   1 scan     Ardour finds the plug-in: the VST3 through its scanner's cache, the LV2 through
#              lilv's discovery in ~/.lv2; its PluginManager lists it
#   2 session  new session + MIDI track with the plug-in, set a parameter, save, close; the saved
#              session holds the plug-in's own state ("VC2!": inside the .ardour for the VST3, in
#              the LV2 state that Ardour keeps beside the session for the LV2); reopen and read
#              the parameter back from what the plug-in restored
#   3 audio    export a few seconds while one note is held: not silent, no NaN/Inf
# Usage: run.sh /path/to/Plugin.vst3|/path/to/Plugin.lv2
#        (env: PARAM="Delay Mix" VALUE=0.4 SECS=4 WORK=/tmp/ardour-check MAGIC=VC2!)
# Last line of output: one summary line. Exit 0 only if everything held. Each ardour7-lua run's
# exit code is appended to $WORK/exits ("create 0", "reopen 134", ...).
set -u
BUNDLE=$(realpath "${1:?usage: run.sh /path/to/Plugin.vst3|/path/to/Plugin.lv2}")
PARAM=${PARAM:-Delay Mix}; VALUE=${VALUE:-0.4}; SECS=${SECS:-4}; MAGIC=${MAGIC:-VC2!}
WORK=${WORK:-/tmp/ardour-check}
HERE=$(cd "$(dirname "$0")" && pwd)
case "$BUNDLE" in
  *.vst3) TYPE=VST3; NAME=$(basename "$BUNDLE" .vst3) ;;
  *.lv2) TYPE=LV2; NAME=$(basename "$BUNDLE" .lv2) ;;
  *) echo "not a .vst3 or .lv2 bundle: $BUNDLE"; exit 2 ;;
esac
T0=$(date +%s)
held=()
finish() { # $1 = failing step or empty
  local dt=$(( $(date +%s) - T0 ))
  if [ -n "${1:-}" ]; then
    echo "ardour-check $TYPE: FAIL at $1; held: ${held[*]:-nothing} (${dt}s)"; exit 1
  fi
  echo "ardour-check $TYPE: OK ${held[*]} (${dt}s)"; exit 0
}

# --- prerequisites (Debian 12: ardour 7.3, sox; lilv-utils for the LV2's discovery) ---
if ! command -v ardour7-lua >/dev/null || ! command -v sox >/dev/null || ! command -v lv2ls >/dev/null; then
  while pgrep -x apt-get >/dev/null || pgrep -x dpkg >/dev/null; do sleep 5; done
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ardour sox lilv-utils >/dev/null 2>&1 \
    || { echo "cannot install ardour/sox/lilv-utils"; finish install; }
fi
if [ "$TYPE" = VST3 ]; then
  [ -f "$BUNDLE/Contents/x86_64-linux/$NAME.so" ] || { echo "no $NAME.so in $BUNDLE"; finish bundle; }
else
  [ -f "$BUNDLE/manifest.ttl" ] || { echo "no manifest.ttl in $BUNDLE"; finish bundle; }
fi

# --- scratch HOME: fresh Ardour config + plug-in cache, bundle copied to ~/.vst3 or ~/.lv2 ---
rm -rf "$WORK/home" "$WORK/sess" "$WORK/exits"
export HOME=$WORK/home
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.config/ardour7/scripts" "$HOME/.config/ardour7/export"
cp -a "$BUNDLE" "$HOME/.${TYPE,,}/"
cp "$HERE/holdnote.lua" "$HOME/.config/ardour7/scripts/"
cp "$HERE/float.preset" "$HOME/.config/ardour7/export/"

# --- 1: scan ---
if [ "$TYPE" = VST3 ]; then
  # Headless Ardour only reads the scan cache, so run the scanner first.
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -f -v \
    "$HOME/.vst3/$NAME.vst3" >"$WORK/scan.log" 2>&1; rc=$?
  grep -E '^\[(Info)\]: (FactoryInfo|Class:|Found)|VST3Info ' "$WORK/scan.log" | sed 's/^\s*/  scan| /'
  grep -E '^\[(ERROR|Error|Warning|WARNING)\]' "$WORK/scan.log" | sed 's/^/  scan| /'
  [ $rc -eq 0 ] && grep -q "Found Plugin: $NAME" "$WORK/scan.log" || { echo "scanner rc=$rc"; finish scan; }
else
  # Ardour finds LV2 bundles through lilv, as lv2ls does: the copy in ~/.lv2 must be listed.
  URI=$(awk '/a lv2:Plugin/ { print prev } { prev = $0 }' "$BUNDLE/manifest.ttl" | tr -d '<> \t' | head -1)
  LV2_PATH="$HOME/.lv2" lv2ls >"$WORK/scan.log" 2>&1; rc=$?
  sed 's/^/  scan| /' "$WORK/scan.log"
  [ $rc -eq 0 ] && [ -n "$URI" ] && grep -qxF "$URI" "$WORK/scan.log" || { echo "lv2ls rc=$rc, URI '$URI'"; finish scan; }
fi

# An LV2 host names a JUCE plug-in's parameter by its ID made into a turtle name: percent-escaped,
# then every character a turtle name may not hold replaced by '_'.
PARAM_IRI=$(python3 -c 'import sys, re, urllib.parse
print(re.sub(r"[^A-Za-z0-9_-]", "_", urllib.parse.quote(sys.argv[1], safe="")))' "$PARAM")
export AC_DIR=$WORK/sess AC_NAME=check AC_PLUGIN=$NAME AC_TYPE=$TYPE AC_PARAM=$PARAM AC_PARAM_IRI=$PARAM_IRI \
  AC_VALUE=$VALUE AC_EXPORT_SECS=$SECS
lua_phase() { # $1 = phase; prints RESULT lines, returns ardour7-lua's exit code
  AC_PHASE=$1 timeout 300 ardour7-lua "$HERE/check.lua" >"$WORK/$1.log" 2>&1; local rc=$?
  echo "$1 $rc" >>"$WORK/exits"
  grep '^RESULT' "$WORK/$1.log" | sed 's/^/  /'
  [ $rc -eq 0 ] || { echo "  ardour7-lua $1 exited $rc:"; grep -v "^\[\|format '" "$WORK/$1.log" | tail -5 | sed 's/^/    /'; }
  return $rc
}

# The plug-in's own state as an LV2 host keeps it: the newest state folder of the session's one
# plug-in, whose state string is JUCE's base64 of the plug-in's chunk. Prints "VALUE id=value"
# for each parameter named; fails when the chunk is not there.
lv2_state() {
  python3 "$HERE/lv2state.py" "$AC_DIR/plugins" "$MAGIC" "$@"
}

# --- 2: session create/set/save, then the plug-in's chunk, then reopen/readback (+ export) ---
lua_phase create; rc=$?
grep -q "RESULT OK scan" "$WORK/create.log" && held+=(scan) || finish "scan (PluginManager)"
[ $rc -eq 0 ] || finish "create/save session"
grep -q "RESULT OK saved" "$WORK/create.log" || finish "save session"
if [ "$TYPE" = VST3 ]; then
python3 - "$AC_DIR/$AC_NAME.ardour" "$NAME" "$MAGIC" "$PARAM" <<'EOF' || finish "state chunk in .ardour"
import sys, re, base64
xml, name, magic = open(sys.argv[1]).read(), sys.argv[2], sys.argv[3].encode()
proc = re.search(r'<Processor [^>]*name="%s"[^>]*type="vst3".*?</Processor>' % re.escape(name), xml, re.S)
chunk = proc and re.search(r'<chunk>([^<]+)</chunk>', proc.group(0))
raw = base64.b64decode(chunk.group(1)) if chunk else b''
at = raw.find(magic)
print("  chunk: %d bytes base64-decoded, %r at offset %d" % (len(raw), magic.decode(), at))
if at < 0: sys.exit(1)
# Drop Ardour's own cached parameter values (<Port> nodes, Controllable value -> 0) so
# the readback after reopening can only come from the plug-in restoring its chunk.
xml = re.sub(r'\n\s*<Port id="\d+" value="[^"]*"/>', '', xml)
xml = re.sub(r'(<Controllable name="%s" id="\d+" flags="[^"]*" value=")[^"]*"' % re.escape(sys.argv[4]), r'\g<1>0"', xml)
open(sys.argv[1], "w").write(xml)
EOF
else
  # Ardour keeps no value of its own for an LV2 plug-in's parameters (they are properties, not
  # control ports): the plug-in's state beside the session is all they are restored from.
  grep -q "type=\"lv2\" unique-id=\"$URI\"" "$AC_DIR/$AC_NAME.ardour" || finish "LV2 processor in .ardour"
  lv2_state "$PARAM" >"$WORK/state-saved.txt" || { cat "$WORK/state-saved.txt"; finish "state chunk beside the session"; }
  sed 's/^VALUE/  saved/' "$WORK/state-saved.txt"
fi
held+=(session-chunk)
lua_phase reopen; rc=$?
if [ "$TYPE" = VST3 ]; then
  grep -q "RESULT OK readback" "$WORK/reopen.log" && held+=(param-restored) || finish "parameter readback"
else
  # check.lua moved a second parameter after reopening and saved again, so the newest state is the
  # reopened plug-in's own: it must hold the restored value beside the new one.
  grep -q "RESULT OK moved" "$WORK/reopen.log" || finish "parameter readback (second move)"
  lv2_state "$PARAM" "Reverb Mix" >"$WORK/state-reopened.txt" || finish "parameter readback (state after reopening)"
  sed 's/^VALUE/  reopened/' "$WORK/state-reopened.txt"
  python3 - "$WORK/state-reopened.txt" "$PARAM" "$VALUE" <<'EOF' && held+=(param-restored) || finish "parameter readback"
import sys, re
text, param, want = open(sys.argv[1]).read(), sys.argv[2], float(sys.argv[3])
got = dict(re.findall(r"^VALUE (.+?)=(\S+)$", text, re.M))
ok = abs(float(got.get(param, "nan")) - want) < 1e-3 and abs(float(got.get("Reverb Mix", "nan")) - 0.3) < 1e-3
print("  RESULT %s readback %s=%s (want %.4f), Reverb Mix=%s (want 0.3)"
      % ("OK" if ok else "FAIL_READBACK", param, got.get(param), want, got.get("Reverb Mix")))
sys.exit(0 if ok else 1)
EOF
fi
[ $rc -eq 0 ] && grep -q "RESULT OK export" "$WORK/reopen.log" || finish export

# --- 3: audio: not silent, no NaN/Inf ---
WAV=$(ls "$AC_DIR"/export/*.wav 2>/dev/null | head -1)
[ -n "$WAV" ] || finish "export file"
sox "$WAV" -n stat 2>&1 | grep -E 'Length|Maximum amp|Minimum amp|RMS +amp' | sed 's/^/  sox| /'
sox "$WAV" -t f32 - 2>/dev/null | python3 -c '
import sys, array, math
a = array.array("f"); a.frombytes(sys.stdin.buffer.read())
bad = sum(1 for x in a if not math.isfinite(x))
peak = max((abs(x) for x in a if math.isfinite(x)), default=0.0)
rms = math.sqrt(sum(x*x for x in a if math.isfinite(x)) / max(len(a), 1))
print("  audio: %d samples, peak %.4f, rms %.5f, non-finite %d" % (len(a), peak, rms, bad))
sys.exit(0 if bad == 0 and rms > 1e-4 else 1)' || finish "audio (silent or NaN/Inf)"
held+=(audio)
finish
