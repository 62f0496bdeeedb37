#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (and ASan/UBSan) and runs each for a while.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Defaults: 60 seconds, every target. The growing corpus lives in build/fuzz/corpus/<target>
# (started from fuzz/<target>/seeds), crashes land in build/fuzz/crashes/; a summary of
# executions and findings is printed at the end. Exits non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
all=(fuzz_quest_definition fuzz_quest_record fuzz_settings_store fuzz_nav_cache)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

scripts/install-deps.sh clang libclang-rt-dev

build=build/fuzz
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_SANITIZE=ON \
  -DKR_BUILD_FUZZ=ON -DKR_BUILD_TESTS=OFF -DKR_BUILD_BENCH=OFF >/dev/null
if ! grep -q '^KR_HAVE_LIBFUZZER:INTERNAL=1' "$build/CMakeCache.txt"; then
  echo "clang's libFuzzer runtime is missing (Debian: apt-get install libclang-rt-dev)." >&2
  exit 2
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/crashes"
summary=()
failed=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  cp -n fuzz/$target/seeds/* "$corpus"/ 2>/dev/null || true
  dict=$(ls fuzz/$target/*.dict 2>/dev/null | head -1)
  log="$build/$target.log"
  echo "== $target for ${seconds}s"
  set +e
  "$build/fuzz/$target" "$corpus" ${dict:+-dict="$dict"} -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" >"$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  units=$(ls "$corpus" | wc -l)
  if [ $rc -eq 0 ]; then
    verdict="no findings"
  else
    verdict="FINDING (exit $rc), see $log and $build/crashes/"
    failed=1
  fi
  summary+=("$(printf '%-24s %10s runs %7s/s  corpus %5s  %s' "$target" "$runs" "$speed" "$units" "$verdict")")
done
echo
printf '%s\n' "${summary[@]}"
exit $failed
