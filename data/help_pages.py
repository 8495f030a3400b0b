"""The help book's pages, made from the project's own documentation.

The tools are the rows of the README's table "The tools" (name, what it
does, where it is); each tool's steps are sections of docs/user-guide.md
and docs/collaboration.md, named below by their anchors. The Markdown of
those sections is turned into the small HTML that wx's help window shows,
so that the guide, the README and the help book say the same thing and are
written once. Pages are ASCII (other characters as numeric references),
so that they read the same whatever encoding a reader assumes.
"""
import html
import os
import re
import sys

# The folder of every page below the book's root.
TOPIC_FOLDER = "_Working_with_the_Vantorel_Orvanta_Toolbar"
# The GeoRegistration dialog's help button opens topic 5 at this page.
GEOREGISTER_PAGE = TOPIC_FOLDER + "/Using_the_GeoRegister_Tool.htm"

# Each tool of the README's table, by its name there, with the sections
# (document below docs/, then "#" and the heading's anchor) that tell its
# steps, the pages it points to besides, and its contents topic number and
# page where the viewer opens it by number. A section runs from its heading
# to the next heading of any level: subsections are listed on their own.
TOOLS = {
    "Coordinate displays": {"sections": ["user-guide.md#coordinate-displays"]},
    "GeoTool": {"sections": ["user-guide.md#geotool-and-the-geoinfo-menu"]},
    "GeoLocator": {"sections": ["user-guide.md#geolocator-finding-a-coordinate"]},
    "Identify": {"sections": ["user-guide.md#identify-the-maps-features"]},
    "GeoMeasure": {"sections": ["user-guide.md#geomeasure-lengths-and-areas"]},
    "GeoTrack": {"sections": ["user-guide.md#geotrack-following-a-gps-receiver"]},
    "Map Frames": {"sections": ["user-guide.md#map-frames-and-georegistration"],
                   "see": ["Cartelle File Properties"], "topic": 5, "page": GEOREGISTER_PAGE},
    "Cartelle File Properties": {"sections": ["user-guide.md#cartelle-file-properties"],
                                 "see": ["Map Frames"]},
    "Markup tools (GeoNote, Quadrel, Tarvin, Vexil, Meskel)": {"sections": ["user-guide.md#drawing-markups"],
                                                              "see": ["Pinlore Editor"]},
    "GeoStamp": {"sections": ["user-guide.md#stamps"]},
    "Pinlore Editor": {"sections": ["user-guide.md#the-markup-editor"]},
    "Import as Pinlores, Export Pinlores, Delete Pinlores, Pinlores View Filter": {
        "sections": ["user-guide.md#importing-and-exporting-markups", "user-guide.md#import-as-pinlores",
                     "user-guide.md#export-pinlores", "user-guide.md#filtering-and-deleting-markups"]},
    "Collaboration": {"sections": ["user-guide.md#exporting-a-pages-stamps-as-shapefiles"]},
    "Peer-to-Peer Collaboration, Collaboration Manager": {
        "sections": ["collaboration.md#what-is-exchanged-and-how", "collaboration.md#set-up-once",
                     "collaboration.md#share", "collaboration.md#receiving-the-peer-server",
                     "collaboration.md#sending-to-a-peer"],
        "see": ["Inbox"]},
    "Inbox": {"sections": ["collaboration.md#the-inbox"]},
    "Save as Vantorel Collaboration File": {"sections": ["collaboration.md#opening-packages-from-the-desktop-ruskel"],
                                            "see": ["ruskel"]},
    "Preferences": {"sections": ["user-guide.md#preferences"]},
    "Help": {"sections": ["user-guide.md#help-and-languages"]},
    "ruskel": {"sections": ["collaboration.md#opening-packages-from-the-desktop-ruskel",
                            "collaboration.md#register-with-the-desktop"]},
}
# The overview page's sections.
OVERVIEW_SECTIONS = ["user-guide.md#the-window", "user-guide.md#the-products-names"]

HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
BULLET = re.compile(r"^([-*]) +")
NUMBERED = re.compile(r"^(\d+)\. +")
TABLE_RULE = re.compile(r"^\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?$")
# A parenthesis that gives the script command or the item name of what the
# sentence describes ("(`menu PXRW:KrlqExpData`)"): for script authors, not
# for the person at the window.
SCRIPT_ASIDE = re.compile(r" ?\(`(?:button |menu |tool |choose |PXRW:|PDFS:)[^)]*\)")
SCRIPT_SENTENCE = re.compile(r"In a `hostrun` script[^:.]*[:.]")


