"""The pictures of the plug-ins' toolbar buttons, menu items and inbox
indicator, and the BMP files that carry them.

Each picture is drawn from a few shapes (polygons, strokes, discs, rings) on
a grid of 20 by 20 units, the size the viewer shows, and rasterised at any
size in pixels: the shapes scale, so a picture stays the same drawing at 16
or 24 pixels. Shapes have dark outlines on a transparent ground; a
rasteriser samples each pixel 4 x 4 times, so that slanted and round edges
are smoothed, and lines on the grid's half units fall on whole pixels at 20.

Everything is plain arithmetic on floats and fixed tables: the same size
gives the same bytes on every run.
"""
import math
import struct

GRID = 20.0
SAMPLES = 4  # samples a side of each pixel

# Colours: a dark outline, and fills light enough that the outline reads
# against them and against the viewer's light toolbars and menus.
OUTLINE = (46, 52, 54)
WHITE = (255, 255, 255)
PAPER = (250, 250, 245)
YELLOW = (252, 233, 79)
DARK_YELLOW = (196, 160, 0)
RED = (204, 0, 0)
GREEN = (115, 210, 22)
DARK_GREEN = (78, 154, 6)
LIGHT_BLUE = (189, 215, 238)
BLUE = (52, 101, 164)
DARK_BLUE = (32, 74, 135)
GREY = (211, 215, 207)
BROWN = (233, 185, 110)
DARK_BROWN = (193, 125, 17)
DEEP_BROWN = (143, 89, 2)
# What a transparent pixel carries as colour, for readers that ignore the
# alpha channel: the light grey of the viewer's toolbars.
GROUND = (246, 245, 244)


class Canvas:
    """A square of size x size pixels, RGBA with straight alpha in 0..1,
    onto which shapes in grid units are painted, each over what is there."""

    def __init__(self, size):
        self.size = size
        self.scale = size / GRID
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]

    def _paint(self, bounds, inside, colour):
        """Paints colour with the coverage of inside(x, y) (grid units) over
        the pixels that bounds (x0, y0, x1, y1 in grid units) touches."""
        x0, y0, x1, y1 = (v * self.scale for v in bounds)
        step = 1.0 / SAMPLES
        for py in range(max(0, int(math.floor(y0))), min(self.size, int(math.ceil(y1)))):
            for px in range(max(0, int(math.floor(x0))), min(self.size, int(math.ceil(x1)))):
                hits = 0
                for sy in range(SAMPLES):
                    gy = (py + (sy + 0.5) * step) / self.scale
                    for sx in range(SAMPLES):
                        if inside((px + (sx + 0.5) * step) / self.scale, gy):
                            hits += 1
                if hits:
                    self._over(px, py, colour, hits / (SAMPLES * SAMPLES))

    def _over(self, px, py, colour, alpha):
        r, g, b, a = self.pixels[py][px]
        out = alpha + a * (1.0 - alpha)
        mix = [(c * alpha + d * a * (1.0 - alpha)) / out for c, d in zip(colour, (r, g, b))]
        self.pixels[py][px] = (mix[0], mix[1], mix[2], out)

    def polygon(self, points, fill=None, outline=OUTLINE, width=1.0):
        """A closed polygon, filled (even-odd) and outlined."""
        if fill is not None:
            xs, ys = [p[0] for p in points], [p[1] for p in points]
            self._paint((min(xs), min(ys), max(xs), max(ys)), lambda x, y: _inside_polygon(points, x, y), fill)
        if outline is not None:
            self.stroke(list(points) + [points[0]], outline, width)

    def rect(self, x0, y0, x1, y1, fill=None, outline=OUTLINE, width=1.0):
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], fill, outline, width)

    def stroke(self, points, colour=OUTLINE, width=1.0):
        """An open line through the points, `width` units wide, with square
        ends and joins (so that lines on the grid stay crisp)."""
        half = width / 2.0
        segments = list(zip(points, points[1:]))
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        bounds = (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half)
        self._paint(bounds, lambda x, y: any(_near_segment(a, b, x, y, half) for a, b in segments), colour)

    def disc(self, cx, cy, radius, fill, outline=OUTLINE, width=1.0):
        bounds = (cx - radius - width, cy - radius - width, cx + radius + width, cy + radius + width)
        if fill is not None:
            self._paint(bounds, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius, fill)
        if outline is not None:
            self.ring(cx, cy, radius, outline, width)

    def ring(self, cx, cy, radius, colour=OUTLINE, width=1.0):
        half = width / 2.0
        bounds = (cx - radius - half, cy - radius - half, cx + radius + half, cy + radius + half)
        self._paint(bounds, lambda x, y: abs(math.hypot(x - cx, y - cy) - radius) <= half, colour)

    def handle(self, x, y, side=3.0):
        """A small white square centred on a vertex of a drawn shape."""
        half = side / 2.0
        self.rect(x - half, y - half, x + half, y + half, WHITE)

    def rgba(self):
        """Rows top down of (r, g, b, a) bytes; transparent pixels carry GROUND."""
        rows = []
        for row in self.pixels:
            out = []
            for r, g, b, a in row:
                if a <= 0.0:
                    out.append(GROUND + (0,))
                else:
                    out.append(tuple(int(round(c)) for c in (r, g, b)) + (int(round(a * 255)),))
            rows.append(out)
        return rows


