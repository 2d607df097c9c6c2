#!/usr/bin/env python3
"""make_wide_xlsx.py OUT.xlsx [ROWS] [CELL_BYTES] [COLUMNS]: a small workbook whose worksheet
inflates to about ROWS x COLUMNS x CELL_BYTES bytes (default 16 rows of 16,384 inline strings
of 8 KB: 2 GB from 3.5 MB)."""
import sys
import zipfile

out = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 16
cell_bytes = int(sys.argv[3]) if len(sys.argv) > 3 else 8192
columns = int(sys.argv[4]) if len(sys.argv) > 4 else 16384

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


def column_name(c):
    name = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        name = chr(65 + r) + name
    return name


with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr("[Content_Types].xml",
               '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/'
               'package/2006/content-types"/>')
    z.writestr("_rels/.rels",
               f'<?xml version="1.0"?><Relationships xmlns="{PKG}"><Relationship Id="rId1" '
               f'Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr("xl/workbook.xml",
               f'<?xml version="1.0"?><workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
               '<sheet name="Wide" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels",
               f'<?xml version="1.0"?><Relationships xmlns="{PKG}"><Relationship Id="rId1" '
               f'Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
    text = "x" * cell_bytes
    with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
        f.write(f'<?xml version="1.0"?><worksheet xmlns="{MAIN}"><sheetData>'.encode())
        for r in range(1, rows + 1):
            f.write(f'<row r="{r}">'.encode())
            for c in range(columns):
                f.write(f'<c r="{column_name(c)}{r}" t="inlineStr"><is><t>{text}</t></is></c>'
                        .encode())
            f.write(b"</row>")
        f.write(b"</sheetData></worksheet>")
