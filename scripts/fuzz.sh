#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build folder.
#   scripts/fuzz.sh BUILD search SECONDS [TARGET]  time-boxed search (make fuzz)
#   scripts/fuzz.sh BUILD ci                      corpus regression, then a fixed,
#                                                 repeatable run per target
# The seed corpus in fuzz/corpus/<target>/ is read, never written: new inputs
# go to BUILD/fuzz-work/<target>/, crashes to BUILD/fuzz-crashes/<target>/.
set -uo pipefail
build=$1 mode=$2 seconds=${3:-60} only=${4:-}
src=$(cd "$(dirname "$0")/.." && pwd)
targets=$(cd "$src/fuzz" && ls -1 *_fuzz.cpp | sed 's/\.cpp$//')
[ -n "$only" ] && targets=$only
# Each input gets 10 s and 2 GB; anything beyond is reported as a hang or a
# leak of memory. Inputs stay small (4 kB) except for the reply assembler,
# whose ring moves to the next slot only past 20,000 characters.
limits=(-rss_limit_mb=2048 -timeout=10)
max_len() { [ "$1" = reply_assembler_fuzz ] && echo 24576 || echo 4096; }
# The fixed run's length: 200,000 inputs, fewer for the edit sequences, each
# of whose inputs runs up to 16 edits through the store and its files.
ci_runs() { [ "$1" = edit_sequence_fuzz ] && echo 40000 || echo 200000; }

run_target() {
  local t=$1 exe="$build/fuzz/$1" work="$build/fuzz-work/$1" crashes="$build/fuzz-crashes/$1/"
  mkdir -p "$work" "$crashes" "$src/fuzz/corpus/$t"
  if [ ! -x "$exe" ]; then echo "$t: not built ($exe)"; return 1; fi
  local log="$build/fuzz-work/$t.log" rc start=$SECONDS
  local limits=("${limits[@]}" -max_len="$(max_len "$t")")
  if [ "$mode" = ci ]; then
    rm -rf "$work" && mkdir -p "$work"
    "$exe" "${limits[@]}" -artifact_prefix="$crashes" -runs=0 "$src/fuzz/corpus/$t" >"$log" 2>&1 &&
      "$exe" "${limits[@]}" -artifact_prefix="$crashes" -runs="$(ci_runs "$t")" -seed=1 "$work" "$src/fuzz/corpus/$t" >>"$log" 2>&1
    rc=$?
  else
    "$exe" "${limits[@]}" -artifact_prefix="$crashes" -max_total_time="$seconds" -print_final_stats=1 \
      "$work" "$src/fuzz/corpus/$t" >"$log" 2>&1
    rc=$?
  fi
  if [ $rc -ne 0 ]; then
    echo "$t: FAILED (exit $rc); last lines of $log:"
    tail -n 40 "$log"
    for f in "$crashes"*; do
      [ -f "$f" ] && echo "$t: reproduce with: $exe $f   (then copy the file into fuzz/corpus/$t/ once fixed)"
    done
    return 1
  fi
  echo "$t: ok ($(grep -Eo 'stat::number_of_executed_units: *[0-9]+|Done [0-9]+ runs' "$log" | tail -n 1), $((SECONDS - start)) s)"
}
# The targets run side by side, one per core.
jobs=$(nproc)
failed=0
for t in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
  run_target "$t" &
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
exit $failed