def _inside_polygon(points, x, y):
    inside = False
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            inside = not inside
    return inside


def _near_segment(a, b, x, y, half):
    """Whether (x, y) lies in the rectangle `half` either side of segment
    a-b, extended by `half` past both ends."""
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    length = math.hypot(dx, dy)
    if length == 0.0:
        return abs(x - ax) <= half and abs(y - ay) <= half
    ux, uy = dx / length, dy / length
    along = (x - ax) * ux + (y - ay) * uy
    across = -(x - ax) * uy + (y - ay) * ux
    return -half <= along <= length + half and abs(across) <= half


# ---- The pictures ------------------------------------------------------------

def geo_tool(c):
    """A crosshair: the point whose coordinates the GeoTool locks."""
    c.disc(10, 10, 5.5, WHITE, OUTLINE, 1.5)
    for a, b in (((10, 1), (10, 5)), ((10, 15), (10, 19)), ((1, 10), (5, 10)), ((15, 10), (19, 10))):
        c.stroke([a, b], OUTLINE, 2.0)
    c.disc(10, 10, 1.8, RED, None)


def geo_locator(c):
    """A magnifier: finding a place."""
    c.stroke([(12.5, 12.5), (17.5, 17.5)], OUTLINE, 3.4)
    c.disc(8, 8, 5.5, LIGHT_BLUE, OUTLINE, 1.6)
    c.stroke([(5.5, 7), (7, 5.5)], WHITE, 1.2)


def identify(c):
    """An arrow pointer beside an "i": what is under a click."""
    c.polygon([(2.5, 1.5), (2.5, 15), (5.6, 12.2), (7.8, 17.2), (10, 16.2), (7.9, 11.4), (12, 11.4)], WHITE)
    c.disc(15.5, 3.5, 1.7, BLUE, None)
    c.stroke([(15.5, 7.5), (15.5, 17.5)], BLUE, 2.6)
    c.stroke([(14, 17.5), (17.5, 17.5)], BLUE, 1.4)


def _ticks(c, x0, x1, top, short, long):
    for i, x in enumerate(range(int(x0) + 3, int(x1), 3)):
        c.stroke([(x + 0.5, top), (x + 0.5, top + (long if i % 2 else short))], OUTLINE, 1.0)


def measure_length(c):
    """A ruler."""
    c.rect(1.5, 6.5, 18.5, 13.5, YELLOW)
    _ticks(c, 1.5, 18.5, 6.5, 2.5, 4.5)


def measure_area(c):
    """An area over a ruler."""
    c.polygon([(2.5, 2.5), (15.5, 1.5), (17.5, 10.5), (6.5, 12.5)], GREEN)
    c.rect(1.5, 14.5, 18.5, 18.5, YELLOW)
    _ticks(c, 1.5, 18.5, 14.5, 1.5, 2.5)


