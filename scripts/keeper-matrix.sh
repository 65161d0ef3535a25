#!/usr/bin/env bash
# The fault plan's whole retry matrix: every save with a scenario, every
# retry mode (window reopened, program restarted, other record first), every
# write of the save left unknown. Runs the keeper-matrix cases of the build
# folder and lists the scenarios that lack a retry mode.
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
if [ -s "$report" ]; then
  echo "Scenarios that lack a retry mode:"
  sort "$report" | sed 's/^/  /'
else
  echo "Every scenario offers every retry mode."
fi
exit $rc
