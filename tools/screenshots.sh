#!/usr/bin/env bash
# Takes the README's pictures of both programs under Wine: each program runs in a
# fresh prefix, on a Wine desktop of its own on Xvfb, in a Chinese locale, on the
# machine of tools/screenshots/family.ini; tests/wine/e2e_shots.cpp plays the user and
# photographs the loading dialog, the selection page, the About box, the "Other
# Details..." view and the removal page.
#
#   tools/screenshots.sh [FOLDER]
#
# Writes FOLDER/VUINST0N-NAME.png and FOLDER/VUINST0M-NAME.png (NAME: loading, select,
# about, details, removal); FOLDER defaults to docs/screenshots, the README's. Needs
# the win64 and win32 builds (tools/setup.sh; VUINST_BUILD_ROOT, VUINST_BUILD_WIN64 and
# VUINST_BUILD_WIN32 as for tools/run-tests.sh). Exit code 1 when a picture is missing
# or shows nothing; the run's report then says which.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=${1:-docs/screenshots}
# The builds' places, as for tools/run-tests.sh.
win64_dir=${VUINST_BUILD_WIN64:-${VUINST_BUILD_ROOT:-build}/win64}
win32_dir=${VUINST_BUILD_WIN32:-${VUINST_BUILD_ROOT:-build}/win32}
names=(loading select about details removal)

mkdir -p "$out"
work=$(mktemp -d "${TMPDIR:-/tmp}/vuinst-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT

windows_path() { local p; p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); echo "Z:${p//\//\\}"; }

shoot() {
    local program=$1 shooter=$2 installer=$3 name
    name=$(basename "$program" .exe)
    mkdir -p "$work/$name"
    for f in "$program" "$shooter" "$installer"; do
        [[ -f $f ]] || { echo "screenshots: missing $f (tools/setup.sh builds it)" >&2; return 1; }
    done
    tools/wine-test.sh --quiet --desktop 1024x768 --lang zh_CN.UTF-8 --timeout 240 "$shooter" \
        "$(windows_path "$program")" "$(windows_path "$installer")" \
        "$(windows_path tools/screenshots/family.ini)" "$(windows_path "$work/$name")" \
        >"$work/$name.log" 2>&1 || true
}

shoot "$win64_dir/VUINST0N.exe" "$win64_dir/tests/e2e_shots.exe" "$win64_dir/tests/e2e_install0N.exe" &
first=$!
shoot "$win32_dir/VUINST0M.exe" "$win32_dir/tests/e2e_shots.exe" "$win64_dir/tests/e2e_install0M.exe" &
second=$!
status=0
wait "$first" || status=1
wait "$second" || status=1

for program in VUINST0N VUINST0M; do
    pairs=()
    for name in "${names[@]}"; do
        if [[ -f $work/$program/$name.bmp ]]; then
            pairs+=("$work/$program/$name.bmp" "$out/$program-$name.png")
        else
            echo "screenshots: $program: no picture of the $name window" >&2
            status=1
        fi
    done
    ((${#pairs[@]})) && { python3 tools/screenshots/bmp_to_png.py "${pairs[@]}" || status=1; }
    if ((status)) && [[ -f $work/$program.log ]]; then
        echo "screenshots: the run of $program said:" >&2
        tr -d '\r' <"$work/$program.log" | sed 's/^/    /' >&2
    fi
done
((status == 0)) && echo "screenshots: ${#names[@]} pictures of each program in $out"
exit "$status"
