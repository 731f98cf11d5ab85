#!/usr/bin/env bash
# Starts or stops the logger tests' HTTPS collector (a CTest fixture).
#   collector.sh start <state-dir>   test CA and server certificate (made once), collector on
#                                    127.0.0.1, its port in <state-dir>/port
#   collector.sh stop <state-dir>
set -euo pipefail
action=$1
state=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$state"

stop_collector() {
  if [ -f "$state/pid" ]; then
    pid=$(cat "$state/pid")
    kill "$pid" 2>/dev/null || true
    rm -f "$state/pid"
  fi
  rm -f "$state/port"
}

make_certificates() {
  [ -f "$state/ca.pem" ] && [ -f "$state/server.pem" ] && return
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$state/ca.key" -out "$state/ca.pem" -days 3650 \
    -subj "/CN=Orlith Logger Test CA" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout "$state/server.key" -out "$state/server.csr" \
    -subj "/CN=127.0.0.1" 2>/dev/null
  printf "subjectAltName=IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n" \
    > "$state/server.ext"
  openssl x509 -req -in "$state/server.csr" -CA "$state/ca.pem" -CAkey "$state/ca.key" -CAcreateserial \
    -out "$state/server.pem" -days 3650 -extfile "$state/server.ext" 2>/dev/null
}

case "$action" in
  start)
    stop_collector
    make_certificates
    python=/usr/bin/python3
    [ -x "$python" ] || python=python3
    setsid "$python" "$here/collector.py" --state-dir "$state" </dev/null >"$state/collector.log" 2>&1 &
    echo $! > "$state/pid"
    for _ in $(seq 1 100); do
      [ -s "$state/port" ] && exit 0
      sleep 0.1
    done
    echo "collector did not start; see $state/collector.log" >&2
    exit 1
    ;;
  stop)
    stop_collector
    ;;
  *)
    echo "usage: $0 start|stop <state-dir>" >&2
    exit 2
    ;;
esac
