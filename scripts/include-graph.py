#!/usr/bin/env python3
"""The folder graph of src/ and apps/, read from the #include lines.

    scripts/include-graph.py            text table: folder -> folders (number of includes)
    scripts/include-graph.py --dot      Graphviz dot on standard output
    scripts/include-graph.py --merge-qt a folder and its qt/ side as one node

Edges the table src/allowed_includes.txt does not allow are marked "NOT
ALLOWED" (red in dot); a cycle between folders is reported. The exit status
is 1 when either is found.
"""

import os
import re
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(rel):
    parts = rel.split(os.sep)
    if len(parts) < 3:
        return None
    if parts[0] == "apps":
        return "apps/" + parts[1]
    if len(parts) >= 4 and parts[2] == "qt":
        return parts[1] + "/qt"
    return parts[1]


def folder_of_include(name, own):
    if "/" not in name:
        return own
    first, rest = name.split("/", 1)
    return first + "/qt" if rest.startswith("qt/") else first


def read_table():
    table = {}
    path = os.path.join(ROOT, "src", "allowed_includes.txt")
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line or ":" not in line:
                continue
            folder, deps = line.split(":", 1)
            table[folder.strip()] = set(deps.split())
    return table


def edges():
    count = defaultdict(int)
    folders = set()
    for top in ("src", "apps"):
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if not name.endswith((".cpp", ".hpp", ".h", ".cc")):
                    continue
                path = os.path.join(dirpath, name)
                folder = folder_of(os.path.relpath(path, ROOT))
                if folder is None:
                    continue
                folders.add(folder)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if m:
                            target = folder_of_include(m.group(1), folder)
                            if target != folder:
                                count[(folder, target)] += 1
    return folders, count


def find_cycle(folders, count):
    out = defaultdict(list)
    for a, b in count:
        out[a].append(b)
    state, path = {}, []

    def visit(f):
        if state.get(f) == 2:
            return None
        if state.get(f) == 1:
            return path[path.index(f):] + [f]
        state[f] = 1
        path.append(f)
        for g in sorted(out[f]):
            c = visit(g)
            if c:
                return c
        path.pop()
        state[f] = 2
        return None

    for f in sorted(folders):
        c = visit(f)
        if c:
            return c
    return None


def merged(folders, count):
    def plain(f):
        return f[:-3] if f.endswith("/qt") else f

    out = defaultdict(int)
    for (a, b), n in count.items():
        if plain(a) != plain(b):
            out[(plain(a), plain(b))] += n
    return {plain(f) for f in folders}, out


def main():
    dot = "--dot" in sys.argv[1:]
    table = read_table()
    folders, count = edges()
    if "--merge-qt" in sys.argv[1:]:
        folders, count = merged(folders, count)
        table = {plain: set().union(*(d for f, d in table.items() if f in (plain, plain + "/qt")))
                 for plain in {f[:-3] if f.endswith("/qt") else f for f in table}}
        table = {f: {d[:-3] if d.endswith("/qt") else d for d in ds} for f, ds in table.items()}
    bad = {e for e in count if e[1] not in table.get(e[0], set())}
    cycle = find_cycle(folders, count)
    if dot:
        print("digraph kestrova {")
        print("  rankdir=BT; node [shape=box, fontname=\"Helvetica\"];")
        for f in sorted(folders):
            style = ", style=filled, fillcolor=\"#e8f0ff\"" if f.endswith("/qt") or f.startswith("apps/") else ""
            print(f'  "{f}" [label="{f}"{style}];')
        for (a, b), n in sorted(count.items()):
            colour = ", color=red, fontcolor=red" if (a, b) in bad else ""
            print(f'  "{a}" -> "{b}" [label="{n}"{colour}];')
        print("}")
    else:
        width = max(len(f) for f in folders)
        for f in sorted(folders):
            deps = sorted(b for (a, b) in count if a == f)
            text = ", ".join(f"{b} ({count[(f, b)]})" + (" NOT ALLOWED" if (f, b) in bad else "") for b in deps)
            print(f"{f.ljust(width)} -> {text or '-'}")
        print("cycle: " + (" -> ".join(cycle) if cycle else "none"))
    for a, b in sorted(bad):
        print(f"not allowed: {a} -> {b}", file=sys.stderr)
    if cycle and dot:
        print("cycle: " + " -> ".join(cycle), file=sys.stderr)
    return 1 if bad or cycle else 0


if __name__ == "__main__":
    sys.exit(main())
