#!/usr/bin/env python3
"""Checks every #include under src/ against the libraries the build declares.

The build writes one line per target (korvane_write_layering_table in
cmake/korvane_library.cmake): its name, the libraries it uses and its files. An
include is allowed when the included file belongs to the including file's own target
or to one the target uses. On top of that, the program's folders (run, shell, listing,
import) see of the platform only its top-level interface headers and the two pieces of
vocabulary those speak in: Status, DOS letter case and the shared words of
platform/vocabulary/ (the archiver commands, the scratch names).

Usage: check_layering.py LAYERING_TABLE SOURCE_DIR
Prints each offending file and line, and each circle of libraries that use one
another, and exits with 1 when there is one.
"""

import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
PROGRAM_FOLDERS = ("run/", "shell/", "listing/", "import/")
# What the program may include of the platform beyond its top-level headers.
PROGRAM_VOCABULARY = {"platform/base/status.h", "platform/base/dos_case.h"}
COMPOSITION_HEADERS = {"platform/linux_platform.h"}


def read_table(path):
    owner, uses = {}, {}
    for line in Path(path).read_text().splitlines():
        if not line.strip():
            continue
        name, used, files = (line.split("\t") + ["", ""])[:3]
        uses[name] = set(filter(None, used.split(";")))
        for file in filter(None, files.split(";")):
            owner[file] = name
    return owner, uses


def program_may_include(header):
    if not header.startswith("platform/"):
        return True
    if header in PROGRAM_VOCABULARY or header.startswith("platform/vocabulary/"):
        return True
    return header.count("/") == 1 and header not in COMPOSITION_HEADERS


def circles(uses):
    """Each library that can reach itself through the declared uses, with the path."""
    found = []
    for start in sorted(uses):
        stack = [(start, [start])]
        seen = set()
        while stack:
            name, path = stack.pop()
            for used in sorted(uses.get(name, ())):
                if used == start:
                    found.append(" -> ".join(path + [start]))
                    stack.clear()
                    break
                if used not in seen:
                    seen.add(used)
                    stack.append((used, path + [used]))
    return found


def problems(table_path, source_dir):
    owner, uses = read_table(table_path)
    root = Path(source_dir)
    found = [f"{circle}: the libraries use one another in a circle" for circle in circles(uses)]
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cc") or not path.is_file():
            continue
        file = path.relative_to(root).as_posix()
        library = owner.get(file)
        if library is None:
            found.append(f"src/{file}: not a file of any library in the build")
            continue
        for number, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(text)
            if not match:
                continue
            header = match.group(1)
            where = f"src/{file}:{number}: {library} includes {header}"
            target = owner.get(header)
            if target is None:
                found.append(f"{where}, which is no file of any library")
            elif target != library and target not in uses.get(library, set()):
                found.append(f"{where} of {target}, which it does not use")
            elif file.startswith(PROGRAM_FOLDERS) and not program_may_include(header):
                found.append(f"{where}: the program uses only the platform's interfaces")
    return found


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    found = problems(argv[1], argv[2])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
