#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the programs and the tests need.
# Quick no-op when everything is present already.
set -euo pipefail
pkgs=(cmake ninja-build g++ make pkg-config
      qt6-base-dev qt6-multimedia-dev libqt6svg6 libzint-dev qt6-translations-l10n
      libgtest-dev libgmock-dev libbenchmark-dev
      fonts-wqy-microhei poppler-utils zbar-tools xvfb xauth openbox xdotool x11-utils microsocks
      python3-aiosmtpd openssl
      clang-14 libclang-rt-14-dev llvm-14 strace)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
