#!/usr/bin/env bash
# The layers of kiosk/ as the build holds them: a scratch copy of kiosk/ gets files that include
# across the order, is configured with the kiosk's own CMake files, and only the files that keep
# the order compile (each with the compile command of its layer). scripts/check-layers names
# the same offending line.
#
#   layers-build-test.sh CMAKE NINJA CXX
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CMAKE=${1:-cmake} NINJA=${2:-ninja} CXX=${3:-c++}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
failed=0
SRC=$TMP/src BUILD=$TMP/build

mkdir -p "$SRC"
cp -r "$ROOT/kiosk" "$ROOT/cmake" "$SRC/"
cat >"$SRC/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.21)
project(layers_scratch LANGUAGES C CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Sql Network SerialPort Multimedia MultimediaWidgets PrintSupport)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
include(cmake/KioskUnity.cmake)
include(cmake/KioskLayers.cmake)
add_subdirectory(kiosk)
CMAKE

# put FILE LINES...: writes FILE under the scratch kiosk/ with one line per argument.
put() {
  local file=$SRC/kiosk/$1; shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}
put core/runtime/ScratchUp.cpp '#include "core/runtime/Log.h"' '#include "checkout/CheckoutScreen.h"'
put core/store/ScratchWidget.cpp '#include "core/store/Database.h"' '#include <QWidget>'
put core/text/ScratchCoreWidgets.cpp '#include "core/widgets/MessageBox.h"'
put sale/ScratchBeside.cpp '#include "sale/SaleSave.h"' '#include "printing/ReceiptSend.h"'
put core/runtime/ScratchDown.cpp '#include "core/runtime/Log.h"' '#include "core/settings/Settings.h"' \
  'int scratchDown() { return 1; }'
put checkout/ScratchDown.cpp '#include "core/widgets/MessageBox.h"' '#include "payment/TfmTong.h"' \
  '#include "sale/SaleSave.h"' '#include <QWidget>' 'int scratchCheckoutDown() { return 1; }'

if ! "$CMAKE" -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_MAKE_PROGRAM="$NINJA" -DCMAKE_CXX_COMPILER="$CXX" \
    -DKIOSK_UNITY_BUILD=OFF -DKIOSK_PRECOMPILED_HEADERS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$TMP/configure.log" 2>&1; then
  echo "FAIL the scratch tree does not configure:"; cat "$TMP/configure.log"; exit 1
fi

# compiles NAME FILE CODE [TEXT...]: compiling FILE with its layer's command (the build's own
# compile command, checked for errors only) exits with CODE (0 or not 0) and prints every TEXT.
compiles() {
  local name=$1 file=$2 code=$3; shift 3
  local out rc
  out=$(python3 - "$BUILD/compile_commands.json" "$SRC/kiosk/$file" <<'PY' 2>&1
import json, shlex, subprocess, sys
commands, source = sys.argv[1], sys.argv[2]
for entry in json.load(open(commands)):
    if entry["file"] == source:
        args = shlex.split(entry["command"])
        at = args.index("-o")
        del args[at:at + 2]
        sys.exit(subprocess.run(args + ["-fsyntax-only"], cwd=entry["directory"]).returncode)
print("no compile command for " + source)
sys.exit(3)
PY
); rc=$?
  if { [ "$code" -eq 0 ] && [ "$rc" -ne 0 ]; } || { [ "$code" -ne 0 ] && [ "$rc" -eq 0 ]; } \
     || grep -qF "no compile command" <<<"$out"; then
    echo "FAIL $name: exit $rc"; echo "$out" | tail -20; failed=1; return
  fi
  local t
  for t in "$@"; do
    if ! grep -qF -- "$t" <<<"$out"; then
      echo "FAIL $name: no \"$t\" in:"; echo "$out" | tail -20; failed=1; return
    fi
  done
  echo "ok   $name"
}

compiles "a core file that includes a checkout header does not build" core/runtime/ScratchUp.cpp 1 \
  'checkout/CheckoutScreen.h: No such file or directory'
compiles "core does not see Qt Widgets" core/store/ScratchWidget.cpp 1 'QWidget: No such file or directory'
compiles "core below its widgets does not see them" core/text/ScratchCoreWidgets.cpp 1 \
  'core/widgets/MessageBox.h: No such file or directory'
compiles "sale does not see printing, which links it" sale/ScratchBeside.cpp 1 \
  'printing/ReceiptSend.h: No such file or directory'
compiles "a core file that includes core headers compiles" core/runtime/ScratchDown.cpp 0
compiles "checkout sees the layers below it and Qt Widgets" checkout/ScratchDown.cpp 0

# The same tree through the readable check.
out=$("$ROOT/scripts/check-layers" "$SRC/kiosk" 2>&1); rc=$?
if [ "$rc" -ne 1 ] || ! grep -qF 'core/runtime/ScratchUp.cpp:2: includes "checkout/CheckoutScreen.h" from checkout/, which is above core/' <<<"$out"; then
  echo "FAIL check-layers on the scratch tree: exit $rc"; echo "$out"; failed=1
else
  echo "ok   check-layers names the upward include"
fi

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "layers: every case holds"
