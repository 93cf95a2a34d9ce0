#!/usr/bin/env bash
# Runs the whole program on the demo machine in the simulator, with the demo's user
# description answering the dialogs (so it never waits for a person):
#
#   tools/demo.sh [VUINST-SIM OPTIONS...]
#
# Without a user description vuinst-sim asks at the terminal instead:
#   build/host/vuinst-sim
# VUINST_BUILD_ROOT is read as tools/setup.sh reads it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sim=${VUINST_BUILD_ROOT:-$root/build}/host/vuinst-sim
if [[ ! -x $sim ]]; then
    echo "demo: $sim is missing; build the host preset first (tools/setup.sh --no-install)" >&2
    exit 1
fi
status=0
"$sim" --user "$root/sim/demo/user.json" "$@" || status=$?
# The program's own exit code is 1 after a run of its main window (0 in the
# spooler-restart mode); vuinst-sim's 2 is bad input, anything else a failure.
if ((status > 1)); then
    echo "demo: vuinst-sim failed with $status" >&2
    exit "$status"
fi