def gps(c):
    """A satellite: following a GPS receiver."""
    c.stroke([(10, 5.5), (10, 2.5)], OUTLINE, 1.0)
    c.disc(10, 2.2, 1.4, RED, None)
    for x0, x1 in ((1.5, 6.5), (13.5, 18.5)):
        c.rect(x0, 7.5, x1, 12.5, LIGHT_BLUE)
        c.stroke([((x0 + x1) / 2, 7.5), ((x0 + x1) / 2, 12.5)], OUTLINE, 1.0)
    c.rect(7.5, 5.5, 12.5, 14.5, GREY)


def start_track(c):
    """A dotted track ending at the current position."""
    for x, y in ((2.5, 17.5), (5, 14.5), (8.5, 14), (11, 11)):
        c.disc(x, y, 1.2, BLUE, None)
    c.disc(14.5, 6, 3.8, RED, OUTLINE, 1.0)
    c.disc(14.5, 6, 1.3, WHITE, None)


def flag(c):
    """A flag on its pole: the track's flag."""
    c.stroke([(5, 2), (5, 18)], OUTLINE, 1.6)
    c.stroke([(2.5, 18.5), (8, 18.5)], OUTLINE, 1.0)
    c.polygon([(5.8, 2.5), (17.5, 6.5), (5.8, 10.5)], RED)


def preferences(c):
    """A gear."""
    points = []
    for tooth in range(8):
        centre = math.radians(tooth * 45.0)
        for radius, offset in ((6.4, -17.0), (8.8, -9.0), (8.8, 9.0), (6.4, 17.0)):
            angle = centre + math.radians(offset)
            points.append((10 + radius * math.cos(angle), 10 + radius * math.sin(angle)))
    c.polygon(points, GREY)
    c.disc(10, 10, 2.6, WHITE, OUTLINE, 1.0)


def help_mark(c):
    """A question mark in a blue disc."""
    c.disc(10, 10, 8.6, BLUE, DARK_BLUE, 1.0)
    c.stroke([(7, 7.3), (7.6, 5.4), (9, 4.6), (11, 4.6), (12.5, 5.5), (13, 7.2), (12.3, 8.7), (10.3, 10.2),
              (10, 11.2), (10, 12.3)], WHITE, 2.2)
    c.disc(10, 15.3, 1.4, WHITE, None)


def _envelope(c, fill):
    c.rect(1.5, 4.5, 18.5, 15.5, fill)
    c.stroke([(1.5, 4.5), (10, 11), (18.5, 4.5)], OUTLINE, 1.0)


def inbox_empty(c):
    """An envelope: the inbox of received packages."""
    _envelope(c, WHITE)


def inbox_waiting(c):
    """The envelope with a red mark: packages wait in the inbox."""
    _envelope(c, YELLOW)
    c.disc(15.5, 4.5, 3.8, RED, WHITE, 1.2)


def note(c):
    """A note with a turned corner and lines of text."""
    c.polygon([(3.5, 2.5), (16.5, 2.5), (16.5, 12.5), (12.5, 16.5), (3.5, 16.5)], YELLOW)
    c.polygon([(16.5, 12.5), (12.5, 12.5), (12.5, 16.5)], DARK_YELLOW)
    for y, x1 in ((6.5, 14), (9.5, 14), (12.5, 10.5)):
        c.stroke([(6, y), (x1, y)], OUTLINE, 1.0)


def _shape_handles(c, points):
    for x, y in points:
        c.handle(x, y)


def rectangle(c):
    """A rectangle markup with its corners' handles."""
    corners = [(3, 5), (17, 5), (17, 15), (3, 15)]
    c.polygon(corners, LIGHT_BLUE, DARK_BLUE, 2.0)
    _shape_handles(c, corners)


def line(c):
    """A straight line markup with its ends' handles."""
    ends = [(3.5, 16.5), (16.5, 3.5)]
    c.stroke(ends, DARK_BLUE, 2.0)
    _shape_handles(c, ends)


def polyline(c):
    """An open polyline markup with its vertices' handles."""
    vertices = [(3, 16), (7, 5), (12, 13), (17, 4)]
    c.stroke(vertices, DARK_BLUE, 2.0)
    _shape_handles(c, vertices)


