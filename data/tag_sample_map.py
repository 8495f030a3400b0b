#!/usr/bin/env python3
"""Gives every viewport of a PDF map a fixed map-frame identifier.

The geo plug-in names a map frame by the identifier stored in its
viewport's "PXRW:Info" dictionary, and makes up a new one for a map
without it. The sample map carries a fixed one, so that the tour can name
its map frame where the host's 3-D view reports cursor moves by map frame.

usage: tag_sample_map.py IN.pdf OUT.pdf IDENTIFIER
The identifier is written in its 32-digit form; qpdf does the editing.
"""
import json
import subprocess
import sys
import tempfile


def viewports(document):
    """The objects of the qpdf JSON document whose /Type is /Viewport."""
    objects = document["qpdf"][1]
    return {key: entry for key, entry in objects.items()
            if isinstance(entry.get("value"), dict) and entry["value"].get("/Type") == "/Viewport"}


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: tag_sample_map.py IN.pdf OUT.pdf IDENTIFIER")
    source, target, identifier = sys.argv[1:]
    digits = identifier.replace("-", "").lower()
    if len(digits) != 32 or any(c not in "0123456789abcdef" for c in digits):
        sys.exit(f"not an identifier: {identifier}")
    document = json.loads(subprocess.run(["qpdf", "--json-output=2", source, "-"], check=True,
                                         capture_output=True, text=True).stdout)
    found = viewports(document)
    if not found:
        sys.exit(f"{source} has no viewport")
    for entry in found.values():
        entry["value"]["/PXRW:Info"] = {"/UUID": "u:" + digits}
    patch = {"qpdf": [document["qpdf"][0], found]}
    with tempfile.NamedTemporaryFile("w", suffix=".json") as file:
        json.dump(patch, file)
        file.flush()
        subprocess.run(["qpdf", source, f"--update-from-json={file.name}", target], check=True)


if __name__ == "__main__":
    main()
