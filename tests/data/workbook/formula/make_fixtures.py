#!/usr/bin/python3
"""Writes the formula fixtures and keeps the expected values two engines agree on.

  make_fixtures.py write                 cases_*.xlsx, handmade.xlsx from cases.txt
  make_fixtures.py expect LO.csv GN.csv  cases_expected.tsv (and disagreed.tsv)

The first sheet, "Data", holds a small table (A1:J5) and one case per row from row 100 on:
the formula's text in column Y, the formula in column Z. "Other sheet" holds a lookup table;
the names Rate and Items are defined. Run through make_fixtures.sh.
"""
import math
import re
import sys
import zipfile

DATA = [
    ("A1", 10), ("A2", 20), ("A3", 30), ("A5", -5),
    ("B1", "apple"), ("B2", "Banana"), ("B3", "cherry"), ("B4", "apple"),
    ("C1", True), ("C2", False), ("D1", "5"), ("D2", 2.5), ("D3", "x"),
    ("E1", "=NA()"), ("F1", 45292), ("F2", 45351.75), ("G1", " Hello  World "),
    ("H1", 1), ("H2", 2), ("H3", 3), ("I1", 1), ("I2", 3), ("I3", 5), ("J1", "=\"\""),
]
OTHER = [("A1", 1), ("B1", "one"), ("A2", 2), ("B2", "two"), ("A3", 3), ("B3", "three"),
         ("A4", "Käse"), ("B4", "cheese")]
NAMES = [("Rate", "0.25"), ("Items", "'Other sheet'!$A$1:$B$4")]
FIRST_ROW = 100
PLAIN = "0.###############"
# Functions newer than the file format's first version carry a prefix in the file.
FUTURE = ["IFS", "XLOOKUP", "CONCAT", "TEXTJOIN", "SWITCH", "XOR", "IFNA", "DAYS"]


def cases():
    with open("cases.txt", encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]


def stored(formula):
    return re.sub(r"(?<![A-Z_.])(" + "|".join(FUTURE) + r")\(", r"_xlfn.\1(", formula)


def write_xlsxwriter(path, items):
    import xlsxwriter
    wb = xlsxwriter.Workbook(path)
    data = wb.add_worksheet("Data")
    other = wb.add_worksheet("Other sheet")
    for ref, v in DATA:
        if isinstance(v, str) and v.startswith("="):
            data.write_formula(ref, v)
        elif isinstance(v, str):
            data.write_string(ref, v)
        else:
            data.write(ref, v)
    for ref, v in OTHER:
        other.write(ref, v)
    for name, ref in NAMES:
        wb.define_name(name, "=" + ref)
    # A number format of its own keeps the engines from choosing a date or percent format
    # for a result, which would change the text they export.
    plain = wb.add_format({"num_format": PLAIN})
    for i, f in enumerate(items):
        data.write_string(FIRST_ROW - 1 + i, 24, f)
        data.write_formula(FIRST_ROW - 1 + i, 25, "=" + stored(f), plain)
    wb.close()


def write_openpyxl(path, items):
    import openpyxl
    from openpyxl.workbook.defined_name import DefinedName
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = "Data"
    other = wb.create_sheet("Other sheet")
    for ref, v in DATA:
        data[ref] = v
    data["D1"].data_type = "s"
    for ref, v in OTHER:
        other[ref] = v
    for name, ref in NAMES:
        wb.defined_names.append(DefinedName(name, attr_text=ref))
    for i, f in enumerate(items):
        data.cell(FIRST_ROW + i, 25, f).data_type = "s"
        data.cell(FIRST_ROW + i, 26, "=" + stored(f)).number_format = PLAIN
    wb.save(path)


