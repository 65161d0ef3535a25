#!/usr/bin/env bash
# Prepares the demo working folder HOME for a first run: HOME/server gets a
# user database (mode 0600) holding the operator USER without a password and
# with every right, the category database (Tavo/Flmcxx.Rvl), the print-format
# databases (dygs/), the room database (kfxx/), the call-accounting rate
# database (Bill/FEE.RVL, its parameter table) and three telephone extensions
# (Bill/STATION.RVL), HOME/client a Hotel.Cfg pointing at this machine.
# Whatever exists already is kept. BUILD is the build folder (default: build).
set -euo pipefail
home=${1:?usage: make-demo.sh HOME [BUILD]}
build=${2:-${TAVO_BUILD:-build}}
root=$(cd "$(dirname "$0")/.." && pwd)

tool="$build/server/tavo_make_demo"
[ -x "$tool" ] || tool="$root/$build/server/tavo_make_demo"
if [ ! -x "$tool" ]; then
  echo "tavo_make_demo is not built yet; the demo folder $home stays as it is."
  exit 0
fi
mkdir -p "$home/server" "$home/client"
"$tool" "$home"

