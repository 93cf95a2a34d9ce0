#!/usr/bin/env bash
# Sets up a Debian 12 machine for the project (compilers, cross compilers, Wine,
# libraries), builds the presets host, host-0m, win64 and win32, and then shows the
# whole program on the simulator's demo machine (tools/demo.sh; answered by the demo's
# user description, so it never waits for input).
#
#   tools/setup.sh [--no-install] [--no-build] [--no-demo]
#
# The packages are installed only when one of them is missing. That step needs root:
# run as another user, the script runs it through sudo (and only it: the builds stay
# the user's).
# VUINST_BUILD_ROOT builds into ROOT/host, ROOT/host-0m, ROOT/win64 and ROOT/win32
# instead of the presets' directories (tools/run-tests.sh reads the same variable).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

install=1
build=1
demo=1
for arg in "$@"; do
    case "$arg" in
        --no-install) install=0 ;;
        --no-build) build=0 ;;
        --no-demo) demo=0 ;;
        *) echo "usage: tools/setup.sh [--no-install] [--no-build] [--no-demo]" >&2; exit 2 ;;
    esac
done

packages=(
    # host build and tests (Python reads the resource scripts for the host build)
    cmake ninja-build g++ python3 googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
    # the INI parser the benchmarks compare ours with
    libinih-dev
    # the fuzz target
    clang libclang-rt-14-dev
    # Windows builds (POSIX thread model)
    mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    # running them: Wine for both bitnesses, a display, locales for other languages
    wine wine64 wine32:i386 xvfb xauth locales
    # a font with the Chinese glyphs of the dialogs (the pictures of tools/screenshots.sh)
    fonts-wqy-microhei
    # the file format checks
    file
    # vuinst-check's SARIF validation: the SARIF Multitool comes from npm (below) and its
    # .NET runtime needs ICU; the schema check runs in Python
    libicu72 python3-jsonschema
)
# npm from Debian, unless a Node.js installation brings its own.
command -v npm >/dev/null || packages+=(npm)
# The SARIF Multitool, the reference validator, with the SARIF 2.1.0 schema beside it.
sarif_multitool=@microsoft/sarif-multitool-linux@5.7.0

missing() {
    local p
    for p in "${packages[@]}"; do
        [[ $(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null) == installed ]] || echo "$p"
    done
    command -v sarif-multitool-linux >/dev/null || echo "$sarif_multitool"
}

# A command as root: as it is when this is root, through sudo otherwise.
as_root() {
    if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

install_packages() {
    # wine32 comes from the i386 architecture.
    dpkg --print-foreign-architectures | grep -x i386 >/dev/null || as_root dpkg --add-architecture i386 || return
    as_root apt-get update -q || return
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o Dpkg::Use-Pty=0 "${packages[@]}" || return
    if ! command -v sarif-multitool-linux >/dev/null; then
        as_root npm install -g --no-fund --no-audit "$sarif_multitool" || return
    fi
    # Newer npm skips the package's own step that makes the tool executable, and that
    # step would make it so for root alone.
    as_root chmod a+x "$(npm root -g)/@microsoft/sarif-multitool-linux/Sarif.Multitool"
}

if ((install)); then
    mapfile -t absent < <(missing)
    if ((${#absent[@]} == 0)); then
        echo "setup: all packages present"
    else
        echo "setup: installing ${absent[*]}"
        if ((EUID != 0)) && ! command -v sudo >/dev/null; then
            cat >&2 <<EOF
setup: installing packages needs root; this is not root and there is no sudo. Either
  - run tools/setup.sh as root (su -c tools/setup.sh), or
  - have root install the packages, then build as yourself with tools/setup.sh --no-install:
      dpkg --add-architecture i386 && apt-get update &&
      apt-get install ${packages[*]} && npm install -g $sarif_multitool
EOF
            exit 1
        fi
        ((EUID == 0)) || echo "setup: not root, so the package step runs through sudo"
        if ! install_packages; then
            echo "setup: installing the packages failed" >&2
            exit 1
        fi
    fi
fi

if ((build)); then
    jobs=$(nproc)
    for preset in host host-0m win64 win32; do
        echo "setup: building $preset"
        if [[ -n ${VUINST_BUILD_ROOT:-} ]]; then
            cmake --preset "$preset" -B "$VUINST_BUILD_ROOT/$preset"
            cmake --build "$VUINST_BUILD_ROOT/$preset" -j "$jobs"
        else
            cmake --preset "$preset"
            cmake --build --preset "$preset" -j "$jobs"
        fi
    done
fi

if ((build && demo)); then
    echo "setup: the program on the demo machine (build/host/vuinst-sim)"
    tools/demo.sh
fi
