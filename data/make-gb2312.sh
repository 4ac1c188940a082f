#!/usr/bin/env bash
# Writes the GB2312 hanzi, one per line, from the code table through iconv:
# rows 16-55 are level 1 (gb2312-level1.txt), rows 56-87 level 2
# (gb2312-level2.txt). Empty cells of the table are dropped by iconv -c.
set -euo pipefail
cd "$(dirname "$0")"
emit_rows() {
  local row col
  for ((row = $1; row <= $2; row++)); do
    for ((col = 1; col <= 94; col++)); do
      printf "\\x$(printf %02x $((row + 0xA0)))\\x$(printf %02x $((col + 0xA0)))\n"
    done
  done | iconv -c -f GB2312 -t UTF-8 | grep -v '^$'
}
emit_rows 16 55 > gb2312-level1.txt
emit_rows 56 87 > gb2312-level2.txt
