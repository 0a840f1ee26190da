#!/usr/bin/env bash
# /usr/bin/kiosk started by hand as another user (runuser, no login session) while the common
# /tmp/firebird belongs to root or to firebird (770): the kiosk opens its store all the same,
# with the engine's lock files in a folder of that user's own, never in /tmp/firebird. A
# single-instance lock file that another user made first in /tmp does not stop it either; when
# no folder of its own is left for that lock, it stops and says why on stderr and in its log.
# Each start runs in a mount namespace of its own with a tmpfs on /tmp, so the machine's real
# /tmp/firebird is never touched. Needs root and unshare: skipped (77) without them.
# Arguments: the source folder, the built kiosk program.
set -uo pipefail
SRC=$1
KIOSK=$2
USER_NAME=nobody
[ "$(id -u)" = 0 ] || { echo "skipped: needs root"; exit 77; }
unshare -m true 2>/dev/null || { echo "skipped: no mount namespace"; exit 77; }
id "$USER_NAME" >/dev/null 2>&1 || { echo "skipped: no user $USER_NAME"; exit 77; }
OTHER=firebird
id "$OTHER" >/dev/null 2>&1 || OTHER=daemon

# Outside /tmp, which each start covers with its own tmpfs.
WORK=$(mktemp -d "$PWD/wrapper-lock.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
chmod 755 "$WORK"
# the installed layout: the wrapper in bin/, the program in lib/kiosk/
mkdir -p "$WORK/usr/bin" "$WORK/usr/lib/kiosk"
cp "$SRC/machine/kiosk" "$WORK/usr/bin/kiosk"
ln -s "$KIOSK" "$WORK/usr/lib/kiosk/kiosk"
STORE=$WORK/store
mkdir -p "$STORE"
cp "$SRC"/demo/*.ini "$STORE/"
FIREBIRD_LOCK=$WORK/make-lock "$SRC/scripts/demo-store" "$STORE" >/dev/null || { echo "demo store not made"; exit 1; }
rm -rf "$WORK/make-lock"
mkdir -p "$STORE/log"
chown -R "$USER_NAME" "$STORE"

failures=0
# One start: /tmp/firebird owned by $1 (770), the caller's XDG_RUNTIME_DIR given as $2
# ("none", "root's" or "own"), and what $1 made first in /tmp for the kiosk's single-instance
# lock as $3: "file" (the lock file itself, where the kiosk once kept it) or "folder" (the
# private folder it falls back on without a runtime folder). Inside the namespace it prints
# the kiosk's exit code, then the lock files' folders that hold something, then what the
# kiosk printed on stderr.
start() {
  local owner=$1 runtime=$2 plant=${3:-file}
  unshare -m sh -s "$owner" "$runtime" "$USER_NAME" "$WORK" "$plant" <<'EOF'
set -e
owner=$1 runtime=$2 user=$3 work=$4 plant=$5
mount --make-rprivate /
mount -t tmpfs -o mode=1777 tmpfs /tmp
mkdir -m 770 /tmp/firebird
chown "$owner:$owner" /tmp/firebird
uid=$(id -u "$user")
if [ "$plant" = file ]; then
  touch /tmp/Briola_K."$uid".lock
  chmod 644 /tmp/Briola_K."$uid".lock
  chown "$owner:$owner" /tmp/Briola_K."$uid".lock
else
  mkdir -m 777 /tmp/Briola_K-"$uid"
  chown "$owner:$owner" /tmp/Briola_K-"$uid"
fi
case $runtime in
  none) unset XDG_RUNTIME_DIR ;;
  "root's") mkdir -m 700 /tmp/root-runtime; XDG_RUNTIME_DIR=/tmp/root-runtime ;;
  own) mkdir -m 700 /tmp/user-runtime; chown "$user" /tmp/user-runtime; XDG_RUNTIME_DIR=/tmp/user-runtime ;;
esac
[ -z "${XDG_RUNTIME_DIR:-}" ] || export XDG_RUNTIME_DIR
unset FIREBIRD_LOCK KIOSK_RUNTIME_DIR
set +e
QT_QPA_PLATFORM=offscreen KIOSK_TEST_MSGBOX=OK KIOSK_PG_PATH=$work/store KIOSK_EXIT_AFTER_MS=1500 \
  KIOSK_CASH_PORT=1 KIOSK_NOTICE_PORT=1 KIOSK_KITPRN_PORT=1 \
  runuser -u "$user" -- "$work/usr/bin/kiosk" >/dev/null 2>/tmp/kiosk-stderr
echo "exit $?"
for d in /tmp/firebird /tmp/kiosk-firebird.* /tmp/user-runtime/firebird /tmp/root-runtime/firebird; do
  [ -d "$d" ] && [ -n "$(ls -A "$d")" ] && echo "locks $d $(stat -c %U "$d")"
done
sed 's/^/stderr: /' /tmp/kiosk-stderr
exit 0
EOF
}

check() {
  local owner=$1 runtime=$2 want=$3
  rm -f "$STORE"/log/*
  local out
  out=$(start "$owner" "$runtime")
  local log
  log=$(cat "$STORE"/log/* 2>/dev/null)
  local ok=1
  grep -qx "exit 0" <<<"$out" || ok=0
  grep -q "main window shown" <<<"$log" || ok=0
  grep -q "DB open failed" <<<"$log" && ok=0
  grep -q "^locks /tmp/firebird " <<<"$out" && ok=0
  grep -Eq "^locks $want $USER_NAME\$" <<<"$out" || ok=0
  if [ $ok = 1 ]; then
    echo "ok: /tmp/firebird of $owner, runtime folder $runtime: $(grep '^locks' <<<"$out")"
  else
    echo "FAILED: /tmp/firebird of $owner, runtime folder $runtime"
    echo "$out"
    grep -E "DB open|main window|single" <<<"$log" | tail -5
    failures=$((failures + 1))
  fi
}

# No folder of its own for the single-instance lock (no runtime folder, no home, the one in
# /tmp made first by another user): the start stops, and says why on stderr and in its log.
refused() {
  rm -f "$STORE"/log/*
  local out log
  out=$(start "$OTHER" none folder)
  log=$(cat "$STORE"/log/* 2>/dev/null)
  local why="kiosk not started: no folder of this user's own for the single-instance lock"
  if grep -qx "exit 1" <<<"$out" && grep -qF "stderr: $why" <<<"$out" && grep -qF "$why" <<<"$log" \
     && ! grep -q "main window shown" <<<"$log"; then
    echo "ok: no private folder for the single-instance lock: $(grep -F "stderr: $why" <<<"$out")"
  else
    echo "FAILED: no private folder for the single-instance lock"
    echo "$out"
    tail -5 <<<"$log"
    failures=$((failures + 1))
  fi
}

for owner in root "$OTHER"; do
  check "$owner" none '/tmp/kiosk-firebird\.[A-Za-z0-9]+'
  check "$owner" "root's" '/tmp/kiosk-firebird\.[A-Za-z0-9]+'
done
check root own /tmp/user-runtime/firebird
refused
[ $failures = 0 ]
