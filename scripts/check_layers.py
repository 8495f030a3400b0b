#!/usr/bin/env python3
"""Checks that the folders stand on each other from the bottom up only.

The folders' order is the build's (the top CMakeLists.txt's `folders`,
bottom first). Two rules, over every source, header and test of a folder:
  - an #include "folder/..." names the folder itself or one below it;
  - a target of the folder links targets of the folder itself or of folders
    below it (the links file the configure step writes: one line a target,
    "target folder linked-target:folder ...").
The test-support library comes first and the fuzz programs and benchmarks
last, so they fall under the same rules. With --readme, the README's
Folders section must also name every folder, in that order. Prints each
breach with the file or target and exits 1 when there is one.

Usage: check_layers.py --root SOURCE_DIR --order "folder folder ..." [--links FILE] [--readme FILE]
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/')
SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc')


def include_breaches(root, rank):
    """Every quoted include of a higher folder, as 'file:line: text'."""
    breaches = []
    for folder, folder_rank in rank.items():
        top = os.path.join(root, folder)
        for where, _, names in os.walk(top):
            for name in sorted(names):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(where, name)
                with open(path, encoding='utf-8', errors='replace') as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if match and rank.get(match.group(1), -1) > folder_rank:
                            relative = os.path.relpath(path, root)
                            breaches.append(f'{relative}:{number}: {line.strip()}')
    return breaches


def link_breaches(links_path, rank):
    """Every link from a target to one of a higher folder."""
    breaches = []
    with open(links_path, encoding='utf-8') as links:
        for line in links:
            words = line.split()
            if len(words) < 2 or words[1] not in rank:
                continue
            target, folder = words[0], words[1]
            for linked in words[2:]:
                linked_target, _, linked_folder = linked.rpartition(':')
                if rank.get(linked_folder, -1) > rank[folder]:
                    breaches.append(f'{target} ({folder}) links {linked_target} ({linked_folder})')
    return breaches


def readme_breaches(readme_path, folders):
    """Folders the README's Folders section leaves out or lists out of order."""
    with open(readme_path, encoding='utf-8') as readme:
        text = readme.read()
    section = re.search(r'^## Folders\n(.*?)(?=^## )', text, re.S | re.M)
    if not section:
        return [f'{readme_path}: no "## Folders" section']
    # A line "- `a/`, `b/`: ..." lists the folders named before its colon.
    listed = []
    for line in re.findall(r'^- (`[^:]*):', section.group(1), re.M):
        listed += [folder for folder in re.findall(r'`([^`/]+)/`', line) if folder in folders]
    if listed != folders:
        return [f'{readme_path}: the Folders section lists {" ".join(listed)}']
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', required=True)
    parser.add_argument('--order', required=True, help='the folders, bottom first, separated by spaces or ;')
    parser.add_argument('--links')
    parser.add_argument('--readme')
    args = parser.parse_args()
    folders = [folder for folder in re.split(r'[\s;]+', args.order) if folder]
    rank = {folder: index for index, folder in enumerate(folders)}
    breaches = include_breaches(args.root, rank)
    if args.links:
        breaches += link_breaches(args.links, rank)
    if args.readme:
        breaches += readme_breaches(args.readme, folders)
    for breach in breaches:
        print(breach)
    print(f'{len(breaches)} breaches of the layers ({" < ".join(folders)})')
    return 1 if breaches else 0


if __name__ == '__main__':
    sys.exit(main())
