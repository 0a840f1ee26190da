#!/usr/bin/env bash
# scripts/check-format on small trees: it names what differs, and it never calls files formatted
# that it did not check (no files found, a file clang-format could not read).
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
failed=0
major=$(clang-format --version | sed -n 's/.*version \([0-9]*\).*/\1/p')
if [ "$major" != "14" ]; then
  echo "clang-format $major here: the check only runs with 14"
  exit 0
fi

# tree NAME: a copy of the script and the tree's .clang-format, no sources yet.
tree() {
  mkdir -p "$TMP/$1/scripts"
  cp "$ROOT/scripts/check-format" "$TMP/$1/scripts/"
  cp "$ROOT/.clang-format" "$TMP/$1/"
}
good() { printf 'int f%s()\n{\n    return 1;\n}\n' "$2" >"$TMP/$1"; }
bad() { printf 'int  f%s( ) { return 1; }\n' "$2" >"$TMP/$1"; }

# expect NAME TREE CODE ARGS [-- TEXT...]: the check exits with CODE and prints every TEXT;
# a TEXT that starts with "!" must not be printed.
expect() {
  local name=$1 dir=$2 code=$3; shift 3
  local args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  local out rc
  out=$("$TMP/$dir/scripts/check-format" "${args[@]}" 2>&1); rc=$?
  if [ "$rc" -ne "$code" ]; then
    echo "FAIL $name: exit $rc, expected $code"; echo "$out"; failed=1; return
  fi
  local t
  for t in "$@"; do
    if [ "${t:0:1}" = "!" ]; then
      if grep -qF -- "${t:1}" <<<"$out"; then
        echo "FAIL $name: \"${t:1}\" in:"; echo "$out"; failed=1; return
      fi
    elif ! grep -qF -- "$t" <<<"$out"; then
      echo "FAIL $name: no \"$t\" in:"; echo "$out"; failed=1; return
    fi
  done
  echo "ok   $name"
}

# Without git: the files are found by name, many calls' worth; the build folder is not sources.
tree nogit
mkdir -p "$TMP/nogit/kiosk/core" "$TMP/nogit/build/gen"
for i in $(seq 1 90); do good "nogit/kiosk/core/G$i.cpp" "$i"; done
bad nogit/kiosk/core/Bad.h 0
bad nogit/build/gen/moc_Gen.cpp 1
expect "a file that differs is named, among files checked in many calls" nogit 1 -- \
  "kiosk/core/Bad.h is not as .clang-format writes it" "1 of 91 files differ" "!moc_Gen.cpp"
expect "--fix writes it and checks the tree again" nogit 0 --fix -- \
  "formatted kiosk/core/Bad.h" "all 91 files (from the folder, not git) are as .clang-format writes them"
expect "after --fix the tree is as written" nogit 0 -- "all 91 files"

# No C or C++ file at all: nothing is called formatted.
tree empty
expect "a tree with no files fails saying nothing was checked" empty 2 -- "nothing checked" "!are as .clang-format"

# A tracked file clang-format cannot read: the run fails, it does not pass the rest. git is a
# stand-in that lists two files of which one is gone, so this runs where git is not installed.
tree gone
mkdir -p "$TMP/gone/kiosk" "$TMP/bin"
good gone/kiosk/A.cpp 1
cat >"$TMP/bin/git" <<'GIT'
#!/bin/sh
case "$1" in
  rev-parse) echo true ;;
  ls-files) printf 'kiosk/A.cpp\0kiosk/B.cpp\0' ;;
  *) echo "git stand-in: $*: not known" >&2; exit 1 ;;
esac
GIT
chmod +x "$TMP/bin/git"
PATH="$TMP/bin:$PATH" expect "a file that could not be read fails the check" gone 2 -- \
  "not every file was checked" "!are as .clang-format"

exit "$failed"
