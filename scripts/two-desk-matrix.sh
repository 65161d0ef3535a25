#!/usr/bin/env bash
# Runs the two-desk plan's whole matrix: desk A stopped before every one of
# its requests, and its late request landing before every request of the
# takeover, where `make test` runs a sample. The test program is split into
# JOBS shards run side by side, with no time limit per case; a shard's
# output goes to <build>/two-desk-matrix/shard-N.log.
# Usage: two-desk-matrix.sh <build> <jobs> [gtest filter]
set -uo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
filter=${3:-*}
program="$build/tests/client/folios/ui/hostra_two_desk_plan_tests"
[ -x "$program" ] || { echo "missing $program: build first" >&2; exit 2; }
logs="$build/two-desk-matrix"
mkdir -p "$logs"
pids=()
for ((shard = 0; shard < jobs; shard++)); do
  QT_QPA_PLATFORM=offscreen TAVO_TWO_DESK_MATRIX=whole GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
    "$program" --gtest_filter="$filter" >"$logs/shard-$shard.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((shard = 0; shard < jobs; shard++)); do
  if wait "${pids[$shard]}"; then
    echo "shard $shard: passed"
  else
    echo "shard $shard: FAILED (see $logs/shard-$shard.log)"
    grep -E '^\[  FAILED  \]' "$logs/shard-$shard.log" | sort -u
    failed=1
  fi
done
exit $failed
