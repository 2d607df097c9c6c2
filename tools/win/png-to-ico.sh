#!/bin/sh
# Wraps a PNG in a Windows icon file: one PNG-compressed image, as Windows reads since Vista.
#   png-to-ico.sh IN.png OUT.ico
set -eu
in=$1 out=$2
size=$(wc -c <"$in")
# Width and height from the PNG header, big-endian; an icon says 0 for 256 and more.
dimension() {
  od -An -tu1 -j"$1" -N4 "$in" | awk '{ v = $1 * 16777216 + $2 * 65536 + $3 * 256 + $4; print (v >= 256 ? 0 : v) }'
}
byte() { printf "\\$(printf '%03o' "$1")"; }
le16() { byte $(($1 & 255)); byte $(($1 >> 8 & 255)); }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
{
  le16 0; le16 1; le16 1                                  # icon directory: one image
  byte "$(dimension 16)"; byte "$(dimension 20)"; byte 0; byte 0
  le16 1; le16 32; le32 "$size"; le32 22                  # 32 bits, the PNG right after
  cat "$in"
} >"$out"
