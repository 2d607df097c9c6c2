#!/usr/bin/env python3
"""Writes a semicolon CSV of account-like rows: make_csv.py PATH ROWS COLS [SEED].
Only used when bench/gen (the generator of benchmark workbooks) is not there."""
import random
import sys

path, rows, cols = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
first = ["Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker",
         "Schulz", "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf",
         "Schröder", "Neumann", "Schwarz", "Zimmermann", "Braun", "Krüger", "Hofmann",
         "Hartmann", "Lange", "Schmitt", "Werner", "Krause", "Meier", "Lehmann", "Öztürk"]
cities = ["Berlin", "Hamburg", "München", "Köln", "Frankfurt", "Stuttgart", "Düsseldorf",
          "Leipzig", "Dortmund", "Essen", "Bremen", "Dresden", "Hannover", "Nürnberg"]
with open(path, "w", encoding="utf-8", newline="") as out:
    out.write(";".join(f"Spalte {c + 1}" for c in range(cols)) + "\r\n")
    buf = []
    for r in range(rows):
        cells = []
        for c in range(cols):
            k = c % 6
            if k == 0:
                cells.append(f"{rnd.randrange(10**8):08d}")
            elif k == 1:
                cells.append(f"{rnd.choice(first)} & {rnd.choice(first)} (GmbH)")
            elif k == 2:
                cells.append(f"{rnd.choice(first)}, {rnd.choice(cities)}")
            elif k == 3:
                cells.append(f"{rnd.randrange(-99999, 999999) / 100:.2f}".replace(".", ","))
            elif k == 4:
                cells.append(f"2024-{rnd.randrange(1, 13):02d}-{rnd.randrange(1, 29):02d}")
            else:
                cells.append(rnd.choice(cities) + " " + str(rnd.randrange(1000)))
        buf.append(";".join(cells))
        if len(buf) >= 10000:
            out.write("\r\n".join(buf) + "\r\n")
            buf = []
    if buf:
        out.write("\r\n".join(buf) + "\r\n")
