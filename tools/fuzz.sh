#!/bin/sh
# Builds the script-reader fuzz target (preset fuzz: clang with libFuzzer, ASan and
# UBSan, over the program's own libraries and the host platform), then runs it.
#
#   tools/fuzz.sh [SECONDS] [extra libFuzzer options...]
#
# SECONDS (default 60) bounds the run. The corpus grows in build/fuzz/corpus, seeded
# with the test scripts; a crash leaves its input in build/fuzz/ and the script fails.
# VUINST_FLAVOUR (0N by default) is the flavour built, CXX_FUZZ another clang++.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/fuzz"
seconds=${1:-60}
[ $# -gt 0 ] && shift
cd "$root"
# The build tracks its own dependencies: only what changed is rebuilt.
cmake --preset fuzz -DVUINST_FLAVOUR="${VUINST_FLAVOUR:-0N}" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" >/dev/null
cmake --build --preset fuzz
mkdir -p "$out/corpus"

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
