#!/usr/bin/env python3
"""Seed corpora for the fuzz harnesses, from the built game folder and the test fixtures.

usage: mkseeds.py GAME_DIR FIXTURES_DIR SCENARIOS_DIR OUT_DIR
Each harness gets a folder OUT_DIR/<harness>/ of inputs in the form the harness reads.
"""
import hashlib
import pathlib
import sys

game, fixtures, scenarios, out = map(pathlib.Path, sys.argv[1:5])
TABLES = ["FOOD.DAT", "ITEM.DAT", "LEVEL.DAT", "mapban.dat", "mapxy.dat", "ch1xy.dat", "moncxy.dat", "numxy.dat"]


def files(root, pattern):
    return sorted(p for p in root.rglob(pattern) if p.is_file()) if root.exists() else []


def put(harness, data):
    d = out / harness
    d.mkdir(parents=True, exist_ok=True)
    (d / hashlib.sha1(data).hexdigest()).write_bytes(data)


for root in (game, fixtures):
    for p in files(root, "*"):
        name = p.name.upper()
        data = p.read_bytes()
        if len(data) > 200_000:
            continue
        for i, t in enumerate(TABLES):
            if name == t.upper():
                put("tables", bytes([i]) + data)
                put("recordfile", bytes([i * 37 % 256]) + data)
        if name.startswith("SAVE") and name.endswith(".DAT"):
            chests = p.with_name(p.name.replace("SAVE", "TAKARA").replace("save", "takara"))
            rest = chests.read_bytes() if chests.exists() else b""
            total = len(data) + len(rest)
            split = (len(data) * 255 + total - 1) // max(total, 1)
            put("save", bytes([min(255, split)]) + data + rest)
            put("recordfile", bytes([5]) + data)
        if name.startswith("RECORD") and name.endswith(".CSV"):
            put("learningrecord", data)
        if name.startswith("MAP") and name.endswith(".DAT") and p.parent.name.upper() == "MAP3":
            put("map", data)
        if name.startswith("MON") and name.endswith(".DAT") and p.parent.name.upper().startswith("MON3"):
            put("mon", data)
            # The typeset lines and answers of the bank, as code sequences on each canvas.
            for line in data.split(b"\r\n"):
                if line[:1] in (b"g", b"G"):
                    put("typeset", b"\x01" + line[1:].replace(b"q", b",") + b"\r")
                elif line.count(b",") >= 2 and len(line) >= 5:
                    put("typeset", b"\x02" + line.split(b",")[0] + b"\r")
for p in files(pathlib.Path(__file__).parent / "regressions" / "learningrecord", "*"):
    put("learningrecord", p.read_bytes())
for p in files(scenarios, "*.play"):
    put("script", p.read_bytes())
