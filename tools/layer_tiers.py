"""The layer order of decisions.md, shared by the text check (check-layers.py) and the check of
what the build did (check-layers-build.py).

Each library may include and link only its own tier and those below it; folders of one tier may
use each other. Sub-folders belong to their folder's tier (render/gl and render/shader to render,
core/nml to core), and source/main.cpp sits on top.
"""

import os

# Lowest tier first.
TIERS = [
    "platform core",
    "squirrel",
    "script",
    "geometry render audio physics animation",
    "ui",
    "engine",
    "raytracer",
    "api",
    "viewer",
    "main",
]
TIER = {folder: index for index, names in enumerate(TIERS) for folder in names.split()}


def folder_of(source_root, path):
    """The top folder under source/ that holds the path, "main" for source/main.cpp, or None."""
    relative = os.path.relpath(path, source_root)
    if relative.startswith(".."):
        return None
    parts = relative.split(os.sep)
    if len(parts) == 1:
        return "main" if parts[0] == "main.cpp" else None
    return parts[0]
