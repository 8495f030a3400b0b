#!/usr/bin/env python3
"""Gives every viewport of a PDF map a fixed map-frame identifier, and
embeds the map's feature data.

The geo plug-in names a map frame by the identifier stored in its
viewport's "PXRW:Info" dictionary, and makes up a new one for a map
without it. The sample map carries a fixed one, so that the tour can name
its map frame where the host's 3-D view reports cursor moves by map frame.

The features the map shows come along as a GeoPackage attachment, described
under the catalog's "PXRW:Info/GeoData": one data source titled "Features"
whose URL is the attachment's name, and one feature layer per table of the
package, titled by the table's name, showing its "name" column and bound to
no map frame. Its tables are read with sqlite3.

usage: tag_sample_map.py IN.pdf OUT.pdf IDENTIFIER FEATURES.gpkg
The identifier is written in its 32-digit form; qpdf does the editing.
"""
import json
import os
import subprocess
import sys
import tempfile


def viewports(document):
    """The objects of the qpdf JSON document whose /Type is /Viewport."""
    objects = document["qpdf"][1]
    return {key: entry for key, entry in objects.items()
            if isinstance(entry.get("value"), dict) and entry["value"].get("/Type") == "/Viewport"}


def pdf_text(text):
    """A text string as qpdf's JSON writes one."""
    return "u:" + text


def feature_tables(package):
    """The package's feature tables, in the order GeoPackage lists them."""
    listed = subprocess.run(["sqlite3", package,
                             "SELECT table_name FROM gpkg_contents WHERE data_type = 'features' ORDER BY rowid;"],
                            check=True, capture_output=True, text=True).stdout.split()
    if not listed:
        sys.exit(f"{package} has no feature table")
    return listed


def geo_data(document, package, name):
    """New objects of the qpdf JSON document: the data source, the feature
    layers and the catalog's GeoData, keyed as qpdf's update mode takes
    them (new object numbers above the highest one in use)."""
    objects = document["qpdf"][1]
    numbers = [int(key.split(":")[1].split()[0]) for key in objects if key.startswith("obj:")]
    root = document["qpdf"][1]["trailer"]["value"]["/Root"]
    catalog = dict(objects["obj:" + root]["value"])
    next_number = max(numbers) + 1
    added = {}

    def add(value):
        nonlocal next_number
        reference = f"{next_number} 0 R"
        added["obj:" + reference] = {"value": value}
        next_number += 1
        return reference

    source = add({"/Type": "/DataSource", "/DSType": "/GeoPackage", "/Title": pdf_text("Features"),
                  "/URL": pdf_text(name)})
    layers = [add({"/Type": "/FeatureLayer", "/Table": pdf_text(table), "/Title": pdf_text(table),
                   "/DisplayField": pdf_text("name"), "/DataSource": source})
              for table in feature_tables(package)]
    info = dict(catalog.get("/PXRW:Info", {}))
    info["/GeoData"] = {"/DataSources": [source], "/Layers": layers}
    catalog["/PXRW:Info"] = info
    added["obj:" + root] = {"value": catalog}
    return added


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: tag_sample_map.py IN.pdf OUT.pdf IDENTIFIER FEATURES.gpkg")
    source, target, identifier, package = sys.argv[1:]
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
    name = os.path.basename(package)
    patch = {"qpdf": [document["qpdf"][0], {**found, **geo_data(document, package, name)}]}
    with tempfile.NamedTemporaryFile("w", suffix=".json") as file:
        json.dump(patch, file)
        file.flush()
        subprocess.run(["qpdf", source, f"--update-from-json={file.name}", "--add-attachment", package,
                        f"--key={name}", "--", target], check=True)


if __name__ == "__main__":
    main()
