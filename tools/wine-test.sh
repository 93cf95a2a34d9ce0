#!/usr/bin/env bash
# Runs a Windows program (a test program by default) under Wine in a fresh prefix
# of its own, so that no state survives from one run to the next, and exits with
# the program's exit code. The prefix is removed afterwards.
#
#   tools/wine-test.sh [options] PROGRAM.exe [ARGUMENTS...]
#
#   --win32-prefix   run in a 32-bit prefix (WINEARCH=win32). Without it every
#                    program runs in a 64-bit prefix, 32-bit ones under WoW64 as on
#                    a 64-bit Windows, where the 32-bit program mostly runs.
#   --gui            the program opens windows: give it an X display (xvfb-run -a
#                    when DISPLAY is not set).
#   --lang LOCALE    run with LANG=LOCALE and LC_ALL=LOCALE (e.g. zh_CN.UTF-8); a
#                    locale the system has not generated is built into the prefix.
#                    Without it LC_ALL or LANG of the caller applies, built the same
#                    way when missing.
#   --timeout SECS   limit of the program's run (default 600); exit code 124 when hit.
#   --desktop WxH    run the program on a Wine desktop of its own of that size
#                    (explorer /desktop), where Wine draws the window frames itself,
#                    as pictures of the windows want; implies --gui.
#   --keep-prefix    leave the prefix in place and print its path.
#   --quiet          no progress lines on stderr.
#
# Environment: WINE (default "wine"), WINEDEBUG (default "-all"),
# VUINST_WINEBOOT_TIMEOUT (seconds for preparing the prefix, default 240).
# Arguments go to the program unchanged, except that an absolute Unix path in
# --gtest_output=xml:/path or json:/path becomes Z:/path (Wine maps "/" to Z:;
# GoogleTest would otherwise take /path as relative to the working directory).
set -euo pipefail

usage() { sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0" >&2; exit 2; }

arch=
gui=0
lang=
timeout_secs=600
keep=0
quiet=0
desktop=
while (($#)); do
    case "$1" in
        --win32-prefix) arch=win32 ;;
        --gui) gui=1 ;;
        --lang) lang=${2:?--lang needs a locale}; shift ;;
        --lang=*) lang=${1#--lang=} ;;
        --timeout) timeout_secs=${2:?--timeout needs seconds}; shift ;;
        --timeout=*) timeout_secs=${1#--timeout=} ;;
        --desktop) desktop=${2:?--desktop needs a size}; gui=1; shift ;;
        --keep-prefix) keep=1 ;;
        --quiet) quiet=1 ;;
        -h|--help) usage ;;
        --) shift; break ;;
        -*) echo "wine-test.sh: unknown option $1" >&2; usage ;;
        *) break ;;
    esac
    shift
done
(($#)) || usage
program=$1
shift
[[ -f $program ]] || { echo "wine-test.sh: no such program: $program" >&2; exit 2; }

note() { ((quiet)) || echo "wine-test.sh: $*" >&2; }

# The machine type in the PE header decides which prefixes can run the program.
pe_machine() {
    local offset
    [[ $(head -c 2 "$1") == MZ ]] || return 0
    offset=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
    od -An -t x2 -j $((offset + 4)) -N 2 "$1" 2>/dev/null | tr -d ' '
}
case "$(pe_machine "$program")" in
    8664) bits=64 ;;
    014c) bits=32 ;;
    *) echo "wine-test.sh: $program is not an x86 or x86-64 Windows program" >&2; exit 2 ;;
esac
if [[ -z $arch ]]; then
    arch=win64
elif [[ $arch == win32 && $bits == 64 ]]; then
    echo "wine-test.sh: a 64-bit program cannot run in a 32-bit prefix" >&2
    exit 2
fi

wine=${WINE:-wine}
command -v "$wine" >/dev/null || { echo "wine-test.sh: $wine not found" >&2; exit 2; }

