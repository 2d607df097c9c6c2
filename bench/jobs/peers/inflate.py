#!/usr/bin/python3
"""Baseline: inflate the worksheet and shared-string parts of the given workbooks with zlib."""
import sys
import zipfile

total = 0
for path in sys.argv[1:]:
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            if name.startswith("xl/worksheets/") and name.endswith(".xml") or name == "xl/sharedStrings.xml":
                total += len(z.read(name))
print(f"{total} bytes inflated", file=sys.stderr)