def anchor_of(heading):
    """The anchor a repository's web view gives a heading (the docs' links
    use these): lower case, punctuation dropped, blanks as "-"."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading).replace("`", "").lower()
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def plain_name(markdown):
    """A table cell's name as plain text: code marks dropped."""
    return markdown.replace("`", "").strip()


def page_name(tool):
    """The page of a tool: its first name, letters and digits kept."""
    first = re.split(r"[(,]", plain_name(tool))[0].strip()
    return "%s/%s.htm" % (TOPIC_FOLDER, re.sub(r"[^A-Za-z0-9]+", "_", first).strip("_"))


class Sources:
    """The documents the book is made from, read from the source tree."""

    def __init__(self, root):
        self.root = root
        self.documents = {}

    def lines(self, path):
        if path not in self.documents:
            with open(os.path.join(self.root, path), encoding="utf-8") as document:
                self.documents[path] = document.read().splitlines()
        return self.documents[path]

    def headings(self, path):
        """(line number, level, text, anchor) of every heading outside code."""
        found, seen, fenced = [], {}, False
        for number, line in enumerate(self.lines(path)):
            if FENCE.match(line):
                fenced = not fenced
                continue
            match = None if fenced else HEADING.match(line)
            if match:
                anchor = anchor_of(match.group(2))
                count = seen.get(anchor, 0)
                seen[anchor] = count + 1
                found.append((number, len(match.group(1)), match.group(2),
                              anchor if count == 0 else "%s-%d" % (anchor, count)))
        return found

    def section(self, reference):
        """(heading text, body lines) of "document#anchor" below docs/; the
        body runs to the next heading."""
        document, anchor = reference.split("#")
        path = "docs/" + document
        headings = self.headings(path)
        for index, (number, _, text, found) in enumerate(headings):
            if found == anchor:
                end = headings[index + 1][0] if index + 1 < len(headings) else len(self.lines(path))
                return text, self.lines(path)[number + 1:end]
        raise ValueError("no section #%s in %s" % (anchor, path))

    def tools_table(self):
        """The rows (name, what it does, where) of the README's "The tools"."""
        rows, inside = [], False
        for line in self.lines("README.md"):
            if HEADING.match(line):
                inside = HEADING.match(line).group(2) == "The tools"
                continue
            if inside and line.startswith("|") and not TABLE_RULE.match(line):
                rows.append([cell.strip() for cell in split_row(line)])
        if len(rows) < 2:
            raise ValueError("README.md has no table under \"The tools\"")
        return [row[:3] for row in rows[1:]]


def split_row(line):
    """A table row's cells; "|" inside code spans stays in its cell."""
    cells, cell, in_code = [], "", False
    for character in line.strip().strip("|"):
        if character == "`":
            in_code = not in_code
        if character == "|" and not in_code:
            cells.append(cell)
            cell = ""
        else:
            cell += character
    cells.append(cell)
    return cells


