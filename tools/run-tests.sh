#!/usr/bin/env bash
# Runs every test suite on the builds of the presets that tools/setup.sh makes (host,
# host-0m, win64, win32) and ends with one line "N passed, N failed" over all suites;
# the exit code is 1 when anything failed.
#
#   tools/run-tests.sh [SUITE...]
#
# Suites (all by default, in this order):
#   host           the host tests: ctest --preset host
#   host-0m        the host tests of the 32-bit program's flavour: ctest --preset host-0m
#   conformance64  the 64-bit conformance tests under Wine (64-bit prefix, on Xvfb)
#   conformance32  the 32-bit conformance tests under Wine (64-bit prefix, WoW64)
#   conformance32-native  the same in a 32-bit prefix (not run by default)
#   vspool         VSPOOL0M.dll under WoW64 (64-bit prefix): the local default environment
#                  reaches the native drivers, installed by the 64-bit vspool_helper.exe
#   vspool-native  VSPOOL0M.dll in a 32-bit prefix: nothing is mapped
#   programs       VUINST0N.exe and VUINST0M.exe RestartSpooler under Wine: exit 0,
#                  the spooler restarted, the RunOnce entry gone; and /CHECK: on a broken
#                  script: exit 1 and the report beside it with vuinst-check's findings
#   e2e            both programs on the scenarios of tests/e2e under Wine, each in a fresh
#                  prefix: a fixture installer sets the machine up, a dialog driver plays
#                  the user, then the machine and the message boxes are compared
#   pictures       tools/screenshots.sh takes the README's pictures of both programs into
#                  the results folder: every window photographed, none blank
#   pe             file formats, imports and exports, version records of the programs
#   asan           the host tests built with AddressSanitizer and UBSan (preset host-asan,
#                  built here when needed): no access outside a buffer, no leak
#   fuzz           the script-reader fuzz target for a short run (VUINST_FUZZ_SECONDS, 30)
#   layers         no file includes a folder above its own and no handle is released by
#                  hand (tools/check-layers.py), and
#                  the check itself finds planted faults
#
# The suites with XML reports (the host tests, asan, the GoogleTest programs under Wine)
# are counted from those reports, which stay in the results folder with the logs.
#
# Environment: VUINST_BUILD_ROOT puts the builds in ROOT/host, ROOT/host-0m, ROOT/win64
# and ROOT/win32 instead of the presets' directories (as tools/setup.sh does), and
# VUINST_BUILD_HOST, VUINST_BUILD_HOST_0M, VUINST_BUILD_WIN64, VUINST_BUILD_WIN32 name
# single ones; VUINST_TEST_RESULTS is where the suites' reports go (default
# build/test-results).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)
build_root=${VUINST_BUILD_ROOT:-}
host_dir=${VUINST_BUILD_HOST:-${build_root:-$root/build}/host}
host0m_dir=${VUINST_BUILD_HOST_0M:-${build_root:-$root/build}/host-0m}
win64_dir=${VUINST_BUILD_WIN64:-${build_root:-$root/build}/win64}
win32_dir=${VUINST_BUILD_WIN32:-${build_root:-$root/build}/win32}
results=${VUINST_TEST_RESULTS:-$root/build/test-results}
mkdir -p "$results"
# Absolute: ctest writes its report relative to the build folder otherwise.
results=$(cd "$results" && pwd)

