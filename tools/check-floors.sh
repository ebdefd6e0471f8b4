#!/usr/bin/env bash
# Fails when a file under src/ includes one of a higher floor. The floors, lowest first; a file may
# include its own floor and those below it, never one above. Folders on one floor may include each
# other. docs/architecture.md says what each floor holds.
set -euo pipefail
cd "$(dirname "$0")/.."

floors="
parameters 1
modulation 2
engine 3
files 4
controls 5
presets 6
editor 7
standalone 7
plugin 8
"

# Every folder of src/ has a floor, so a new one cannot slip past the check.
status=0
for folder in src/*/; do
    folder=$(basename "$folder")
    if ! grep -qE "^$folder [0-9]+\$" <<<"$floors"; then
        echo "src/$folder has no floor in tools/check-floors.sh"
        status=1
    fi
done

grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][A-Za-z0-9_]+/' src --include='*.cpp' --include='*.h' |
    awk -v floors="$floors" '
        BEGIN {
            n = split(floors, lines, "\n")
            for (i = 1; i <= n; ++i)
                if (split(lines[i], f, " ") == 2)
                    floor[f[1]] = f[2]
            bad = 0
        }
        {
            split($0, at, ":")
            file = at[1]; line = at[2]
            split(file, path, "/")
            own = path[2]
            included = $0
            sub(/^[^"<]*["<]/, "", included)
            sub(/[">].*$/, "", included)
            split(included, target, "/")
            to = target[1]
            # A folder that is not ours (a library'\''s own headers) has no floor; the folders
            # of src/ all have one (checked above).
            if (!(own in floor) || !(to in floor) || floor[to] <= floor[own])
                next
            printf "%s:%s: %s (floor %d) includes %s (floor %d)\n", file, line, own, floor[own], included, floor[to]
            bad = 1
        }
        END {
            if (bad)
                exit 1
            print "No include runs up a floor."
        }' || status=1
exit $status
