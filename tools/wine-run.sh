#!/usr/bin/env bash
# Runs a built program (VUINST0N.exe or VUINST0M.exe) under Wine in a fresh prefix,
# on an X display (Xvfb when DISPLAY is not set), prints its exit code and exits
# with it.
#
#   tools/wine-run.sh [options] PROGRAM.exe [ARGUMENTS...]
#
#   --zh             Chinese (PRC) user: LANG=zh_CN.UTF-8 (same as --lang zh_CN.UTF-8)
#   --lang LOCALE    any other locale
#   --win32-prefix, --timeout SECS, --keep-prefix, --quiet: see tools/wine-test.sh
#                    (default time limit here 120 s).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
options=(--gui --timeout 120)
while (($#)); do
    case "$1" in
        --zh) options+=(--lang zh_CN.UTF-8) ;;
        --lang|--timeout) options+=("$1" "${2:?$1 needs a value}"); shift ;;
        --win32-prefix|--keep-prefix|--quiet|--lang=*|--timeout=*) options+=("$1") ;;
        -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0" >&2; exit 2 ;;
        --) shift; break ;;
        -*) echo "wine-run.sh: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
    shift
done
(($#)) || { echo "usage: wine-run.sh [options] PROGRAM.exe [ARGUMENTS...]" >&2; exit 2; }

set +e
"$here/wine-test.sh" "${options[@]}" "$@"
status=$?
set -e
echo "$(basename "$1") exit code: $status"
exit "$status"