def polygon(c):
    """A closed, filled polygon markup with its vertices' handles."""
    vertices = [(3, 14), (5, 4), (13, 2.5), (17.5, 9), (12, 17)]
    c.polygon(vertices, LIGHT_BLUE, DARK_BLUE, 2.0)
    _shape_handles(c, vertices)


def stamp(c):
    """A rubber stamp over its print."""
    c.disc(10, 4, 2.6, RED, OUTLINE, 1.0)
    c.rect(8.5, 6.5, 11.5, 10.5, DARK_BROWN)
    c.rect(3.5, 10.5, 16.5, 14.5, BROWN)
    c.stroke([(3.5, 17.5), (16.5, 17.5)], RED, 1.6)


def _arrow(c, points, fill):
    c.polygon(points, fill)


def collaboration(c):
    """Two arrows the opposite ways: markups going out and coming in."""
    _arrow(c, [(1.5, 5.5), (11.5, 5.5), (11.5, 2), (18.5, 7), (11.5, 12), (11.5, 8.5), (1.5, 8.5)], GREEN)
    _arrow(c, [(18.5, 11.5), (8.5, 11.5), (8.5, 8), (1.5, 13), (8.5, 18), (8.5, 14.5), (18.5, 14.5)], LIGHT_BLUE)


def export(c):
    """An arrow leaving a page."""
    c.rect(2.5, 2.5, 11.5, 17.5, PAPER)
    _arrow(c, [(6.5, 8.5), (12.5, 8.5), (12.5, 5), (18.5, 10), (12.5, 15), (12.5, 11.5), (6.5, 11.5)], GREEN)


def import_(c):
    """An arrow entering a page."""
    c.rect(8.5, 2.5, 17.5, 17.5, PAPER)
    _arrow(c, [(1.5, 8.5), (7.5, 8.5), (7.5, 5), (13.5, 10), (7.5, 15), (7.5, 11.5), (1.5, 11.5)], LIGHT_BLUE)


def delete(c):
    """A red cross."""
    for colour, width in ((OUTLINE, 4.4), (RED, 2.4)):
        c.stroke([(4.5, 4.5), (15.5, 15.5)], colour, width)
        c.stroke([(15.5, 4.5), (4.5, 15.5)], colour, width)


def _monitor(c, x, y):
    c.rect(x, y, x + 8, y + 6, LIGHT_BLUE)
    c.stroke([(x + 4, y + 6), (x + 4, y + 8)], OUTLINE, 1.0)
    c.stroke([(x + 2, y + 8.5), (x + 6, y + 8.5)], OUTLINE, 1.0)


def peer_to_peer(c):
    """Two computers linked."""
    _monitor(c, 1.5, 1.5)
    _monitor(c, 10.5, 9.5)
    c.stroke([(10, 4.5), (14.5, 4.5), (14.5, 9)], DARK_GREEN, 1.4)
    c.stroke([(5.5, 11), (5.5, 12.5), (10, 12.5)], DARK_GREEN, 1.4)


def parcel(c):
    """A parcel: the packages the collaboration manager sends and receives."""
    c.polygon([(2.5, 6), (9, 2.5), (17.5, 5), (11, 8.5)], BROWN)
    c.polygon([(2.5, 6), (11, 8.5), (11, 18), (2.5, 15)], DARK_BROWN)
    c.polygon([(11, 8.5), (17.5, 5), (17.5, 14.5), (11, 18)], DEEP_BROWN)
    c.stroke([(5.5, 4.4), (14, 6.9)], WHITE, 1.2)


# The pictures of the geo plug-in's bitmap resources ("<id>.bmp" of
# resource.zip), by the buttons and items that show them: icon kind 1 (the
# GeoTool) has no row of its own and takes the default resource 2053.
GEO_PICTURES = {
    2053: geo_tool,        # GeoTool
    2056: geo_locator,     # GeoLocator (kind 3)
    2057: identify,        # Identify (kind 28)
    2052: measure_length,  # GeoMeasure, Measure Length
    2059: measure_area,    # Measure Area (kind 17)
    2054: gps,             # GeoTrack (kind 5), Show Flag (kind 20)
    2060: start_track,     # Start GPS Track (kind 18)
    2058: flag,            # Hide Flag
    2051: preferences,     # Preferences (kind 22)
    2048: help_mark,       # Help (kind 10)
}

