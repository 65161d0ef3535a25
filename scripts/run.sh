#!/usr/bin/env bash
# Starts the server on a demo working folder and the client against it.
# The folder is ${TAVO_HOME:-$HOME/TavoHotel}: server/ is the server's working
# folder, client/ holds the client's configuration.
set -euo pipefail
build=${1:-build}
home=${TAVO_HOME:-$HOME/TavoHotel}
mkdir -p "$home/server" "$home/client"

server="$build/server/TAVOsvr"
client="$build/client/Hostra"

if [ -x scripts/make-demo.sh ]; then
  scripts/make-demo.sh "$home" "$build"
fi

if [ ! -x "$server" ]; then
  echo "TAVOsvr is not built yet; nothing to run."
  exit 0
fi
(cd "$home/server" && exec "$OLDPWD/$server") &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT
echo "TAVOsvr runs in $home/server (pid $server_pid, port 6801)."

if [ -x "$client" ]; then
  "$client" "$home/client/Hotel.Cfg"
else
  echo "Hostra is not built yet; the server runs until you press Ctrl+C."
  wait $server_pid
fi
