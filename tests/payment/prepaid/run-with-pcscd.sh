#!/usr/bin/env bash
# Runs a reader test beside a private pcscd whose only reader driver is vpcd.
# pcscd always binds its compiled-in socket folder, so pcscd and the test share a private
# mount namespace with a tmpfs over that folder; nothing of the machine's own pcscd is touched.
# vpcd listens on every address of its port, so the namespace has its own network as well:
# only its loopback, where every port is free and nothing outside can reach the reader.
# Usage: run-with-pcscd.sh TEST-EXECUTABLE [ARGS...]
# Exit code 77 (CTest's skip code here) with the reason when this machine cannot do it.
set -u
SKIP=77
skip() { echo "run-with-pcscd: skipped: $*"; exit "$SKIP"; }

PCSCD=$(command -v pcscd || true)
[ -z "$PCSCD" ] && [ -x /usr/sbin/pcscd ] && PCSCD=/usr/sbin/pcscd
[ -n "$PCSCD" ] || skip "pcscd is not installed"
DRIVER=$(ls /usr/lib/pcsc/drivers/serial/libifdvpcd.so* /usr/lib/*/pcsc/drivers/serial/libifdvpcd.so* 2>/dev/null | head -n 1)
[ -n "$DRIVER" ] || skip "the vpcd driver (vsmartcard-vpcd) is not installed"
command -v unshare >/dev/null || skip "unshare is missing"
command -v ip >/dev/null || [ -x /usr/sbin/ip ] || skip "ip (iproute2) is missing"

if [ -z "${KIOSK_PCSCD_NAMESPACE:-}" ]; then
  export KIOSK_PCSCD_NAMESPACE=1
  if [ "$(id -u)" -eq 0 ]; then
    unshare --mount --net true 2>/dev/null || skip "no mount and network namespace"
    exec unshare --mount --net bash "$0" "$@"
  fi
  unshare --user --map-root-user --mount --net true 2>/dev/null || skip "no user, mount and network namespace for this user"
  exec unshare --user --map-root-user --mount --net bash "$0" "$@"
fi

# Inside the namespace: the loopback up, a private, empty socket folder.
PATH=$PATH:/usr/sbin:/sbin
ip link set lo up || skip "cannot bring the namespace's loopback up"
SOCKET=$(strings "$PCSCD" 2>/dev/null | grep -m1 '/pcscd\.comm$' || true)
[ -n "$SOCKET" ] || SOCKET=/run/pcscd/pcscd.comm
SOCKDIR=$(dirname "$SOCKET")
if [ -d "$SOCKDIR" ]; then
  mount -t tmpfs tmpfs "$SOCKDIR" || skip "cannot mount a tmpfs over $SOCKDIR"
else
  parent=$(dirname "$SOCKDIR")
  mount -t tmpfs tmpfs "$parent" || skip "cannot mount a tmpfs over $parent"
  mkdir -p "$SOCKDIR"
fi

# vpcd's first slot listens on PORT, the second on PORT + 1.
PORT=35963

CONF=$(mktemp -d)
trap 'rm -rf "$CONF"' EXIT
cat > "$CONF/vpcd" <<CONFEOF
FRIENDLYNAME "Virtual PCD"
DEVICENAME   /dev/null:$PORT
LIBPATH      $DRIVER
CHANNELID    $PORT
CONFEOF

OPTIONS=(--foreground --config "$CONF")
"$PCSCD" --help 2>&1 | grep -q -- '--disable-polkit' && OPTIONS+=(--disable-polkit)
"$PCSCD" "${OPTIONS[@]}" > "$CONF/pcscd.log" 2>&1 &
PID=$!
for _ in $(seq 1 100); do
  [ -S "$SOCKET" ] && break
  kill -0 "$PID" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$SOCKET" ]; then
  kill "$PID" 2>/dev/null
  cat "$CONF/pcscd.log"
  skip "pcscd did not open $SOCKET"
fi
if grep -qi 'polkit' "$CONF/pcscd.log"; then
  kill "$PID"; wait "$PID" 2>/dev/null
  skip "polkit refuses this pcscd"
fi

KIOSK_VPCD_PORT=$PORT "$@"
rc=$?
kill "$PID" 2>/dev/null
wait "$PID" 2>/dev/null
exit "$rc"