suites=("$@")
((${#suites[@]})) || suites=(layers host host-0m conformance64 conformance32 vspool vspool-native programs e2e pictures pe asan fuzz)

total_passed=0
total_failed=0
summary=()

# Records the counts of one suite.
record() {
    local name=$1 passed=$2 failed=$3 skipped=${4:-0} line
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    line=$(printf '%-22s %4d passed, %d failed' "$name" "$passed" "$failed")
    ((skipped == 0)) || line+=", $skipped skipped"
    summary+=("$line")
}

banner() { printf '\n=== %s\n' "$*"; }

# Records the counts of the XML report $results/NAME.xml (GoogleTest's or ctest's
# JUnit report) of a run that ended with STATUS.
#   record_report NAME STATUS
record_report() {
    local name=$1 status=$2 counts passed failed skipped
    if ! counts=$(python3 tools/result-counts.py "$results/$name.xml"); then
        echo "$name: no readable report $results/$name.xml (exit code $status)"
        record "$name" 0 1
        return
    fi
    read -r passed failed skipped <<<"$counts"
    if ((status != 0 && failed == 0)); then
        echo "$name: exit code $status although every test passed"
        failed=1
    fi
    record "$name" "$passed" "$failed" "$skipped"
}

# The host tests of one build (ctest), counted from ctest's JUnit report.
#   run_host NAME PRESET DIR [DIR-NAMED]
# DIR-NAMED (non-empty) when DIR was given by the environment rather than the preset.
run_host() {
    local name=$1 preset=$2 dir=$3 named=${4:-}
    banner "$name tests (ctest)"
    local log=$results/$name.log report=$results/$name.xml status=0
    rm -f "$report"
    if [[ -z $build_root && -z $named ]]; then
        ctest --preset "$preset" -j "$jobs" --output-junit "$report" 2>&1 | tee "$log" || status=$?
    else
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit "$report" 2>&1 | tee "$log" || status=$?
    fi
    record_report "$name" "$status"
}

# A GoogleTest program under Wine, counted from its XML report.
#   run_conformance NAME PROGRAM [WINE-TEST OPTIONS...] [-- PROGRAM ARGUMENTS...]
run_conformance() {
    local name=$1 program=$2
    shift 2
    local options=() arguments=()
    while (($#)) && [[ $1 != -- ]]; do options+=("$1"); shift; done
    (($#)) && shift
    arguments=("$@")
    set -- ${options[@]+"${options[@]}"}
    banner "$name: $(basename "$program") under Wine $*"
    if [[ ! -f $program ]]; then
        echo "missing: $program"
        record "$name" 0 1
        return
    fi
    local log=$results/$name.log report=$results/$name.xml status=0
    # A report left by an earlier run must not stand in for this one.
    rm -f "$report"
    # On a display (Xvfb), as Windows always has a desktop.
    tools/wine-test.sh --gui "$@" "$program" ${arguments[@]+"${arguments[@]}"} --gtest_color=no \
        --gtest_output="xml:$report" 2>&1 |
        tr -d '\r' | tee "$log" || status=$?
    # GoogleTest writes its report when every test has run; without one the program
    # ended early, and the log shows what ran before.
    if [[ ! -f $report ]]; then
        echo "$name: ended (exit code $status) during $(sed -n 's/^\[ RUN      \] //p' "$log" | tail -n 1)"
        record "$name" 0 1
        return
    fi
    record_report "$name" "$status"
}

# VSPOOL0M.dll's tests of the 32-bit build; under WoW64 with the 64-bit build's
# helper, which installs the native drivers as a 64-bit process.
run_vspool() {
    local program=$win32_dir/tests/vspool_tests.exe helper=$win64_dir/tests/vspool_helper.exe
    if [[ $1 == wow64 ]]; then
        if [[ ! -f $helper ]]; then
            banner "vspool: VSPOOL0M.dll under WoW64"
            echo "missing: $helper"
            record vspool 0 1
            return
        fi
        run_conformance vspool "$program" -- --view=wow64 "--helper64=Z:${helper//\//\\}"
    else
        run_conformance vspool-native "$program" --win32-prefix -- --view=win32
    fi
}

run_programs() {
    local passed=0 failed=0 program dir checker status
    for dir in "$win64_dir" "$win32_dir"; do
        if [[ $dir == "$win64_dir" ]]; then program=$dir/VUINST0N.exe; else program=$dir/VUINST0M.exe; fi
        checker=$dir/tests/restart_spooler_check.exe
        # The spooler-restart mode shows no window, restarts the spooler, removes the
        # RunOnce entry and ends with 0; the checker sets the scene and looks.
        banner "programs: $(basename "$program") RestartSpooler under Wine"
        status=0
        if [[ -f $program && -f $checker ]]; then
            tools/wine-test.sh --quiet "$checker" "Z:${program//\//\\}" || status=$?
        else
            echo "missing: $program or $checker"
            status=1
        fi
        if ((status == 0)); then passed=$((passed + 1)); else failed=$((failed + 1)); fi

        # /CHECK: on a broken script writes the report beside it and ends with 1; its
        # findings are those vuinst-check gives for the same file.
        banner "programs: $(basename "$program") /CHECK: under Wine"
        status=0
        local check_dir
        check_dir=$results/check-$(basename "$program" .exe)
        rm -rf "$check_dir" && mkdir -p "$check_dir" && cp tests/fixtures/check/broken.unv "$check_dir/"
        if [[ -f $program && -x $host_dir/vuinst-check ]]; then
            tools/wine-test.sh --quiet "$program" "/CHECK:Z:${check_dir//\//\\}\\broken.unv" || status=$?
            if ((status != 1)); then
                echo "/CHECK: ended with $status, not 1"
                status=1
            elif [[ ! -f $check_dir/broken.unv.check.txt ]]; then
                echo "/CHECK: wrote no broken.unv.check.txt"
                status=1
            else
                # The findings, up to the plans (whose family-wide names differ by build).
                (cd "$check_dir" && "$host_dir/vuinst-check" broken.unv | sed '/^$/,$d') >"$check_dir/expected.txt" || true
                tr -d '\r' <"$check_dir/broken.unv.check.txt" | sed '/^$/,$d' >"$check_dir/report.txt"
                if ! grep -q '^broken.unv:10: warning: .*\[header-unclosed\]$' "$check_dir/report.txt"; then
                    echo "/CHECK: the report lacks the finding of line 10"
                    status=1
                elif diff -u "$check_dir/expected.txt" "$check_dir/report.txt"; then
                    status=0
                    echo "ok: exit code 1, the report beside the script with vuinst-check's $(tail -1 "$check_dir/report.txt")"
                else
                    status=1
                fi
            fi
        else
            echo "missing: $program or $host_dir/vuinst-check"
            status=1
        fi
        if ((status == 0)); then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    done
    record programs "$passed" "$failed"
}

# Each scenario of tests/e2e with each program, in fresh prefixes, several at a time
# (VUINST_E2E_JOBS, 4); a failure shows the scenario's first difference. A scenario
# that names other builds only is skipped for this one.
e2e_one() {
    local program=$1 driver=$2 installer=$3 scenario=$4 log=$5 status=0
    # The expected texts are Chinese: the programs run in a Chinese locale.
    tools/wine-test.sh --gui --quiet --lang zh_CN.UTF-8 --timeout 300 "$driver" \
        "Z:${program//\//\\}" "Z:${installer//\//\\}" "Z:${root//\//\\}\\${scenario//\//\\}" \
        >"$log.out" 2>&1 || status=$?
    tr -d '\r' <"$log.out" >"$log" && rm -f "$log.out"
    echo "$status" >"$log.rc"
}

run_e2e() {
    banner "e2e: the programs on the scenarios of tests/e2e"
    local passed=0 failed=0 skipped=0 scenario dir program driver installer status log name
    local runs=() running=0 limit=${VUINST_E2E_JOBS:-4}
    for scenario in tests/e2e/*.ini; do
        for dir in "$win64_dir" "$win32_dir"; do
            if [[ $dir == "$win64_dir" ]]; then
                program=$dir/VUINST0N.exe installer=$win64_dir/tests/e2e_install0N.exe
            else
                program=$dir/VUINST0M.exe installer=$win64_dir/tests/e2e_install0M.exe
            fi
            driver=$dir/tests/e2e_driver.exe
            name="$(basename "$scenario" .ini) ($(basename "$program"))"
            log=$results/e2e-$(basename "$scenario" .ini)-$(basename "$program" .exe).log
            rm -f "$log" "$log.rc"
            runs+=("$name|$log")
            if [[ ! -f $program || ! -f $driver || ! -f $installer ]]; then
                echo "missing: $program, $driver or $installer" >"$log"
                echo 1 >"$log.rc"
                continue
            fi
            if ((running >= limit)); then wait -n || true; running=$((running - 1)); fi
            e2e_one "$program" "$driver" "$installer" "$scenario" "$log" &
            running=$((running + 1))
        done
    done
    wait || true
    local run
    for run in "${runs[@]}"; do
        name=${run%%|*} log=${run#*|}
        status=$(cat "$log.rc" 2>/dev/null || echo 1)
        rm -f "$log.rc"
        case $status in
            0) passed=$((passed + 1)); echo "ok       $name" ;;
            77) skipped=$((skipped + 1)); echo "skipped  $name (not for this build)" ;;
            *)
                failed=$((failed + 1))
                echo "FAILED   $name (exit code $status): $(grep -m 1 -e 'FAILED' -e 'missing' "$log" || echo 'no report')"
                sed 's/^/         /' "$log" ;;
        esac
    done
    record e2e "$passed" "$failed" "$skipped"
}

# The README's pictures, taken into the results folder (not over the README's own).
run_pictures() {
    banner "pictures: tools/screenshots.sh"
    local passed=0 failed=0 program name complete
    rm -rf "$results/pictures"
    VUINST_BUILD_WIN64=$win64_dir VUINST_BUILD_WIN32=$win32_dir tools/screenshots.sh "$results/pictures" || true
    for program in VUINST0N VUINST0M; do
        complete=1
        for name in loading select about details removal; do
            [[ -s $results/pictures/$program-$name.png ]] || complete=0
        done
        if ((complete)); then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED   pictures of $program"; fi
    done
    record pictures "$passed" "$failed"
}

# --- file format checks -----------------------------------------------------
pe_passed=0
pe_failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        pe_passed=$((pe_passed + 1))
        echo "ok      $what"
    else
        pe_failed=$((pe_failed + 1))
        echo "FAILED  $what"
    fi
}
# "file" output of $1 contains $2.
# (Pipelines end in grep >/dev/null, not grep -q: with pipefail, grep -q leaving
# early makes the writer die of SIGPIPE and the check fail at random.)
format_is() { [[ -f $1 ]] && file -b "$1" | grep -F "$2" >/dev/null; }
# DLLs that $2 imports, one a line ($1: objdump of the toolchain).
imported_dlls() { "$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
# "DLL function" lines of the functions imported by name.
imports() {
    "$1" -p "$2" | awk '/DLL Name:/ {dll = $3; next} /^[[:space:]]*$/ {dll = ""; next}
        dll != "" && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print dll, $3}'
}
no_runtime_dlls() {
    [[ -f $2 ]] || return 1
    ! imported_dlls "$1" "$2" | grep -iE '^(libstdc\+\+|libgcc_s|libwinpthread|libssp|libatomic)' >/dev/null
}
# The names exported by VSPOOL0M.def.
wrapped_functions() { sed -n 's/^[[:space:]]*\([A-Za-z0-9_]*\)=.*/\1/p' platform/vspool/VSPOOL0M.def; }
exports_of() { "$1" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p'; }
exports_are_wrapped_names() {
    [[ -f $2 ]] || return 1
    diff <(wrapped_functions | sort) <(exports_of "$1" "$2" | sort)
}
# None of the wrapped functions comes from the system's libraries.
binds_to_wrapper() {
    [[ -f $2 ]] || return 1
    local bad
    bad=$(imports "$1" "$2" | grep -iE '^(WINSPOOL\.DRV|ADVAPI32\.dll) ' |
        awk 'NR == FNR {w[$1]; next} ($2 in w)' <(wrapped_functions) - || true)
    [[ -z $bad ]] || { echo "$bad" | sed 's/^/        bound to the system: /'; return 1; }
}
wrapper_imported() { imports "$1" "$2" | grep '^VSPOOL0M\.dll ' >/dev/null; }
not_importing_wrapper() { [[ -f $2 ]] && ! imported_dlls "$1" "$2" | grep -ix 'VSPOOL0M.dll' >/dev/null; }
# The project's version, "MAJOR MINOR PATCH", from project() in CMakeLists.txt: the
# one place it is written (resources/version.rc.in takes it from there).
project_version() {
    awk '$1 == "project(vuinst" && $2 == "VERSION" {
        sub(/\).*/, "", $3)
        if ($3 ~ /^[0-9]+\.[0-9]+\.[0-9]+$/) { split($3, v, "."); print v[1], v[2], v[3] }
        exit
    }' CMakeLists.txt
}
# Version record: file and product version from the project version, the flavour's
# file name.
version_record() {
    [[ -f $2 ]] || return 1
    local rc version major minor patch numbers text
    version=$(project_version)
    if [[ -z $version ]]; then
        echo "        no project version in CMakeLists.txt"
        return 1
    fi
    read -r major minor patch <<<"$version"
    numbers="$major, $minor, $patch, 0" text="$major.$minor.$patch.0"
    rc=$("$1" -i "$2" -O rc 2>/dev/null) || return 1
    grep -qE "^[[:space:]]*FILEVERSION $numbers\$" <<<"$rc" &&
        grep -qE "^[[:space:]]*PRODUCTVERSION $numbers\$" <<<"$rc" &&
        grep -qF "VALUE \"FileVersion\", \"$text\"" <<<"$rc" &&
        grep -qF "VALUE \"ProductVersion\", \"$text\"" <<<"$rc" &&
        grep -qF "VALUE \"OriginalFilename\", \"$3\"" <<<"$rc" &&
        grep -qF 'VALUE "ProductName", "VELMORA Print Driver UnInstall Tool"' <<<"$rc" &&
        grep -qF 'VALUE "CompanyName", "VELMORA"' <<<"$rc"
}

run_pe() {
    banner "pe: formats, imports, exports, version records"
    local od64=x86_64-w64-mingw32-objdump od32=i686-w64-mingw32-objdump
    local rc64=x86_64-w64-mingw32-windres rc32=i686-w64-mingw32-windres
    local n=$win64_dir/VUINST0N.exe m=$win32_dir/VUINST0M.exe dll=$win32_dir/VSPOOL0M.dll
    local t64=$win64_dir/tests/conformance_tests.exe t32=$win32_dir/tests/conformance_tests.exe
    check "VUINST0N.exe is PE32+ x86-64" format_is "$n" "PE32+ executable (GUI) x86-64"
    check "VUINST0M.exe is PE32 Intel 80386" format_is "$m" "PE32 executable (GUI) Intel 80386"
    check "VSPOOL0M.dll beside VUINST0M.exe, PE32 DLL" format_is "$dll" "PE32 executable (DLL)"
    check "VUINST0N.exe imports no runtime DLL" no_runtime_dlls "$od64" "$n"
    check "VUINST0M.exe imports no runtime DLL" no_runtime_dlls "$od32" "$m"
    check "VSPOOL0M.dll imports no runtime DLL" no_runtime_dlls "$od32" "$dll"
    check "64-bit conformance tests import no runtime DLL" no_runtime_dlls "$od64" "$t64"
    check "32-bit conformance tests import no runtime DLL" no_runtime_dlls "$od32" "$t32"
    check "VSPOOL0M.dll exports exactly the wrapped names, undecorated" exports_are_wrapped_names "$od32" "$dll"
    check "VUINST0M.exe takes the wrapped functions from VSPOOL0M.dll" binds_to_wrapper "$od32" "$m"
    check "32-bit conformance tests take them from VSPOOL0M.dll" binds_to_wrapper "$od32" "$t32"
    check "32-bit conformance tests import from VSPOOL0M.dll" wrapper_imported "$od32" "$t32"
    check "VUINST0N.exe does not use VSPOOL0M.dll" not_importing_wrapper "$od64" "$n"
    check "64-bit conformance tests do not use VSPOOL0M.dll" not_importing_wrapper "$od64" "$t64"
    local version
    version=$(project_version | tr ' ' .)
    check "VUINST0N.exe version record (${version:-no version})" version_record "$rc64" "$n" VUINST0N.exe
    check "VUINST0M.exe version record (${version:-no version})" version_record "$rc32" "$m" VUINST0M.exe
    record pe "$pe_passed" "$pe_failed"
}

run_asan() {
    banner "asan: host tests with AddressSanitizer and UBSan"
    local dir=${build_root:-$root/build}/host-asan log=$results/asan.log report=$results/asan.xml status=0
    {
        if [[ -z $build_root ]]; then
            cmake --preset host-asan >/dev/null && cmake --build --preset host-asan -j "$jobs" >/dev/null
        else
            cmake --preset host-asan -B "$dir" >/dev/null && cmake --build "$dir" -j "$jobs" >/dev/null
        fi
    } || { echo "asan: the build failed"; record asan 0 1; return; }
    rm -f "$report"
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit "$report" 2>&1 |
        tee "$log" || status=$?
    record_report asan "$status"
}

run_fuzz() {
    banner "fuzz: script reader, ${VUINST_FUZZ_SECONDS:-30} s"
    # libFuzzer reports every new input; its log stays in the results, the end is shown.
    local log=$results/fuzz.log
    if tools/fuzz.sh "${VUINST_FUZZ_SECONDS:-30}" >"$log" 2>&1; then
        tail -n 3 "$log"
        record fuzz 1 0
    else
        tail -n 40 "$log"
        record fuzz 0 1
    fi
}

run_layers() {
    banner "layers: includes point down the folders"
    local passed=0 failed=0
    if python3 tools/check-layers.py; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    if python3 tools/check-layers.py --self-test; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    record layers "$passed" "$failed"
}

start=$SECONDS
for suite in "${suites[@]}"; do
    case "$suite" in
        host) run_host host host "$host_dir" "${VUINST_BUILD_HOST:-}" ;;
        host-0m) run_host host-0m host-0m "$host0m_dir" "${VUINST_BUILD_HOST_0M:-}" ;;
        conformance64) run_conformance conformance64 "$win64_dir/tests/conformance_tests.exe" ;;
        conformance32) run_conformance conformance32 "$win32_dir/tests/conformance_tests.exe" ;;
        conformance32-native)
            run_conformance conformance32-native "$win32_dir/tests/conformance_tests.exe" --win32-prefix ;;
        vspool) run_vspool wow64 ;;
        vspool-native) run_vspool win32 ;;
        programs) run_programs ;;
        e2e) run_e2e ;;
        pictures) run_pictures ;;
        pe) run_pe ;;
        asan) run_asan ;;
        fuzz) run_fuzz ;;
        layers) run_layers ;;
        *) echo "run-tests.sh: unknown suite $suite" >&2; exit 2 ;;
    esac
done

banner "summary ($((SECONDS - start)) s)"
printf '%s\n' "${summary[@]}"
echo "$total_passed passed, $total_failed failed"
((total_failed == 0))
