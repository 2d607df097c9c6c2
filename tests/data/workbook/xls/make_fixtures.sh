#!/usr/bin/env bash
# Regenerates the .xls fixtures with real writers (not part of the build; the outputs are
# committed):
#   LibreOffice:  apt-get install libreoffice-calc   (soffice --convert-to xls, and xlsx twins)
#   Gnumeric:     apt-get install gnumeric           (ssconvert excel_biff8, excel_biff7, excel_dsf)
#   SheetJS:      the npm package xlsx, installed into a temporary folder (biff8, biff5, biff2)
#   LibreOffice through its Python bridge (apt-get install python3-uno): encrypted copies,
#                 with the default password and with another one (make_encrypted.py)
#   officecrypto-tool (npm): values.xlsx and ../sheetjs_shared.xlsb encrypted with standard and
#                 agile encryption (make_encrypted.js); each default-password copy is checked
#                 to decrypt to its source with msoffcrypto-tool (apt-get install
#                 python3-msoffcrypto-tool)
# The sources are flat ODF documents written by make_sources.js. LibreOffice 7.4 no longer
# writes Excel 95 files and this Gnumeric has no excel_biff5 exporter: the BIFF5 files come
# from Gnumeric's excel_biff7 (BIFF5 records with the Excel 95 header) and SheetJS's biff5.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
node "$here/make_sources.js"
npm install --silent --prefix "$tmp/npm" xlsx officecrypto-tool@0.0.19 >/dev/null
lo() { soffice -env:UserInstallation="file://$tmp/profile" --headless --convert-to "$@" >/dev/null 2>&1; }
gn() { ssconvert -T "Gnumeric_Excel:$1" "$2" "$3" >/dev/null 2>&1; }
for name in values long_strings date1904; do
  lo xls "$name.fods"
  lo xlsx "$name.fods"
  mv "$name.xls" "${name}_lo.xls"
  gn excel_biff8 "$name.xlsx" "${name}_gn8.xls"
done
gn excel_biff7 values.xlsx values_gn7.xls
gn excel_biff7 date1904.xlsx date1904_gn7.xls
gn excel_dsf values.xlsx values_gndsf.xls  # both a BIFF8 and a BIFF5 stream
node "$here/make_sheetjs.js" "$tmp/npm/node_modules"
lo xlsx full_height.fods
/usr/bin/python3 "$here/make_encrypted.py" encrypted_default_lo.xls VelvetSweatshop "$tmp/uno"
/usr/bin/python3 "$here/make_encrypted.py" encrypted_password_lo.xls geheim "$tmp/uno"
cp values.xlsx "$here/"
node "$here/make_encrypted.js" "$tmp/npm/node_modules" "$here"
for f in encrypted_default_*.xls?; do
  msoffcrypto-tool -p VelvetSweatshop "$f" "$tmp/check"
  case "$f" in *.xlsb) plain="$here/../sheetjs_shared.xlsb" ;; *) plain="$here/values.xlsx" ;; esac
  cmp "$tmp/check" "$plain"
done
cp ./*_lo.xls ./*_gn*.xls ./*_js*.xls ./encrypted_*.xls? full_height.xlsx "$here/"
