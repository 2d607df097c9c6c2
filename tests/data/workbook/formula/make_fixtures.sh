#!/usr/bin/env bash
# Regenerates the formula fixtures: cases_*.xlsx with XlsxWriter and openpyxl, handmade.xlsx
# by hand, sheetjs.xlsx with SheetJS (npm, into a temporary folder). The expected values come
# from LibreOffice (headless, told to recalculate on loading) and Gnumeric's ssconvert
# --recalc; only what both give is kept. Needs python3-openpyxl python3-xlsxwriter
# libreoffice-calc-nogui gnumeric (Debian) and npm.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 make_fixtures.py write
npm install --silent --prefix "$tmp" xlsx >/dev/null
NODE_PATH="$tmp/node_modules" node make_sheetjs_fixture.js

mkdir -p "$tmp/profile/user"
cat >"$tmp/profile/user/registrymodifications.xcu" <<'XCU'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
XCU
csv='csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false'
for f in cases_xlsxwriter handmade sheetjs; do
  soffice -env:UserInstallation="file://$tmp/profile" --headless --convert-to "$csv" \
    --outdir "$tmp/lo" "$f.xlsx" >/dev/null 2>&1
  ssconvert --recalc "$f.xlsx" "$tmp/$f.gnumeric.csv" >/dev/null 2>&1
done
/usr/bin/python3 make_fixtures.py expect "$tmp/lo/cases_xlsxwriter.csv" "$tmp/cases_xlsxwriter.gnumeric.csv"
for f in handmade sheetjs; do
  /usr/bin/python3 make_fixtures.py grid "$tmp/lo/$f.csv" "$tmp/$f.gnumeric.csv" "${f}_expected.csv"
done
