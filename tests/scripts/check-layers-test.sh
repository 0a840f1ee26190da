#!/usr/bin/env bash
# scripts/check-layers on this checkout and on small trees that break the order on purpose.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CHECK="$ROOT/scripts/check-layers"
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
failed=0

# expect NAME TREE CODE [TEXT...]: the check exits with CODE and prints every TEXT.
expect() {
  local name=$1 tree=$2 code=$3; shift 3
  local out rc
  out=$("$CHECK" "$tree" 2>&1); rc=$?
  if [ "$rc" -ne "$code" ]; then
    echo "FAIL $name: exit $rc, expected $code"; echo "$out"; failed=1; return
  fi
  local t
  for t in "$@"; do
    if ! grep -qF -- "$t" <<<"$out"; then
      echo "FAIL $name: no \"$t\" in:"; echo "$out"; failed=1; return
    fi
  done
  echo "ok   $name"
}

# put TREE FILE LINES...: writes FILE under TREE/kiosk with one line per argument.
put() {
  local tree=$1 file=$2; shift 2
  mkdir -p "$(dirname "$tree/kiosk/$file")"
  printf '%s\n' "$@" >"$tree/kiosk/$file"
}

expect "this checkout keeps the order" "$ROOT/kiosk" 0 "every include points down"

put "$TMP/down" core/Log.h '#pragma once'
put "$TMP/down" app/Start.cpp '#include "core/Log.h"' '#include <QString>'
put "$TMP/down" main.cpp '#include "app/Start.h"'
expect "includes that point down pass" "$TMP/down/kiosk" 0

put "$TMP/up" core/Log.h '#pragma once'
put "$TMP/up" core/Settings.cpp '#include "core/Log.h"' '' '#include "payment/TfmCASH_01.h"'
put "$TMP/up" payment/TfmCASH_01.h '#pragma once'
expect "an include from a folder above fails with its file and line" "$TMP/up/kiosk" 1 \
  'core/Settings.cpp:3: includes "payment/TfmCASH_01.h" from payment/'

put "$TMP/circle" manager/TfmManage.cpp '#include "preorder/TfmPREODER.h"'
put "$TMP/circle" preorder/TfmPREODER.cpp '#pragma once' '#include "manager/TfmManage.h"'
expect "two folders of one rank that include each other fail" "$TMP/circle/kiosk" 1 \
  'manager/TfmManage.cpp:1' 'preorder/TfmPREODER.cpp:2' 'a circle'

put "$TMP/widgets" printing/ReceiptSend.cpp '#include "core/widgets/MessageBox.h"'
put "$TMP/widgets" payment/TfmTong.cpp '#include "core/widgets/MessageBox.h"'
expect "a layer without screens that includes core's widgets fails" "$TMP/widgets/kiosk" 1 \
  'printing/ReceiptSend.cpp:1: includes "core/widgets/MessageBox.h" from core/widgets/, which only the layers with screens use'

put "$TMP/unknown" gadgets/Widget.cpp '#include "core/Log.h"'
expect "a folder with no place in the order fails" "$TMP/unknown/kiosk" 1 "gadgets/Widget.cpp"

put "$TMP/subdown" core/runtime/Log.h '#pragma once'
put "$TMP/subdown" core/text/Message.cpp '#include "core/runtime/Log.h"'
put "$TMP/subdown" payment/TfmTong.cpp '#include "payment/vorla/Vorla.h"'
put "$TMP/subdown" payment/vorla/Vorla.cpp '#include "payment/PaymentCommit.h"'
expect "a subfolder that includes a lower one passes, and a folder's own level composes its subfolders" \
  "$TMP/subdown/kiosk" 0

put "$TMP/subup" core/text/Message.h '#pragma once'
put "$TMP/subup" core/runtime/Log.cpp '#include "core/runtime/Log.h"' '#include "core/text/Message.h"'
expect "a core subfolder that includes one above it fails with its file and line" "$TMP/subup/kiosk" 1 \
  'core/runtime/Log.cpp:2: includes "core/text/Message.h" from core/text/, which is above core/runtime/'

put "$TMP/subcircle" manager/menu/Menu.cpp '#include "manager/settings/Keys.h"'
put "$TMP/subcircle" manager/settings/Env.cpp '#include "manager/menu/Placement.h"'
expect "two subfolders that include each other fail" "$TMP/subcircle/kiosk" 1 \
  'manager/menu/Menu.cpp:1' 'manager/settings/Env.cpp:1' 'a circle'

put "$TMP/subunknown" core/gadgets/Widget.cpp '#include "core/runtime/Log.h"'
expect "a core subfolder with no place in its order fails" "$TMP/subunknown/kiosk" 1 "core/gadgets/Widget.cpp"

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "check-layers: all cases hold"
