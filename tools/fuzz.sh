#!/bin/sh
# Builds the script-reader fuzz target with clang (libFuzzer, ASan, UBSan) from the
# program's sources and the host platform, then runs it.
#
#   tools/fuzz.sh [SECONDS] [extra libFuzzer options...]
#
# SECONDS (default 60) bounds the run. The corpus grows in build/fuzz/corpus, seeded
# with the test scripts; a crash leaves its input in build/fuzz/ and the script fails.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
seconds=${1:-60}
[ $# -gt 0 ] && shift
flavour=${VUINST_FLAVOUR:-0N}
CXX_FUZZ=${CXX_FUZZ:-clang++}
FUZZ_FLAGS="-std=c++17 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined \
 -fno-sanitize-recover=undefined -DVUINST_FLAVOUR_$flavour=1 -DVUINST_HOST=1 \
 -DVUINST_VERSION_MAJOR=1 -DVUINST_VERSION_MINOR=0 -DVUINST_VERSION_PATCH=0 \
 -I$root -I$root/platform/host/include"
export CXX_FUZZ FUZZ_FLAGS root out
mkdir -p "$out/obj" "$out/corpus"

# The program's logic without its entry point (as the tests link it), the host
# platform, and the target.
ls "$root"/core/*.cpp "$root"/ui/*.cpp "$root"/app/*.cpp "$root"/scripts/*.cpp "$root"/printers/*.cpp "$root"/removal/*.cpp \
   "$root"/platform/sim/*.cpp "$root"/platform/host/src/*.cpp 2>/dev/null |
  grep -v '/app/main\.cpp$' >"$out/sources.txt"
echo "$root/fuzz/scripts_fuzz.cpp" >>"$out/sources.txt"
# The host window services read the program's resources: the same tables the host
# build generates from the resource scripts.
python3 "$root/tools/rc2cpp.py" -I "$root/resources" -o "$out/resource_tables.cpp" \
  "$root/resources/strings.rc" "$root/resources/dialogs.rc" "$root/resources/menu.rc" "$root/resources/pictures.rc"
printf '%s\n' "$root/resources/host_resources.cpp" "$out/resource_tables.cpp" >>"$out/sources.txt"

# Everything is rebuilt when any source or header changed since the last build.
target="$out/scripts_fuzz"
changed=yes
if [ -f "$target" ]; then
  changed=$(find "$root/core" "$root/ui" "$root/app" "$root/scripts" "$root/printers" "$root/removal" "$root/platform" "$root/fuzz" "$root/resources" \
    "$0" -newer "$target" \( -name '*.h' -o -name '*.cpp' -o -name '*.sh' \) 2>/dev/null | head -1)
fi
if [ -n "$changed" ]; then
  rm -f "$out"/obj/*.o
  xargs -P "$(nproc)" -I{} sh -c '
    src="{}"; rel=${src#"$root"/}; rel=${rel#build/fuzz/}
    $CXX_FUZZ $FUZZ_FLAGS -c "$src" -o "$out/obj/$(echo "$rel" | tr / _).o"' <"$out/sources.txt"
  $CXX_FUZZ -fsanitize=fuzzer,address,undefined -o "$target" "$out"/obj/*.o
fi

cp "$root"/tests/fixtures/scripts/*.unv "$out/corpus/" 2>/dev/null || true
# A seed beyond the reader's limits (260-byte starter and 4096-byte component buffers,
# 259-character texts), which short random inputs take long to reach.
awk 'BEGIN {
  l = "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"
  printf "[UnPrinterDrivers]\n"
  for (i = 0; i < 5; i++) printf "%s,S%d\n", substr(l, 1, 58), i
  printf "[Unx_Ignore]\n%s%s%s,S0\n[S0.Files]\n", l, l, substr(l, 1, 59)
  for (i = 0; i < 45; i++) printf "%02d%s\n", i, substr(l, 1, 97)
  printf "%s%s = %s\n[%s%s%s]\nk=v\n", l, l, l, l, l, l
}' >"$out/corpus/seed_limits.unv"
cd "$out"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
  ./scripts_fuzz -max_total_time="$seconds" -max_len=16384 -len_control=10 -timeout=10 "$@" corpus
