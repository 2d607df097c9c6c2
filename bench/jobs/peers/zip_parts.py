#!/usr/bin/python3
"""Writes the worksheet and shared-string parts of workbooks as gzip files, their deflate
streams as they are in the package, so that gzip tools inflate exactly what a reader does:
zip_parts.py OUTDIR FILE..."""
import os
import struct
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for path in sys.argv[2:]:
    with zipfile.ZipFile(path) as z, open(path, "rb") as raw:
        for info in z.infolist():
            name = info.filename
            if not (name.startswith("xl/worksheets/") and name.endswith(".xml")
                    or name == "xl/sharedStrings.xml"):
                continue
            if info.compress_type != zipfile.ZIP_DEFLATED:
                sys.exit(f"{path}: {name} is not deflated")
            raw.seek(info.header_offset)
            local = raw.read(30)
            name_len, extra_len = struct.unpack("<HH", local[26:30])
            raw.seek(info.header_offset + 30 + name_len + extra_len)
            data = raw.read(info.compress_size)
            target = os.path.join(out, os.path.basename(path) + "-" + name.replace("/", "_") + ".gz")
            with open(target, "wb") as gz:
                gz.write(b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03")
                gz.write(data)
                gz.write(struct.pack("<II", info.CRC, info.file_size & 0xFFFFFFFF))
