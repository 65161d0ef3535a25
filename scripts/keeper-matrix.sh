#!/usr/bin/env bash
# The fault plan's whole retry matrix: every save with a scenario, every
# retry mode (window reopened, program restarted, other record first, a
# different record equal to the kept one, the same record with a remark
# changed), every write of the save left unknown. Runs the keeper-matrix
# cases of the build folder, lists the modes scenarios declared they cannot
# meet with their reasons, and the scenarios that lack a mode they did not
# declare.
set -uo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
report="$(cd "$build" && pwd)/keeper-matrix.txt"
: > "$report"
start=$(date +%s)
(cd "$build" && TAVO_KEEPER_MATRIX="$report" QT_QPA_PLATFORM=offscreen \
  ctest -j "$jobs" -L keeper-matrix --output-on-failure)
rc=$?
echo
echo "Keeper matrix: $(( $(date +%s) - start )) s"
if grep -q '^cannot meet ' "$report"; then
  echo "Retry modes scenarios cannot meet, and why:"
  grep '^cannot meet ' "$report" | sort | sed 's/^cannot meet /  /'
fi
if grep -q '^lacks ' "$report"; then
  echo "Scenarios that lack a retry mode they did not declare:"
  grep '^lacks ' "$report" | sort | sed 's/^/  /'
else
  echo "Every scenario offers every retry mode it can meet."
fi
exit $rc
