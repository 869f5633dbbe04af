#!/usr/bin/env bash
# Usage: check_bit_copy.sh yes|no OBJECTS
# (OBJECTS: the library's object files, separated by ';' or as arguments;
# yes when the build is meant to hold the copy.)
# The copy of the search built with the bit instructions must define no
# shared name but its entry point: an inline function with external
# linkage defined there could be picked by the linker for the plain copy
# too, and the plain copy would then fault on a processor without them.
set -u
expected=$1; shift
object=""
for o in $(printf '%s\n' "$@" | tr ';' '\n'); do
  case $o in */jump_search_bits.cpp.o) object=$o ;; esac
done
if [ -z "$object" ]; then
  if [ "$expected" = yes ]; then
    echo "FAIL: jump_search_bits.cpp.o is not among the library's objects"
    exit 1
  fi
  echo "ok: this build has no bit-instruction copy"
  exit 0
fi
extra=$(nm -C --defined-only "$object" | awk '$2 ~ /^[A-Z]$/ {$1 = ""; $2 = ""; sub(/^  /, ""); print}' |
        grep -vx 'jump_search_bits(Grid const&, int, int, int, int, PathList\*, DiagonalEvents const\*, unsigned long\*, SearchTrace const\*)')
if [ -n "$extra" ]; then
  echo "FAIL: jump_search_bits.cpp.o defines shared names besides its entry point:"
  echo "$extra" | sed 's/^/  /'
  exit 1
fi
echo "ok: the bit-instruction copy defines only its entry point"
