#!/usr/bin/env python3
"""Self-test of the layer checks, so that neither can silently stop checking: tools/check-layers.py
must pass a small tree that keeps the layers and refuse each wrong tree of its table, and
tools/check-layers-build.py must pass a small built project that keeps them and refuse each wrong
one of its table, made of the spellings the text check cannot see. The built projects need cmake,
ninja and a C++ compiler; without them their cases are skipped with a note.

Usage: tools/check-layers-test.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

TOOLS = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(TOOLS, "check-layers.py")
BUILD_CHECK = os.path.join(TOOLS, "check-layers-build.py")
LIBRARY_FUNCTIONS = os.path.join(TOOLS, "..", "cmake", "KestrunLibrary.cmake")

# A tree that keeps the layers: includes of its own folder, of lower tiers, of the same tier and
# of the system, in every spelling, and link lists that point down.
GOOD = {
    "source/CMakeLists.txt": "add_executable(Kestrun main.cpp)\ntarget_link_libraries(Kestrun PRIVATE kestrun_ui)\n",
    "source/main.cpp": '#include "ui/u.h"\n',
    "source/core/CMakeLists.txt": "kestrun_add_library(kestrun_core)\n",
    "source/core/c.h": "#pragma once\n",
    "source/render/CMakeLists.txt": "kestrun_add_library(kestrun_render EXCLUDE gl DEPENDS kestrun_core)\n",
    "source/render/r.h": '#include "../core/c.h"\n',
    "source/render/gl/CMakeLists.txt": "kestrun_add_library(kestrun_render_gl DEPENDS kestrun_render)\n",
    "source/audio/CMakeLists.txt": "kestrun_add_library(kestrun_audio DEPENDS kestrun_render_gl)\n",
    "source/audio/a.h": "#include <render/r.h>\n",
    "source/ui/CMakeLists.txt": (
        "# kestrun_engine would be upward, but this is a comment\n"
        "kestrun_add_library(kestrun_ui DEPENDS\n  kestrun_render kestrun_core)\n"
        "target_link_libraries(kestrun_ui PRIVATE PkgConfig::FREETYPE Threads::Threads)\n"),
    "source/ui/u.h": '#pragma once\n#include "core/c.h"\n#include <vector>\n#include "u2.h"\n',
    "source/ui/u2.h": "#pragma once\n",
    "source/ui/sub/s.cpp": '#include "../u.h"\n#include "../../render/r.h"\n#include "./t.h"\n',
    "source/ui/sub/t.h": "#pragma once\n",
    "source/engine/CMakeLists.txt": "kestrun_add_library(kestrun_engine DEPENDS kestrun_ui)\n",
    "source/engine/e.h": "#pragma once\n",
}

# What each wrong tree changes in the good one.
WRONG = [
    ("a plain upward include", {"source/ui/u2.h": '#include "engine/e.h"\n'}),
    ("an upward include with spaces", {"source/ui/u2.h": '  #  include   "engine/e.h"\n'}),
    ("an upward include through ./", {"source/ui/u2.h": '#include "./engine/e.h"\n'}),
    ("an upward include through ../", {"source/ui/u2.h": '#include "../engine/e.h"\n'}),
    ("an upward include through ../../", {"source/ui/sub/t.h": '#include "../../engine/e.h"\n'}),
    ("an upward include through a detour", {"source/ui/sub/t.h": '#include "../../core/../engine/e.h"\n'}),
    ("an angled upward include", {"source/ui/u2.h": "#include <engine/e.h>\n"}),
    ("an upward include of a file not there", {"source/ui/u2.h": '#include "engine/missing.h"\n'}),
    ("an include through a macro", {"source/ui/u2.h": "#define HEADER <vector>\n#include HEADER\n"}),
    ("a folder without a layer", {"source/extra/x.cpp": "int x;\n"}),
    ("an upward DEPENDS", {"source/ui/CMakeLists.txt": "kestrun_add_library(kestrun_ui DEPENDS kestrun_engine)\n"}),
    ("an upward DEPENDS after EXCLUDE",
     {"source/render/CMakeLists.txt": "kestrun_add_library(kestrun_render EXCLUDE gl DEPENDS kestrun_ui)\n"}),
    ("an upward target_link_libraries over lines",
     {"source/core/CMakeLists.txt": "kestrun_add_library(kestrun_core)\ntarget_link_libraries(\n  kestrun_core\n"
                                    "  PUBLIC Threads::Threads\n  PRIVATE kestrun_engine)\n"}),
    ("a link through a variable",
     {"source/ui/CMakeLists.txt": "kestrun_add_library(kestrun_ui)\nset(extra kestrun_engine)\n"
                                  "target_link_libraries(kestrun_ui PRIVATE ${extra})\n"}),
    ("a link to a library no folder defines",
     {"source/ui/CMakeLists.txt": "kestrun_add_library(kestrun_ui DEPENDS kestrun_launcher_model)\n"}),
]


# A project that builds and keeps the layers, with the repository's own library functions: core <
# render (a folder without sources, so an interface library) < ui < engine < the program, and a
# tool outside source/ that may use anything.
BUILD_GOOD = {
    "CMakeLists.txt": "cmake_minimum_required(VERSION 3.25)\nproject(LayerTree CXX)\n"
                      "include(cmake/KestrunLibrary.cmake)\nadd_subdirectory(source)\n"
                      "add_executable(tool tools/t.cpp)\ntarget_link_libraries(tool PRIVATE kestrun_engine)\n",
    "tools/t.cpp": '#include "engine/e.h"\nint main() { return e(); }\n',
    "source/CMakeLists.txt": "add_subdirectory(core)\nadd_subdirectory(render)\nadd_subdirectory(ui)\n"
                             "add_subdirectory(engine)\nadd_executable(Kestrun main.cpp)\n"
                             "target_link_libraries(Kestrun PRIVATE kestrun_engine)\n",
    "source/main.cpp": '#include "engine/e.h"\nint main() { return e(); }\n',
    "source/core/CMakeLists.txt": "kestrun_add_library(kestrun_core)\n",
    "source/core/c.h": "#pragma once\ninline int c() { return 0; }\n",
    "source/core/c.cpp": '#include "core/c.h"\nint core_unit() { return c(); }\n',
    "source/render/CMakeLists.txt": "kestrun_add_library(kestrun_render DEPENDS kestrun_core)\n",
    "source/render/r.h": '#pragma once\n#include "core/c.h"\n',
    "source/ui/CMakeLists.txt": "kestrun_add_library(kestrun_ui DEPENDS kestrun_render kestrun_core)\n",
    "source/ui/u.h": '#pragma once\n#include "render/r.h"\ninline int u() { return c(); }\n',
    "source/ui/u.cpp": '#include "ui/u.h"\nint ui_unit() { return u(); }\n',
    "source/engine/CMakeLists.txt": "kestrun_add_library(kestrun_engine DEPENDS kestrun_ui)\n",
    "source/engine/e.h": '#pragma once\n#include "ui/u.h"\ninline int e() { return u(); }\n',
    "source/engine/e.cpp": '#include "engine/e.h"\nint engine_unit() { return e(); }\n',
}

UI_USES_ENGINE = "int ui_unit() { return e(); }\n"
UI_LIBRARY = "kestrun_add_library(kestrun_ui DEPENDS kestrun_core)\n"

# Each an upward use from ui to engine that the text check lets through and the build shows.
BUILD_WRONG = [
    ("an include spelt with the %: digraph", {"source/ui/u.cpp": '%:include "engine/e.h"\n' + UI_USES_ENGINE}),
    ("an #include_next", {"source/ui/u.cpp": "#include_next <engine/e.h>\n" + UI_USES_ENGINE}),
    ("an #import", {"source/ui/u.cpp": '#import "engine/e.h"\n' + UI_USES_ENGINE}),
    ("a relay header ending .inc", {"source/ui/relay.inc": '#include "engine/e.h"\n',
                                    "source/ui/u.cpp": '#include "ui/relay.inc"\n' + UI_USES_ENGINE}),
    ("a relay header ending .hh", {"source/ui/relay.hh": '#include "engine/e.h"\n',
                                   "source/ui/u.cpp": '#include "ui/relay.hh"\n' + UI_USES_ENGINE}),
    ("a relay header outside source/", {"relay/r.h": '#include "../source/engine/e.h"\n',
                                        "source/ui/u.cpp": '#include "../../relay/r.h"\n' + UI_USES_ENGINE}),
    ("target_include_directories into a higher folder",
     {"source/ui/CMakeLists.txt": UI_LIBRARY + "target_include_directories(kestrun_ui PRIVATE "
                                               "${PROJECT_SOURCE_DIR}/source/engine)\n",
      "source/ui/u.cpp": '#include "e.h"\n' + UI_USES_ENGINE}),
    ("link_libraries", {"source/ui/CMakeLists.txt": "link_libraries(kestrun_engine)\n" + UI_LIBRARY}),
    ("a link through an ALIAS",
     {"source/ui/CMakeLists.txt": "kestrun_add_library(kestrun_ui DEPENDS kestrun_core Engine::Library)\n",
      "source/engine/CMakeLists.txt": "kestrun_add_library(kestrun_engine DEPENDS kestrun_ui)\n"
                                      "add_library(Engine::Library ALIAS kestrun_engine)\n"}),
    ("set_property(INTERFACE_LINK_LIBRARIES)",
     {"source/ui/CMakeLists.txt": UI_LIBRARY + "set_property(TARGET kestrun_ui APPEND PROPERTY "
                                               "INTERFACE_LINK_LIBRARIES kestrun_engine)\n"}),
    ("a quoted library name",
     {"source/ui/CMakeLists.txt": 'kestrun_add_library(kestrun_ui DEPENDS kestrun_core "kestrun_engine")\n'}),
    ("a link in the top-level CMakeLists.txt",
     {"CMakeLists.txt": BUILD_GOOD["CMakeLists.txt"] + "target_link_libraries(kestrun_ui PRIVATE kestrun_engine)\n"}),
    ("a link in an included .cmake file",
     {"source/ui/links.cmake": "target_link_libraries(kestrun_ui PRIVATE kestrun_engine)\n",
      "source/ui/CMakeLists.txt": UI_LIBRARY + "include(${CMAKE_CURRENT_LIST_DIR}/links.cmake)\n"}),
]


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as stream:
            stream.write(text)


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return result.returncode, result.stdout


def run_build_check(files):
    """The build check's exit code and output on the project built from the files."""
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, files)
        os.makedirs(os.path.join(root, "cmake"))
        shutil.copy(LIBRARY_FUNCTIONS, os.path.join(root, "cmake"))
        build = os.path.join(root, "build")
        for command in (["cmake", "-S", root, "-B", build, "-G", "Ninja"], ["cmake", "--build", build]):
            result = subprocess.run(command, capture_output=True, text=True)
            if result.returncode != 0:
                return None, result.stdout + result.stderr
        result = subprocess.run([sys.executable, BUILD_CHECK, build, root], capture_output=True, text=True)
        return result.returncode, result.stdout


