"""Checks the host guide against what the tests compile and the export list:
every block marked <!-- docs/hosts/NAME --> is that file, byte for byte;
every file of docs/hosts/ is shown; every declaration block (a shown file
other than the example programs tone*, the .def files, or a VBA/VB6 block
of Declare statements) and the LabVIEW table name each of the ten
exported functions.
    check_guide.py ROOT"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
guide = (root / "docs" / "hosts.md").read_text()
names = [line.split()[0] for line in (root / "src" / "boundary" / "exports.list").read_text().splitlines()
         if line.strip()]
failures = []

blocks = list(re.finditer(r"(?:<!-- (docs/hosts/[^ ]+) -->\n)?```(\w+)\n(.*?)```\n", guide, re.S))
shown = set()
for block in blocks:
    marker, language, text = block.group(1), block.group(2), block.group(3)
    if marker:
        shown.add(marker)
        path = root / marker
        if not path.is_file():
            failures.append(f"{marker}: shown in the guide but no such file")
        elif path.read_text() != text:
            failures.append(f"{marker}: the guide's block differs from the file")
    name = pathlib.PurePath(marker).name.lower() if marker else ""
    program = name.startswith("tone") or name.endswith(".def")
    declares = (marker and not program) or (language == "vb" and "Declare" in text)
    if declares:
        for name in names:
            if not re.search(rf"\b{name}\b", text):
                failures.append(f"{marker or 'a ' + language + ' block'}: does not declare {name}")

for path in sorted((root / "docs" / "hosts").iterdir()):
    if f"docs/hosts/{path.name}" not in shown:
        failures.append(f"docs/hosts/{path.name}: not shown in the guide")

vb_blocks = [b.group(3) for b in blocks if b.group(2) == "vb" and "Declare" in b.group(3)]
if len(vb_blocks) != 2:
    failures.append(f"expected the VBA and the VB6 declarations, found {len(vb_blocks)} blocks of them")
labview = guide[guide.index("## LabVIEW"):]
for name in names:
    if not re.search(rf"^\| `{name}` \|", labview, re.M):
        failures.append(f"LabVIEW table: no row for {name}")

for failure in failures:
    print("FAILED:", failure)
print(f"guide: {len(blocks)} blocks, {len(shown)} files shown, {len(failures)} failed")
sys.exit(1 if failures else 0)