def xml_text(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def write_handmade(path):
    """A package as report libraries write it: formulas without values, no request to
    calculate, shared and array formulas, inline strings, a second sheet by reference."""
    rows = []
    # A2:A6 = 1..5, B2:B6 = A*10 as one shared formula, C2:C6 a running total (relative and
    # absolute parts), D2 an array formula over two columns, E: lookups into "Prices".
    rows.append('<row r="1"><c r="A1" t="inlineStr"><is><t>n</t></is></c>'
                '<c r="B1" t="inlineStr"><is><t>times ten</t></is></c>'
                '<c r="C1" t="inlineStr"><is><t>running</t></is></c>'
                '<c r="D1" t="inlineStr"><is><t>sumproduct</t></is></c>'
                '<c r="E1" t="inlineStr"><is><t>price</t></is></c>'
                '<c r="F1" t="inlineStr"><is><t>doubled</t></is></c></row>')
    for r in range(2, 7):
        cells = [f'<c r="A{r}"><v>{r - 1}</v></c>']
        if r == 2:
            cells.append('<c r="B2"><f t="shared" ref="B2:B6" si="0">A2*10</f></c>')
            cells.append('<c r="C2"><f t="shared" ref="C2:C6" si="1">SUM($B$2:B2)</f></c>')
            cells.append('<c r="D2"><f t="array" ref="D2">SUM(A2:A6*B2:B6)</f></c>')
            cells.append('<c r="F2"><f t="array" ref="F2:F6">A2:A6*2</f></c>')
        else:
            cells.append(f'<c r="B{r}"><f t="shared" si="0"/></c>')
            cells.append(f'<c r="C{r}"><f t="shared" si="1"/></c>')
        cells.append(f'<c r="E{r}"><f>VLOOKUP(A{r},Prices!$A$1:$B$5,2,FALSE)</f></c>')
        rows.append(f'<row r="{r}">{"".join(cells)}</row>')
    rows.append('<row r="8"><c r="A8" t="inlineStr"><is><t>total</t></is></c>'
                '<c r="B8"><f>SUM(B2:B6)</f></c><c r="C8"><f>C6=B8</f></c>'
                '<c r="E8"><f>SUM(E2:E6)</f></c><c r="F8"><f>INDIRECT("A2")</f></c></row>')
    sheet1 = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
              '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              f'<sheetData>{"".join(rows)}</sheetData></worksheet>')
    prices = "".join(f'<row r="{r}"><c r="A{r}"><v>{r}</v></c><c r="B{r}"><v>{r * 1.5}</v></c></row>'
                     for r in range(1, 6))
    sheet2 = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
              '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
              f'<sheetData>{prices}</sheetData></worksheet>')
    ns = "http://schemas.openxmlformats.org"
    files = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8"?>'
            f'<Types xmlns="{ns}/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '</Types>',
        "_rels/.rels":
            f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{ns}/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{ns}/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
            '</Relationships>',
        "xl/workbook.xml":
            f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{ns}/spreadsheetml/2006/main" '
            f'xmlns:r="{ns}/officeDocument/2006/relationships"><sheets>'
            '<sheet name="Report" sheetId="1" r:id="rId1"/><sheet name="Prices" sheetId="2" r:id="rId2"/>'
            '</sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{ns}/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{ns}/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{ns}/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>'
            '</Relationships>',
        "xl/worksheets/sheet1.xml": sheet1,
        "xl/worksheets/sheet2.xml": sheet2,
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in files.items():
            info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text)


def read_csv(path):
    import csv
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.reader(f))


def canonical(text):
    """The text as the reader writes such a value: numbers to 15 significant digits."""
    t = text.strip()
    if t.upper() in ("TRUE", "FALSE"):
        return t.upper()
    try:
        x = float(t)
    except ValueError:
        return text
    if math.isnan(x) or math.isinf(x):
        return text
    x = float("%.15g" % x)
    if x == 0:
        return "0"
    if x == int(x) and abs(x) < 1e15:
        return str(int(x))
    return "%.15g" % x


def expect(lo_path, gn_path):
    items = cases()
    lo, gn = read_csv(lo_path), read_csv(gn_path)
    agreed, disagreed = [], []
    for i, f in enumerate(items):
        r = FIRST_ROW - 1 + i
        a = lo[r][25] if r < len(lo) and len(lo[r]) > 25 else ""
        b = gn[r][25] if r < len(gn) and len(gn[r]) > 25 else ""
        if a.endswith(".") and a[:-1].lstrip("-").isdigit():
            a = a[:-1]  # the format's point after a whole number
        if b.endswith(".") and b[:-1].lstrip("-").isdigit():
            b = b[:-1]
        # With a number format, LibreOffice shows a boolean as 1 or 0.
        if b in ("TRUE", "FALSE") and a in ("1", "0"):
            a = "TRUE" if a == "1" else "FALSE"
        if a == "#NAME?":  # neither knowing a function is no agreement on its value
            disagreed.append((f, a, b))
            continue
        if a == b:
            agreed.append((f, a, b))
            continue
        a2, b2 = canonical(a), canonical(b)
        # Neither engine knowing a function is no agreement on its value.
        (agreed if a2 == b2 else disagreed).append((f, a2, b2))
    with open("cases_expected.tsv", "w", encoding="utf-8") as out:
        out.write("# formula\texpected (LibreOffice and Gnumeric agree)\n")
        for f, a, _ in agreed:
            out.write(f"{f}\t{a}\n")
    with open("disagreed.tsv", "w", encoding="utf-8") as out:
        out.write("# formula\tLibreOffice\tGnumeric\n")
        for f, a, b in disagreed:
            out.write(f"{f}\t{a}\t{b}\n")
    print(f"{len(agreed)} agreed, {len(disagreed)} disagreed")


def grid(lo_path, gn_path, out_path):
    """The whole first sheet; a cell the engines disagree on is left empty and reported."""
    import csv
    lo, gn = read_csv(lo_path), read_csv(gn_path)
    rows = max(len(lo), len(gn))
    out = []
    for r in range(rows):
        a_row = lo[r] if r < len(lo) else []
        b_row = gn[r] if r < len(gn) else []
        row = []
        for c in range(max(len(a_row), len(b_row))):
            a = canonical(a_row[c]) if c < len(a_row) else ""
            b = canonical(b_row[c]) if c < len(b_row) else ""
            if a != b:
                print(f"{out_path}: row {r + 1} column {c + 1}: LibreOffice {a!r}, Gnumeric {b!r}")
                a = "?"
            row.append(a)
        out.append(row)
    with open(out_path, "w", encoding="utf-8", newline="") as f:
        csv.writer(f, lineterminator="\n").writerows(out)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        items = cases()
        write_xlsxwriter("cases_xlsxwriter.xlsx", items)
        write_openpyxl("cases_openpyxl.xlsx", items)
        write_handmade("handmade.xlsx")
    elif sys.argv[1] == "grid":
        grid(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        expect(sys.argv[2], sys.argv[3])
