#!/usr/bin/env python3
"""Checks that the README's and the docs pages' links resolve.

Every link and picture of README.md and docs/*.md that is not a web or mail
address must name a file of the source tree, and a link with a "#section"
must name a heading of the page it points to (as the repository's web view
makes anchors of headings: lower case, punctuation dropped, blanks as "-").
Links inside code (fenced blocks, `inline`) are text, not links.

Usage: check_docs.py --root SOURCE_DIR
Exit status 0 when every link resolves; 1 with one line a broken link.
"""

import argparse
import os
import re
import sys
import urllib.parse

LINK = re.compile(r'!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)')
FENCE = re.compile(r'^\s*(```|~~~)')
INLINE_CODE = re.compile(r'(`+).*?\1')
HEADING = re.compile(r'^#{1,6}\s+(.*?)\s*#*\s*$')
EXTERNAL = re.compile(r'^[a-zA-Z][a-zA-Z0-9+.-]*:')


def prose_lines(text, blank_code=True):
    """The lines outside fenced code blocks, with inline code blanked out
    unless blank_code is False."""
    in_fence = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            in_fence = not in_fence
            continue
        if not in_fence:
            yield number, INLINE_CODE.sub('', line) if blank_code else line


def heading_anchor(heading):
    """The anchor the repository's web view gives a heading."""
    text = re.sub(r'!?\[([^\]]*)\]\([^)]*\)', r'\1', heading)  # a link keeps its text
    text = text.replace('`', '').lower()
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def anchors_of(path):
    """Every heading anchor of a Markdown page, repeated ones numbered."""
    seen = {}
    anchors = set()
    with open(path, encoding='utf-8') as page:
        for _, line in prose_lines(page.read(), blank_code=False):
            match = HEADING.match(line)
            if not match:
                continue
            anchor = heading_anchor(match.group(1))
            count = seen.get(anchor, 0)
            seen[anchor] = count + 1
            anchors.add(anchor if count == 0 else f'{anchor}-{count}')
    return anchors


def link_breaches(page_path, root):
    """One text a link of the page that does not resolve."""
    breaches = []
    with open(page_path, encoding='utf-8') as page:
        text = page.read()
    shown = os.path.relpath(page_path, root)
    for number, line in prose_lines(text):
        for match in LINK.finditer(line):
            target = match.group(1)
            if EXTERNAL.match(target):
                continue
            path_part, _, anchor = target.partition('#')
            path_part = urllib.parse.unquote(path_part)
            resolved = os.path.normpath(os.path.join(os.path.dirname(page_path), path_part)) \
                if path_part else page_path
            where = f'{shown}:{number}: {target}'
            if not os.path.realpath(resolved).startswith(os.path.realpath(root) + os.sep):
                breaches.append(f'{where}: points outside the source tree')
            elif not os.path.exists(resolved):
                breaches.append(f'{where}: no such file')
            elif anchor and resolved.endswith('.md') and anchor not in anchors_of(resolved):
                breaches.append(f'{where}: no heading "#{anchor}" in {os.path.relpath(resolved, root)}')
    return breaches


def pages(root):
    found = [os.path.join(root, 'README.md')]
    docs = os.path.join(root, 'docs')
    for folder, _, names in os.walk(docs):
        found += sorted(os.path.join(folder, name) for name in names if name.endswith('.md'))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--root', required=True)
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    breaches = []
    for page in pages(root):
        breaches += link_breaches(page, root)
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == '__main__':
    sys.exit(main())