class Converter:
    """Markdown of the docs' kind (paragraphs, lists, tables, code blocks,
    emphasis, links) to HTML; a link to a section that is in the book leads
    to its page, any other link is its text."""

    def __init__(self, page_of_anchor, here):
        self.page_of_anchor = page_of_anchor  # (document, anchor) -> page
        self.here = here  # the page being written

    def inline(self, text, document):
        text = SCRIPT_SENTENCE.sub("", SCRIPT_ASIDE.sub("", text)).strip()
        pieces = re.split(r"(`[^`]*`)", text)
        out = []
        for index, piece in enumerate(pieces):
            if index % 2:
                out.append("<code>%s</code>" % html.escape(piece[1:-1], quote=False))
            else:
                out.append(self.prose(piece, document))
        return "".join(out)

    def prose(self, text, document):
        text = re.sub(r"\\([\\`*_{}\[\]()#+\-.!|])", lambda m: "\0%d\0" % ord(m.group(1)), text)
        text = html.escape(text, quote=False)
        text = re.sub(r"!\[[^\]]*\]\([^)]*\)", "", text)
        text = re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)", lambda m: self.link(m.group(1), m.group(2), document), text)
        text = re.sub(r"\*\*(.+?)\*\*", r"<b>\1</b>", text)
        text = re.sub(r"(?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*])", r"<i>\1</i>", text)
        return re.sub("\0(\\d+)\0", lambda m: chr(int(m.group(1))), text)

    def link(self, label, target, document):
        path, _, anchor = target.partition("#")
        path = os.path.normpath(os.path.join(os.path.dirname(document), path)) if path else document
        page = self.page_of_anchor.get((path, anchor)) if anchor else None
        if not page:
            return label
        return '<a href="%s">%s</a>' % (relative_link(self.here, page), label)

    def blocks(self, lines, document):
        """The HTML of a run of lines."""
        out, index = [], 0
        while index < len(lines):
            line = lines[index]
            if not line.strip() or re.match(r"^\s*!\[", line):
                index += 1
            elif FENCE.match(line):
                end = index + 1
                while end < len(lines) and not FENCE.match(lines[end]):
                    end += 1
                code = "\n".join(dedent(lines[index + 1:end]))
                out.append("<pre>%s</pre>" % html.escape(code, quote=False))
                index = end + 1
            elif line.startswith("|"):
                end = index
                while end < len(lines) and lines[end].startswith("|"):
                    end += 1
                out.append(self.table(lines[index:end], document))
                index = end
            elif BULLET.match(line) or NUMBERED.match(line):
                index = self.listing(lines, index, out, document)
            else:
                end = index
                while (end < len(lines) and lines[end].strip() and not FENCE.match(lines[end])
                       and not lines[end].startswith("|") and not BULLET.match(lines[end])
                       and not NUMBERED.match(lines[end])):
                    end += 1
                out.append("<p>%s</p>" % self.inline(" ".join(l.strip() for l in lines[index:end]), document))
                index = end
        return "\n".join(part for part in out if part)

    def listing(self, lines, index, out, document):
        """One list from lines[index]; answers the index after it."""
        numbered = bool(NUMBERED.match(lines[index]))
        marker = NUMBERED if numbered else BULLET
        items = []
        while index < len(lines):
            match = marker.match(lines[index])
            if not match:
                break
            width = match.end()
            item = [lines[index][width:]]
            index += 1
            # The item's further lines: indented ones, and blank lines
            # followed by indented ones.
            while index < len(lines):
                if lines[index].startswith(" " * width) or (lines[index].startswith("   ") and
                                                            lines[index].strip()):
                    item.append(lines[index][min(width, indent_of(lines[index])):])
                elif not lines[index].strip() and index + 1 < len(lines) and \
                        lines[index + 1].startswith("   ") and lines[index + 1].strip():
                    item.append("")
                else:
                    break
                index += 1
            items.append(self.item(item, document))
            while index < len(lines) and not lines[index].strip() and index + 1 < len(lines) and \
                    marker.match(lines[index + 1]):
                index += 1
        tag = "ol" if numbered else "ul"
        out.append("<%s>\n%s\n</%s>" % (tag, "\n".join("<li>%s</li>" % item for item in items), tag))
        return index

    def item(self, lines, document):
        """A list item: its first paragraph inline, the rest as blocks."""
        first = 0
        while first < len(lines) and lines[first].strip() and not FENCE.match(lines[first]) and \
                not lines[first].startswith("|") and not (first and (BULLET.match(lines[first]) or
                                                                     NUMBERED.match(lines[first]))):
            first += 1
        text = self.inline(" ".join(l.strip() for l in lines[:first]), document)
        rest = self.blocks(lines[first:], document)
        return text + ("\n" + rest if rest else "")

    def table(self, rows, document):
        cells = [split_row(row) for row in rows if not TABLE_RULE.match(row.strip())]
        head = "".join("<th>%s</th>" % self.inline(cell.strip(), document) for cell in cells[0])
        body = "".join("<tr>%s</tr>\n" % "".join("<td>%s</td>" % self.inline(cell.strip(), document)
                                                 for cell in row) for row in cells[1:])
        return ('<table border="1" cellpadding="3" cellspacing="0">\n<tr>%s</tr>\n%s</table>' % (head, body))


def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def dedent(lines):
    width = min((indent_of(line) for line in lines if line.strip()), default=0)
    return [line[width:] for line in lines]


