#!/usr/bin/env python3
"""Fails when code under source/ reached a higher layer in a build, by the build's own record.

The text check (check-layers.py) reads what files say; this one reads what the build did, so no
spelling, include path, relay header or link made elsewhere hides an upward use:
- includes: the headers each object file actually included, from ninja's deps log (the compiler's
  dependency files, which the Ninja generator collects there); every header under source/ must lie
  in the tier of the object's source file or below;
- links: the libraries each library actually links, from CMake's graphviz output (which resolves
  aliases and follows every way of linking: target_link_libraries, link_libraries, properties,
  calls in any file) and CMake's file API (which folder each library's sources are in); a library
  of a folder under source/ may link only libraries of its tier or below, and no library of this
  build that lies outside source/.
The tiers are those of layer_tiers.py. The build directory must be a built Ninja build; the check
runs CMake on it again to write the graph and the file API's reply, which changes nothing it builds.

Usage: tools/check-layers-build.py BUILD_DIR [repository root]
"""

import glob
import json
import os
import re
import subprocess
import sys
import tempfile

from layer_tiers import TIER, folder_of

COMPILED_SUFFIXES = (".c", ".cc", ".cpp", ".cxx")
DEPS_HEADER = re.compile(r"^(\S.*): #deps \d+")
NODE = re.compile(r'^\s*"(node\d+)" \[ label = "([^"\\]*)')
EDGE = re.compile(r'^\s*"(node\d+)" -> "(node\d+)"')
FILE_API_QUERY = os.path.join(".cmake", "api", "v1", "query", "codemodel-v2")


def object_includes(build_dir):
    """(compiled source, [included files]) of each object file in ninja's deps log, paths absolute."""
    result = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"ninja could not list the deps log of {build_dir}: {result.stderr.strip()}")
    records, current = [], None
    for line in result.stdout.splitlines():
        if DEPS_HEADER.match(line):
            current = []
            records.append(current)
        elif line.startswith("    ") and current is not None:
            current.append(os.path.realpath(os.path.join(build_dir, line.strip())))
    # The compiler names the file it compiles first.
    return [(deps[0], deps[1:]) for deps in records if deps and deps[0].endswith(COMPILED_SUFFIXES)]


def check_includes(source_root, build_dir, errors):
    checked = 0
    for compiled, included in object_includes(build_dir):
        own = folder_of(source_root, compiled)
        # Objects of tests, tools and the launcher, and of sources removed since (the log keeps them).
        if own is None or not os.path.exists(compiled):
            continue
        checked += 1
        shown = os.path.relpath(compiled, os.path.dirname(source_root))
        if own not in TIER:
            errors.append(f"{shown}: folder source/{own} has no layer in tools/layer_tiers.py")
            continue
        for header in included:
            target = folder_of(source_root, header)
            if target in TIER and TIER[target] > TIER[own]:
                errors.append(f"{shown} included {os.path.relpath(header, os.path.dirname(source_root))} "
                              f"({target}, tier {TIER[target]}) above {own} (tier {TIER[own]})")
    if checked == 0:
        errors.append(f"{build_dir} holds no record of a compiled source of source/: build it first")


def write_link_records(build_dir, graph):
    """Runs CMake on the build to write its graphviz output and the file API's code model."""
    query = os.path.join(build_dir, FILE_API_QUERY)
    os.makedirs(os.path.dirname(query), exist_ok=True)
    open(query, "a").close()
    result = subprocess.run(["cmake", f"--graphviz={graph}", build_dir], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"cmake could not write the link graph of {build_dir}: {result.stderr.strip()}")


def target_folders(source_root, build_dir, errors):
    """Each target of the build (by name) -> the source/ folder it belongs to, or None outside source/.

    A target belongs to the folder of the sources it compiles, or, without sources, to the folder
    whose CMakeLists.txt defines it (source/ itself is the program's, "main")."""
    reply = os.path.join(build_dir, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        raise RuntimeError(f"CMake wrote no file API reply into {reply}")
    with open(indexes[-1], encoding="utf-8") as stream:
        model_file = json.load(stream)["reply"]["codemodel-v2"]["jsonFile"]
    with open(os.path.join(reply, model_file), encoding="utf-8") as stream:
        model = json.load(stream)
    top = model["paths"]["source"]
    folders = {}
    for target in model["configurations"][0]["targets"]:
        with open(os.path.join(reply, target["jsonFile"]), encoding="utf-8") as stream:
            detail = json.load(stream)
        sources = {folder_of(source_root, os.path.realpath(os.path.join(top, source["path"])))
                   for source in detail.get("sources", [])}
        defined = os.path.realpath(os.path.join(top, detail["paths"]["source"]))
        if not sources:
            sources = {"main" if defined == source_root else folder_of(source_root, defined)}
        if len(sources) > 1 and sources & set(TIER):
            errors.append(f"{detail['name']} compiles sources of several folders ({', '.join(sorted(map(str, sources)))})")
        folders[detail["name"]] = sources.pop() if len(sources) == 1 else None
    return folders


def library_links(graph):
    """(library, linked library) for each link of the graph, by target name (aliases resolved)."""
    names, links = {}, []
    with open(graph, encoding="utf-8") as stream:
        for line in stream:
            node, edge = NODE.match(line), EDGE.match(line)
            if node:
                names[node.group(1)] = node.group(2).split("\\n")[0]
            elif edge:
                links.append(edge.groups())
    return [(names[a], names[b]) for a, b in links if a in names and b in names]


def check_links(source_root, build_dir, errors):
    with tempfile.TemporaryDirectory() as scratch:
        graph = os.path.join(scratch, "links.dot")
        write_link_records(build_dir, graph)
        folders = target_folders(source_root, build_dir, errors)
        links = library_links(graph)
    # The file API leaves out libraries without sources (a folder with none yet, an interface
    # library): one of ours is placed by its name, kestrun_<folder>[_<part>].
    for name in {name for link in links for name in link}:
        if name not in folders and name.startswith("kestrun_"):
            folders[name] = name[len("kestrun_"):].split("_")[0]
    for library, linked in links:
        own = folders.get(library)
        if own is None:
            continue  # tests, tools, the launcher, and libraries from outside the build
        if own not in TIER:
            errors.append(f"{library}: folder source/{own} has no layer in tools/layer_tiers.py")
        elif linked not in folders:
            continue  # a system or third-party library
        elif folders[linked] not in TIER:
            errors.append(f"{library} ({own}) links {linked}, which no folder under source/ holds")
        elif TIER[folders[linked]] > TIER[own]:
            errors.append(f"{library} ({own}, tier {TIER[own]}) links {linked} ({folders[linked]}, tier "
                          f"{TIER[folders[linked]]})")


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    build_dir = os.path.realpath(sys.argv[1])
    root = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    source_root = os.path.realpath(os.path.join(root, "source"))
    errors = []
    try:
        check_includes(source_root, build_dir, errors)
        check_links(source_root, build_dir, errors)
    except (RuntimeError, OSError, KeyError, ValueError) as problem:
        errors.append(f"cannot read the build's record: {problem}")
    for error in errors:
        print(error)
    if errors:
        print(f"check-layers-build: {len(errors)} problem(s)")
        return 1
    print("check-layers-build: every header the build included and every library it linked in source/ "
          "lies in its own tier or below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
