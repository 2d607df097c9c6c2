#!/usr/bin/env bash
# Regenerates the workbook fixtures: xlsx files with libxlsxwriter, the .xls copy with
# Gnumeric's ssconvert (apt-get install gnumeric).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cc -std=c11 -O1 make_fixtures.c $(pkg-config --cflags --libs xlsxwriter) -o "$tmp/make_fixtures"
"$tmp/make_fixtures"
ssconvert -T Gnumeric_Excel:excel_biff8 basic.xlsx basic.xls >/dev/null 2>&1
ssconvert -T Gnumeric_Excel:xlsx2 basic.xlsx other_writer.xlsx >/dev/null 2>&1
ssconvert -T Gnumeric_Excel:excel_biff8 hidden_first.xlsx hidden_first.xls >/dev/null 2>&1