def relative_link(here, page):
    return os.path.relpath(page, os.path.dirname(here) or ".").replace(os.sep, "/")


def html_page(title, body):
    """A whole page, ASCII, non-ASCII characters as numeric references."""
    text = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=utf-8">'
            "<title>%s</title></head>\n<body>\n<h1>%s</h1>\n%s\n</body></html>\n"
            % (html.escape(title), html.escape(title), body))
    return text.encode("ascii", "xmlcharrefreplace")


class Tool:
    def __init__(self, cells):
        self.markdown_name, self.what, self.where = cells
        self.name = plain_name(self.markdown_name)
        facts = TOOLS.get(self.name, {})
        self.sections = facts.get("sections", [])
        self.see = facts.get("see", [])
        self.topic = facts.get("topic")
        self.page = facts.get("page", page_name(self.name))

    def index_names(self):
        """The names the index lists for this page: the row's name and each
        name it groups ("Import as Pinlores, Export Pinlores, ...", "Markup
        tools (GeoNote, Quadrel, ...)")."""
        names = [self.name]
        for part in re.split(r"[(),]", self.name):
            if part.strip() and part.strip() not in names:
                names.append(part.strip())
        return names


def pages(root, title):
    """The book's members other than its project, contents and index: the
    overview "index.htm" and one page a tool. Answers (tools, pages)."""
    sources = Sources(root)
    tools = [Tool(cells) for cells in sources.tools_table()]
    # A row renamed in the README, or a new one, gets a page without steps
    # (the data test fails on it) until TOOLS names its sections.
    for name in sorted(set(TOOLS) ^ {tool.name for tool in tools}):
        sys.stderr.write("help_pages.py: \"%s\" is %s\n" % (
            name, "in TOOLS but not in the README's table" if name in TOOLS else "a tool without sections"))
    page_of_anchor = {}
    for reference in OVERVIEW_SECTIONS:
        page_of_anchor[tuple(("docs/" + reference).split("#"))] = "index.htm"
    for tool in tools:
        for reference in tool.sections:
            page_of_anchor.setdefault(tuple(("docs/" + reference).split("#")), tool.page)
    by_name = {tool.name: tool for tool in tools}
    members = {}
    for tool in tools:
        convert = Converter(page_of_anchor, tool.page)
        body = ["<p><b>What it does:</b> %s.</p>" % convert.inline(tool.what, "README.md"),
                "<p><b>Where:</b> %s.</p>" % convert.inline(tool.where, "README.md")]
        for reference in tool.sections:
            heading, lines = sources.section(reference)
            body.append("<h2>%s</h2>\n%s" % (convert.inline(heading, "docs/" + reference.split("#")[0]),
                                              convert.blocks(lines, "docs/" + reference.split("#")[0])))
        links = ['<a href="%s">%s</a>' % (relative_link(tool.page, by_name[name].page), html.escape(name))
                 for name in tool.see if name in by_name]
        if links:
            body.append("<p><b>See also:</b> %s.</p>" % ", ".join(links))
        body.append('<p><a href="%s">All tools</a></p>' % relative_link(tool.page, "index.htm"))
        members[tool.page] = html_page(tool.name, "\n".join(body))
    members["index.htm"] = overview(sources, tools, page_of_anchor, title)
    return tools, members


def overview(sources, tools, page_of_anchor, title):
    convert = Converter(page_of_anchor, "index.htm")
    rows = "".join('<tr><td><a href="%s">%s</a></td><td>%s</td><td>%s</td></tr>\n'
                   % (tool.page, convert.inline(tool.markdown_name, "README.md"),
                      convert.inline(tool.what, "README.md"), convert.inline(tool.where, "README.md"))
                   for tool in tools)
    body = ["<p>The tools the plug-ins add to the viewer: what each does, where to find it and its steps.</p>",
            '<h2>The tools</h2>\n<table border="1" cellpadding="3" cellspacing="0">\n'
            "<tr><th>Tool</th><th>What it does</th><th>Where</th></tr>\n%s</table>" % rows]
    for reference in OVERVIEW_SECTIONS:
        heading, lines = sources.section(reference)
        body.append("<h2>%s</h2>\n%s" % (convert.inline(heading, "docs/" + reference.split("#")[0]),
                                          convert.blocks(lines, "docs/" + reference.split("#")[0])))
    return html_page(title, "\n".join(body))
