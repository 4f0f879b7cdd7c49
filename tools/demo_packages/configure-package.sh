#!/usr/bin/env bash
# configure-package.sh PACKAGE OUT [key=value ...]: writes OUT, a copy of the
# demo package PACKAGE whose configuration block holds the given lines (any
# block PACKAGE already ends with is replaced; no lines: a block with
# nothing set). Keys: exit=C1,C2,... counter=WINDOWS-PATH step_ms=N start=0|1
# version=TEXT netfx=VERSION (package_config.h says what they do). For example, a package that fails
# with 1603 on its first run and succeeds afterwards:
#   configure-package.sh demo-packages/inkwell_setup_x86.exe served/inkwell_setup_x86.exe exit=1603,0
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 PACKAGE OUT [key=value ...]" >&2
  exit 64
fi
package=$1 out=$2
shift 2
block_size=512
magic=KIVDEMOCFG
size=$(stat -c %s "$package")
keep=$size
if [ "$size" -ge $block_size ] &&
   [ "$(tail -c $block_size "$package" | head -c ${#magic} | tr -d '\0')" = "$magic" ]; then
  keep=$((size - block_size))
fi
lines=$(printf '%s\n' "$magic" "$@")
if [ $(( ${#lines} + 1 )) -gt $block_size ]; then
  echo "$0: the configuration lines do not fit into $block_size bytes" >&2
  exit 65
fi
tmp="$out.tmp$$"
{
  head -c "$keep" "$package"
  printf '%s\n' "$lines"
  head -c $((block_size - ${#lines} - 1)) /dev/zero | tr '\0' '\n'
} > "$tmp"
chmod --reference="$package" "$tmp"
mv "$tmp" "$out"
