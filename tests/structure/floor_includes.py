#!/usr/bin/env python3
"""Reads every include of every floor's files as text, the page's too (built
by Emscripten only), and checks the floors' rules:

- an include names its floor ("server/hall.h", not "hall.h"), and that floor
  is the file's own or one in its view, which lies below it;
- no include climbs out of its folder with "..";
- a tool's folder includes nothing of the server's;
- our runtime, beneath every floor, includes none of them;
- no two folders include each other, even through others;
- every C++ file of the tree outside tests/ and runtime/ lies in a floor.

  floor_includes.py FLOORS_DIR SOURCE_DIR [--plant FLOOR INCLUDE]...

--plant adds, to the files read, one in FLOOR's folder holding that include
alone (FLOOR "runtime": a file of the runtime's): the structure test plants
wrong-way includes to see them refused.
Prints one line per problem and exits 1, or a summary and exits 0.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]*)[">]', re.M)
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
# Folders that are no floor: the tests and their doubles, our runtime (its
# own tree), the builds and the page's modules.
NOT_FLOORS = ("tests", "runtime", "build", "node_modules", ".git")


def read_floors(floors_dir):
    floors = {}
    for name in open(os.path.join(floors_dir, "order")).read().split():
        view = open(os.path.join(floors_dir, name + ".view")).read().split()
        folder = open(os.path.join(floors_dir, name + ".dir")).read().strip()
        floors[name] = {"view": set(view), "dir": os.path.realpath(folder)}
    return floors


def includes_of(text):
    return [(m.group(1), m.group(2)) for m in INCLUDE.finditer(text)]


def main(argv):
    floors_dir, source_dir = argv[1], os.path.realpath(argv[2])
    plants = []
    rest = argv[3:]
    while rest:
        if rest[0] != "--plant" or len(rest) < 3:
            sys.exit("usage: floor_includes.py FLOORS_DIR SOURCE_DIR [--plant FLOOR INCLUDE]...")
        plants.append((rest[1], rest[2]))
        rest = rest[3:]

    floors = read_floors(floors_dir)
    tools_dir = os.path.join(source_dir, "tools")
    problems = []
    edges = {}
    files = 0

    def check(floor, path, text):
        info = floors[floor]
        is_tool = info["dir"].startswith(tools_dir + os.sep)
        for kind, name in includes_of(text):
            if kind == "<":
                continue
            where = "%s includes \"%s\"" % (os.path.relpath(path, source_dir), name)
            if ".." in name.split("/"):
                problems.append(where + ": it climbs out of its folder")
                continue
            if "/" not in name:
                problems.append(where + ": an include names its floor (%s/...)" % floor)
                continue
            target = name.split("/")[0]
            if target not in floors:
                problems.append(where + ": %s is no floor" % target)
                continue
            if target not in info["view"]:
                problems.append(where + ": %s is not below %s" % (target, floor))
                continue
            if is_tool and target == "server":
                problems.append(where + ": a tool includes nothing of the server's insides")
                continue
            if target != floor:
                edges.setdefault(floor, set()).add(target)

    owned = {}
    for floor, info in floors.items():
        if not os.path.isdir(info["dir"]):
            problems.append("the floor %s has no folder %s" % (floor, info["dir"]))
            continue
        for entry in sorted(os.listdir(info["dir"])):
            path = os.path.join(info["dir"], entry)
            if os.path.isfile(path) and entry.endswith(SOURCE_SUFFIXES):
                owned[path] = floor
                files += 1
                with open(path, encoding="utf-8", errors="replace") as f:
                    check(floor, path, f.read())
    # Our runtime lies beneath every floor: none of its files names one, and
    # none climbs out of its tree.
    runtime_dir = os.path.join(source_dir, "runtime")

    def check_runtime(path, text):
        for kind, name in includes_of(text):
            parts = name.split("/")
            if kind == '"' and (parts[0] in floors or ".." in parts):
                problems.append("%s includes \"%s\": the runtime lies beneath every floor"
                                % (os.path.relpath(path, source_dir), name))

    for folder, _, names in os.walk(runtime_dir):
        for entry in sorted(names):
            if entry.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, entry)
                files += 1
                with open(path, encoding="utf-8", errors="replace") as f:
                    check_runtime(path, f.read())

    for floor, include in plants:
        if floor == "runtime":
            check_runtime(os.path.join(runtime_dir, "src", "planted.cpp"), '#include "%s"\n' % include)
            continue
        if floor not in floors:
            sys.exit("no floor %s to plant in" % floor)
        check(floor, os.path.join(floors[floor]["dir"], "planted.cpp"), '#include "%s"\n' % include)

    # Every C++ file lies in a floor's folder (floors' folders hold no
    # subfolders of C++: a subfolder would be read by no rule).
    for folder, subfolders, names in os.walk(source_dir):
        subfolders[:] = [s for s in subfolders if s not in NOT_FLOORS]
        for entry in names:
            path = os.path.join(folder, entry)
            if entry.endswith(SOURCE_SUFFIXES) and path not in owned:
                problems.append("%s lies in no floor" % os.path.relpath(path, source_dir))

    # No cycle of folders including each other, however long.
    state = {}

    def visit(floor, trail):
        state[floor] = "open"
        for target in sorted(edges.get(floor, ())):
            if state.get(target) == "open":
                cycle = trail[trail.index(target):] + [target]
                problems.append("folders include each other: " + " -> ".join(cycle))
            elif target not in state:
                visit(target, trail + [target])
        state[floor] = "done"

    for floor in sorted(edges):
        if floor not in state:
            visit(floor, [floor])

    if problems:
        print("\n".join(problems))
        return 1
    print("%d floors, %d files, every include downward" % (len(floors), files))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
