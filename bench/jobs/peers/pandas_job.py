#!/usr/bin/python3
"""The job with pandas + openpyxl: pandas_job.py OUT SORTCOL FILE...
Concatenates the first sheets (the first file with its heading row), cleans every cell to
the allowed characters, sorts the data rows by column SORTCOL (1-based) with the locale's
collation (LC_COLLATE, e.g. de_DE.UTF-8), writes a semicolon CSV."""
import locale
import re
import sys

import pandas as pd

locale.setlocale(locale.LC_COLLATE, "")
out, col = sys.argv[1], int(sys.argv[2]) - 1
files = sys.argv[3:]
drop = re.compile(r"[^A-Za-z0-9ÄÖÜäöüß,;.:\-_<>+*#=?!§$%/\\{}\[\]@ ]")
frames = []
for i, f in enumerate(files):
    if f.endswith(".csv"):
        df = pd.read_csv(f, sep=";", header=None, dtype=str, keep_default_na=False)
    else:
        df = pd.read_excel(f, header=None, dtype=str, engine="openpyxl").fillna("")
    frames.append(df if i == 0 else df.iloc[1:])
table = pd.concat(frames, ignore_index=True)
table = table.apply(lambda s: s.str.replace(drop, "", regex=True))
head, body = table.iloc[:1], table.iloc[1:]
body = body.sort_values(by=body.columns[col], key=lambda s: s.map(locale.strxfrm), kind="stable")
pd.concat([head, body]).to_csv(out, sep=";", header=False, index=False, lineterminator="\r\n")