def check_builds():
    """The number of build cases that went wrong, each told."""
    missing = [tool for tool in ("cmake", "ninja", "c++") if not shutil.which(tool)]
    if missing:
        print(f"check-layers-test: the build cases are skipped: {', '.join(missing)} not found")
        return 0
    cases = [("the good project", BUILD_GOOD)] + [(name, {**BUILD_GOOD, **change}) for name, change in BUILD_WRONG]
    with ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        results = list(pool.map(lambda case: run_build_check(case[1]), cases))
    failures = 0
    for (name, _), (code, output) in zip(cases, results):
        if code is None:
            print(f"check-layers-test: {name} did not build:\n{output}")
        elif name == "the good project" and code != 0:
            print(f"check-layers-test: the good project was refused by the build check:\n{output}")
        elif name != "the good project" and code == 0:
            print(f"check-layers-test: {name} was not refused by the build check")
        else:
            continue
        failures += 1
    if not failures:
        print(f"check-layers-test: the good project passes the build check and all {len(BUILD_WRONG)} wrong "
              "projects are refused")
    return failures


def main():
    failures = 0
    code, output = run_check(GOOD)
    if code != 0:
        print(f"check-layers-test: the good tree was refused:\n{output}")
        failures += 1
    for name, change in WRONG:
        code, output = run_check({**GOOD, **change})
        if code == 0:
            print(f"check-layers-test: {name} was not refused")
            failures += 1
    if not failures:
        print(f"check-layers-test: the good tree passes and all {len(WRONG)} wrong trees are refused")
    failures += check_builds()
    if failures:
        print(f"check-layers-test: {failures} case(s) wrong")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