prefix=$(mktemp -d "${TMPDIR:-/tmp}/vuinst-wine.XXXXXX")
export WINEPREFIX=$prefix WINEARCH=$arch
# Wine links the prefix's user folders into HOME; a bare CI environment may lack it.
export HOME=${HOME:-$prefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Gecko/Mono install prompts and no desktop menu entries: nothing the tests need,
# and a prompt would stall a run without a user.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    if ((keep)); then
        note "prefix kept at $prefix"
    else
        rm -rf "$prefix"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The locale is set only for Wine's processes (this shell may not know it).
locale_env=()
if [[ -z $lang ]]; then
    lang=${LC_ALL:-${LANG:-}}
    [[ $lang == C || $lang == C.* || $lang == POSIX ]] && lang=
fi
if [[ -n $lang ]]; then
    # Wine takes its locale from the C library: build a missing one privately.
    if ! locale -a 2>/dev/null | grep -qix "$(sed 's/\.utf-\{0,1\}8$/.utf8/I' <<<"$lang")"; then
        charmap=UTF-8
        [[ $lang == *.* ]] && charmap=${lang#*.}
        mkdir -p "$prefix/locale"
        if localedef -i "${lang%%.*}" -f "$charmap" "$prefix/locale/$lang" >/dev/null 2>&1; then
            locale_env+=("LOCPATH=$prefix/locale")
        else
            note "locale $lang is not available and could not be built (package locales); Wine falls back"
        fi
    fi
    locale_env+=("LANG=$lang" "LC_ALL=$lang")
fi

note "preparing a $arch prefix"
start=$SECONDS
if ! env ${locale_env[@]+"${locale_env[@]}"} timeout "${VUINST_WINEBOOT_TIMEOUT:-240}" wineboot -i >"$prefix/wineboot.log" 2>&1; then
    echo "wine-test.sh: preparing the prefix failed or timed out; its output:" >&2
    tail -n 20 "$prefix/wineboot.log" >&2
    exit 3
fi
wineserver -w || true
if [[ -n $desktop ]]; then
    # Wine as Debian packs it does not find its own fonts (Marlett draws the caption
    # buttons): the prefix's font folder gets them.
    for font in /usr/share/wine/fonts/*.ttf; do
        [[ -f $font && ! -e $prefix/drive_c/windows/Fonts/$(basename "$font") ]] &&
            cp "$font" "$prefix/drive_c/windows/Fonts/"
    done
fi
note "prefix ready in $((SECONDS - start)) s; running $(basename "$program") ($bits-bit)"

args=()
for arg in "$@"; do
    if [[ $arg =~ ^(--gtest_output=(xml|json):)(/.*)$ ]]; then
        arg=${BASH_REMATCH[1]}Z:${BASH_REMATCH[3]}
    fi
    args+=("$arg")
done
start_program=("$wine" "$program")
[[ -n $desktop ]] && start_program=("$wine" explorer "/desktop=vuinst,$desktop" "$program")
run=(env ${locale_env[@]+"${locale_env[@]}"} timeout --kill-after=10 "$timeout_secs" "${start_program[@]}" ${args[@]+"${args[@]}"})
if ((gui)) && [[ -z ${DISPLAY:-} ]]; then
    command -v xvfb-run >/dev/null || { echo "wine-test.sh: no DISPLAY and no xvfb-run" >&2; exit 2; }
    # Wine's own processes end before the display goes, so none of them reports
    # the lost X connection.
    run=(xvfb-run -a -s "-screen 0 1024x768x24"
        bash -c '"$@"; status=$?; wineserver -k; wineserver -w; exit $status' wine-test.sh "${run[@]}")
fi
set +e
"${run[@]}"
status=$?
set -e
case $status in
    124) echo "wine-test.sh: $(basename "$program") did not finish within $timeout_secs s" >&2 ;;
    # Wine's answer when the loader cannot resolve an import; WINEDEBUG=-all hides which.
    53) echo "wine-test.sh: $(basename "$program") did not load; WINEDEBUG=err+module names the missing DLL" >&2 ;;
esac
exit "$status"
