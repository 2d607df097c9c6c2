#!/usr/bin/env bash
# The job with xlsx2csv and GNU sort: xlsx2csv_sort.sh OUT SORTCOL FILE...
# Converts each workbook, concatenates (the first with its heading row), cleans with sed,
# sorts the data rows case-insensitively in the German locale.
set -euo pipefail
out=$1 col=$2
shift 2
export LC_ALL=de_DE.UTF-8
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
i=0
for f in "$@"; do
  i=$((i + 1))
  if [ $i -eq 1 ]; then xlsx2csv -d ';' "$f" >"$tmp/all.csv"; else xlsx2csv -d ';' "$f" | tail -n +2 >>"$tmp/all.csv"; fi
done
sed 's/[^A-Za-z0-9ÄÖÜäöüß,;.:_<>+*#=?!§$%/\\{}@ -]//g; s/\[//g; s/\]//g' "$tmp/all.csv" >"$tmp/clean.csv"
{ head -n 1 "$tmp/clean.csv"; tail -n +2 "$tmp/clean.csv" | sort -f -t';' -k"$col,$col"; } >"$out"
