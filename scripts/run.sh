#!/usr/bin/env bash
# Starts the server on a demo working folder and the client against it.
# The folder is ${TAVO_HOME:-$HOME/TavoHotel}: server/ is the server's working
# folder, client/ holds the client's configuration.
set -euo pipefail
build=${1:-build}
# The server is started from its working folder: a relative build folder is
# taken from here.
case $build in
  /*) ;;
  *) build=$PWD/$build ;;
esac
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
(cd "$home/server" && exec "$server") &
server_pid=$!
trap 'kill $server_pid 2>/dev/null || true' EXIT

# The client is started once the server accepts connections on the port the
# client's configuration names, so its first login attempt finds it.
port=$(iconv -f GBK -t UTF-8 "$home/client/Hotel.Cfg" 2>/dev/null |
       sed -n 's/.*<端口地址>[[:space:]]*\([0-9]*\).*/\1/p' | head -n 1)
port=${port:-6801}
waited=0
until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
  if ! kill -0 $server_pid 2>/dev/null; then
    echo "TAVOsvr ended before it listened on port $port; see its messages above." >&2
    exit 1
  fi
  if [ $waited -ge 300 ]; then
    echo "TAVOsvr does not listen on port $port after 30 seconds; is the port used by another program?" >&2
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
echo "TAVOsvr runs in $home/server (pid $server_pid, port $port)."

if [ -x "$client" ]; then
  "$client" "$home/client/Hotel.Cfg"
else
  echo "Hostra is not built yet; the server runs until you press Ctrl+C."
  wait $server_pid
fi
