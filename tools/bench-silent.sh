#!/usr/bin/env bash
# Benchmark of the silent removal under Wine (not a test: it prints figures). For a
# family of N printers on one driver (3 and 100 by default), in one fresh prefix per
# N: the program's spooler-restart mode, which starts, stops and starts the spooler
# and ends (the floor), against a silent removal of the family, as a ratio.
#
#   tools/bench-silent.sh [--build win64|win32] [--rounds R] [N...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=win64
rounds=3
counts=()
while (($#)); do
    case "$1" in
        --build) build=$2; shift ;;
        --rounds) rounds=$2; shift ;;
        *) counts+=("$1") ;;
    esac
    shift
done
((${#counts[@]})) || counts=(3 100)
if [[ $build == win64 ]]; then
    program=VUINST0N.exe installer=build/win64/tests/e2e_install0N.exe
else
    program=VUINST0M.exe installer=build/win64/tests/e2e_install0M.exe
fi
for n in "${counts[@]}"; do
    scenario=$(mktemp --suffix=.ini -p "$PWD/tests/e2e" bench.XXXXXX)
    trap 'rm -f "$scenario"' EXIT
    {
        echo "[drivers]"
        echo "VELMORA E2E LarkSE"
        echo "[printers]"
        for ((i = 1; i <= n; ++i)); do echo "E2E Bench $i|VELMORA E2E LarkSE|1|15|"; done
        echo "[files]"
        echo "system|e2e_lark_ui.dll"
        echo "[scripts]"
        echo "program|lark.unv"
    } > "$scenario"
    echo "== $n printers ($program)"
    tools/wine-test.sh ${VUINST_BENCH_KEEP:+--keep-prefix} --gui --quiet --timeout 1800 "build/$build/tests/bench_silent.exe" \
        "Z:$(pwd -P | tr / '\\')\\build\\$build\\$program" "Z:$(pwd -P | tr / '\\')\\${installer//\//\\}" \
        "Z:$(echo "$scenario" | tr / '\\')" "$rounds"
    rm -f "$scenario"
done
