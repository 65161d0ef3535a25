#!/usr/bin/env bash
# Prepares the demo working folder HOME for a first run: HOME/server gets a
# user database (mode 0600) holding the operator USER without a password and
# with every right, the category database (Tavo/Flmcxx.Rvl) and a print-format
# database (dygs/bkyjpz.Rvl), HOME/client a Hotel.Cfg pointing at this machine;
# the call-accounting rate database (Bill/FEE.RVL) gets the tests' sample
# parameter table (item 系统参数, 91 rows).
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

# The rate database of call accounting: the parameter table that an
# installation brings along, from the tests' sample. An existing database (any
# letter case, as the server matches names) is kept.
sample="$root/tests/client/telephony/data/fee-parameters.txt"
bill=$(find "$home/server" -maxdepth 1 -type d -iname bill | head -n 1)
bill=${bill:-$home/server/Bill}
if [ -f "$sample" ] && [ -z "$(find "$bill" -maxdepth 1 -iname fee.rvl 2>/dev/null | head -n 1)" ]; then
  mkdir -p "$bill"
  {
    printf '<库说明>\r\n    <创建人>自动创建</创建人>\r\n    <创建日期>%s</创建日期>\r\n    <创建时间>%s</创建时间>\r\n</库说明>\r\n' \
      "$(date +%m-%d-%Y)" "$(date +%H:%M:%S)"
    printf '<系统参数>\r\n'
    cat "$sample"
    printf '</系统参数>\r\n'
  } | iconv -f UTF-8 -t GBK > "$bill/FEE.RVL.tmp"
  mv "$bill/FEE.RVL.tmp" "$bill/FEE.RVL"
  echo "created $bill/FEE.RVL"
else
  echo "kept the rate database in $bill"
fi
