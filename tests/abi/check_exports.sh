#!/usr/bin/env bash
# Usage: check_exports.sh LIB EXPORTS [LIB EXPORTS ...]
# Each shared library must define exactly the names of its export list in
# its dynamic symbol table; corvath must need brenic and dostrel at load
# time and must not look anything up by name.
set -u
status=0
while [ $# -ge 2 ]; do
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
  if nm -D --undefined-only "$lib" | grep -qE '\b(dlopen|dlsym|dlmopen)\b'; then
    echo "FAIL: $(basename "$lib") looks symbols up at run time"
    status=1
  fi
  case $(basename "$lib") in
    libcorvath.so*)
      needed=$(readelf -d "$lib" | awk '/NEEDED/ {print $5}' | tr -d '[]')
      for dep in libbrenic.so.1 libdostrel.so.1; do
        if ! grep -qx "$dep" <<<"$needed"; then
          echo "FAIL: libcorvath has no DT_NEEDED entry for $dep (has: $(echo $needed))"
          status=1
        fi
      done
      ;;
  esac
done
exit $status
