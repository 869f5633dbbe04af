#!/usr/bin/env bash
# Usage: check_exports.sh [--prefix P] LIB EXPORTS [[--prefix P] LIB EXPORTS ...]
# Each shared library must define exactly the names of its export list in
# its dynamic symbol table, and, after --prefix P, every one of them must
# start with P; libcorvath keeps its eleven names; corvath and corvath_grid
# must need brenic and dostrel at load time and no library may look
# anything up by name.
set -u
status=0
while [ $# -ge 2 ]; do
  prefix=
  if [ "$1" = --prefix ]; then
    prefix=$2; shift 2
  fi
  lib=$1 list=$2; shift 2
  got=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' | sort -u)
  want=$(grep -E '^[A-Za-z_]' "$list" | sort -u)
  if [ "$got" != "$want" ]; then
    echo "FAIL: $(basename "$lib") exports differ from $(basename "$(dirname "$list")")/exports.txt:"
    diff <(echo "$want") <(echo "$got") | sed 's/^/  /'
    status=1
  else
    echo "ok: $(basename "$lib") exports exactly $(echo "$want" | wc -l) names"
  fi
  if [ -n "$prefix" ]; then
    stray=$(grep -v "^$prefix" <<<"$got" | grep -v '^$')
    if [ -n "$stray" ]; then
      echo "FAIL: $(basename "$lib") exports names without the prefix $prefix:"
      sed 's/^/  /' <<<"$stray"
      status=1
    else
      echo "ok: every name $(basename "$lib") exports starts with $prefix"
    fi
  fi
  if nm -D --undefined-only "$lib" | grep -qE '\b(dlopen|dlsym|dlmopen)\b'; then
    echo "FAIL: $(basename "$lib") looks symbols up at run time"
    status=1
  fi
  case $(basename "$lib") in
    libcorvath.so* | libcorvath_grid.so*)
      if [[ $(basename "$lib") == libcorvath.so* ]] && [ "$(wc -l <<<"$got")" -ne 11 ]; then
        echo "FAIL: libcorvath exports $(wc -l <<<"$got") names, not its eleven"
        status=1
      fi
      needed=$(readelf -d "$lib" | awk '/NEEDED/ {print $5}' | tr -d '[]')
      for dep in libbrenic.so.1 libdostrel.so.1; do
        if ! grep -qx "$dep" <<<"$needed"; then
          echo "FAIL: $(basename "$lib") has no DT_NEEDED entry for $dep (has: $(echo $needed))"
          status=1
        fi
      done
      ;;
  esac
done
exit $status
