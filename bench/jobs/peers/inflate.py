#!/usr/bin/python3
"""Baseline: inflate the worksheet and shared-string parts of the given workbooks with zlib,
one part after another, or with --parallel every part at once in its own process."""
import concurrent.futures
import sys
import zipfile


def parts(path):
    with zipfile.ZipFile(path) as z:
        return [(path, name) for name in z.namelist()
                if name.startswith("xl/worksheets/") and name.endswith(".xml")
                or name == "xl/sharedStrings.xml"]


def inflate(part):
    with zipfile.ZipFile(part[0]) as z:
        return len(z.read(part[1]))


args = sys.argv[1:]
parallel = bool(args) and args[0] == "--parallel"
if parallel:
    args = args[1:]
todo = [p for path in args for p in parts(path)]
if parallel:
    with concurrent.futures.ProcessPoolExecutor(len(todo)) as pool:
        total = sum(pool.map(inflate, todo))
else:
    total = sum(inflate(p) for p in todo)
print(f"{total} bytes inflated", file=sys.stderr)