# The inbox indicator's two pictures, named members of resource.zip.
INBOX_PICTURES = {
    "geoinfo_on.bmp": inbox_empty,
    "geoinfo_on_bold.bmp": inbox_waiting,
}

# The markup plug-in's bitmap resources ("<id>.bmp" of its icons folder).
MARKUP_PICTURES = {
    102: note,           # Add GeoNote
    103: stamp,          # Add GeoStamp
    104: polyline,       # Add Vexil
    105: polygon,        # Add Meskel
    107: rectangle,      # Add Quadrel
    108: line,           # Add Tarvin
    111: collaboration,  # Collaboration, Pinlores View Filter
    112: export,         # Export Pinlores
    113: import_,        # Import as Pinlores
    114: delete,         # Delete Pinlores
    116: peer_to_peer,   # Peer-to-Peer Collaboration
    119: parcel,         # Vantorel Collaboration Manager
}

# The About box's strip: the toolbar's pictures side by side.
STRIP_PICTURES = [geo_tool, geo_locator, identify, measure_length, gps, preferences, help_mark, inbox_empty]


def render(draw, size=int(GRID)):
    """Rows top down of (r, g, b, a): the picture drawn at size x size."""
    canvas = Canvas(size)
    draw(canvas)
    return canvas.rgba()


# ---- BMP files -----------------------------------------------------------------

def bmp(width, height, pixel):
    """A 24-bit bottom-up BMP whose pixel(x, y) gives (r, g, b)."""
    row_bytes = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        rows.append(bytes(row))
    image = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(image), 0, 0, 14 + len(info))
    return header + info + image


def bmp_rgba(rows, alpha_in_masks=True):
    """A 32-bit bottom-up BMP of rows top down of (r, g, b, a).

    The two readers of these files take alpha from different layouts: GTK's
    pixbuf loader (toolbars and menus) from a version 4 header whose bit
    fields name an alpha mask, wx (the inbox indicator) from a plain 32-bit
    header. alpha_in_masks picks the first. Either reader, given the other
    layout, ignores the alpha and shows the pixels' colours, which are the
    picture over a light ground."""
    height, width = len(rows), len(rows[0])
    image = b"".join(bytes(v for r, g, b, a in row for v in (b, g, r, a)) for row in reversed(rows))
    if alpha_in_masks:
        info = struct.pack("<IiiHHIIiiII", 108, width, height, 1, 32, 3, len(image), 2835, 2835, 0, 0)
        info += struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
        info += b"sRGB" + b"\0" * 48  # colour space, its end points and gammas
    else:
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(image), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(image), 0, 0, 14 + len(info))
    return header + info + image


def placeholder(seed):
    """A framed square whose fill and diagonals depend on the seed: the
    picture of a resource no button or item shows, different from every
    other."""
    fill = ((seed * 53) % 256, (seed * 97) % 256, (seed * 151) % 256)
    last = int(GRID) - 1

    def pixel(x, y):
        if x in (0, last) or y in (0, last):
            return (64, 64, 64)
        if x == y or x == last - y:
            return (255, 255, 255)
        return fill

    return bmp(int(GRID), int(GRID), pixel)


def picture_bmp(draw):
    """The BMP that GTK's toolbars and menus show: the picture at 20 x 20."""
    return bmp_rgba(render(draw))


def strip_bmp():
    """The About box's strip, 24-bit: the toolbar's pictures over the ground."""
    pictures = [render(draw) for draw in STRIP_PICTURES]
    size = int(GRID)

    def pixel(x, y):
        r, g, b, a = pictures[x // size][y][x % size]
        return tuple(int(round((c * a + d * (255 - a)) / 255.0)) for c, d in zip((r, g, b), GROUND))

    return bmp(size * len(pictures), size, pixel)
