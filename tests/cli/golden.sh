#!/bin/bash
# One golden case of the command line: CASE/cmd is a bash line run in an empty folder with
# `acctsort` on the PATH, $DATA the test data and $OUT that folder; its standard output,
# standard error and exit status must equal CASE/stdout, CASE/stderr and CASE/status, with
# the two folders written as DATA and OUT (and the default output folder as /tmp).
#   golden.sh ACCTSORT DATA CASE              check
#   golden.sh ACCTSORT DATA CASE --regenerate write what it gives (review with git diff)
set -u
acctsort=$1 data=$2 case=$3 mode=${4:-check}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/out"
ln -s "$acctsort" "$work/bin/acctsort"
(cd "$work/out" && PATH="$work/bin:$PATH" DATA="$data" OUT="$work/out" LC_ALL=C.UTF-8 \
  bash -o pipefail -c "$(cat "$case/cmd")" >"$work/stdout" 2>"$work/stderr")
echo $? >"$work/status"
# GOLDEN_DEFAULT_DIR: the system's default output folder where it is not Linux's /tmp.
default_dir=${GOLDEN_DEFAULT_DIR:-/tmp}
for part in stdout stderr; do
  sed -i -e "s|$work/out|OUT|g" -e "s|$data|DATA|g" -e "s|${default_dir//\\/\\\\}|/tmp|g" "$work/$part"
done
if [ "$mode" = --regenerate ]; then
  cp "$work/stdout" "$work/stderr" "$work/status" "$case/"
  exit 0
fi
failed=0
for part in status stdout stderr; do
  diff -u --label "$case/$part" --label "got" "$case/$part" "$work/$part" || failed=1
done
exit $failed
