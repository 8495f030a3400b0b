/*
 * Writes a markup as an annotation on a PDF page. writeOnPage projects the markup's coordinates
 * onto the page through the mapframe, may remove the annotation that showed it before, adds a
 * fresh one and fills it: identifiers and texts first, then geometry, then style and rectangle.
 * Lines and polygons keep their vertices; a point tries a catalogue stamp, then a JPEG stamp, then
 * a "Text" note, moving on when an attempt reports false. The annotation is on the page before it
 * is filled, and its style has to follow the stamp attempts, because one of them changes the
 * style.
 */
#include "pdfgeo/PdflAnnotWriter.h"

#include "geokit/Mapframe.h"
#include "host/Atom.h"
#include "host/Error.h"
#include "host/Stream.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/FormXObjects.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/RoPdf.h"
#include "pdfgeo/ShownMarkups.h"
#include "pdfgeo/StampCatalog.h"
#include "toolkit/NumberText.h"
#include "toolkit/Uuid.h"
#include "toolkit/yanal/Polygon.h"
#include "twx/Twixie.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxRef.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::acrokit {

namespace {

using host::CosDoc;
using host::CosObj;
using host::FixedRect;
using toolkit::String;

constexpr const char* kMarkupIdKey = "TWX";
constexpr const char* kMapframeIdKey = "MF";
// Used twice: as the picture's key in the form's resources and as the operand of "Do" in its
// content. The two must agree or the picture is not found.
constexpr const char* kImageName = "stampImage";
constexpr const char* kDefaultStyleId = "default";
constexpr const char* kStickyNote = "Sticky Note";
constexpr const char* kDefaultTextIcon = "UpLeftArrow";
// The side of a "Text" annotation's square, in page units.
constexpr double kTextIconSize = 20;

CosObj name(CosDoc doc, const char* text) { return host::cosNewName(doc, false, host::atomFromString(text)); }

CosObj fixed(CosDoc doc, double value) { return host::cosNewFixed(doc, false, host::fixedFromDouble(value)); }

CosObj integer(CosDoc doc, std::int64_t value) { return host::cosNewInteger(doc, false, value); }

// left, bottom, right, top as fixed numbers: how annotations store a rectangle.
CosObj rectArray(CosDoc doc, const FixedRect& rect) {
    // The order differs from FixedRect's own left, top, right, bottom: {10, 50, 30, 20} is stored
    // as [10 20 30 50].
    const CosObj array = host::cosNewArray(doc, false, 4);
    for (host::Fixed value : {rect.left, rect.bottom, rect.right, rect.top})
        host::cosArrayAppend(array, host::cosNewFixed(doc, false, value));
    return array;
}

FixedRect rectOf(double left, double top, double right, double bottom) {
    return {host::fixedFromDouble(left), host::fixedFromDouble(top), host::fixedFromDouble(right),
            host::fixedFromDouble(bottom)};
}

// The text a markup's identifier is stored under: the text it was read
// from when it is no identifier text, else its 32 upper-case digits.
String markupIdText(const twx::TwxUuid& id) {
    if (id.isVerbatim())
        return id.toText();
    return toolkit::Uuid(id).text(1);  // the plain copy has no "TWXUUID-" prefix
}

// Null for a null style as well as for another kind, so callers need a single test. The kind check
// is what makes the static_cast valid.
twx::TwxIconStyle* asIconStyle(twx::TwxStyle* style) {
    return style && style->getKind() == twx::TwxIconStyle::kKind ? static_cast<twx::TwxIconStyle*>(style) : nullptr;
}

// The catalogue entry's reference: its path from "GeoStamps" on, "/", its label.
String stampReference(const StampCatalogEntry& entry) {
    // A path "/x/GeoStamps/a.pdf" with the label "Well" gives "GeoStamps/a.pdf/Well", which does
    // not depend on where the folder is installed. A path without "GeoStamps" is used in full.
    const std::string path = entry.path.toStdString();
    const std::size_t at = path.find("GeoStamps");
    return String(at == std::string::npos ? path : path.substr(at)) + "/" + entry.label;
}

const StampCatalogEntry* findCatalogueEntry(const String& reference) {
    // Builds each entry's reference anew and compares; among equal references the first entry
    // wins.
    for (const StampCatalogEntry& entry : getStampCatalog())
        if (stampReference(entry) == reference)
            return &entry;
    return nullptr;
}

bool isStartOfFrame(unsigned char marker) {
    // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning)
    // share the range but are no frames.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM, RST0-RST7 and SOI.
bool isStandaloneMarker(unsigned char marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

// 0x01 0x2C gives 1 * 256 + 44 = 300. The caller has to make sure that both bytes exist.
unsigned bigEndian16(const unsigned char* bytes) { return (unsigned(bytes[0]) << 8) | bytes[1]; }

// The point kind's fallback: a "Text" annotation whose upper-left corner is
// the point.
FixedRect writeTextAnnot(const twx::Twixie& markup, double x, double y, CosDoc doc, CosObj annot) {
    const twx::TwxIconStyle* icon = asIconStyle(PdflAnnotWriter::styleOf(markup));
    // The style's icon counts only when the snippet is exactly the sticky-note text; any other
    // markup gets the default arrow.
    const String iconName = icon && markup.getSnippet() == kStickyNote ? icon->getId() : String(kDefaultTextIcon);
    host::cosDictPut(annot, "Name", pdflkit::newCosName(iconName, doc));
    // Page y grows upwards, hence the minus: a point at (100, 200) gives left 100, top 200, right
    // 120, bottom 180.
    return rectOf(x, y, x + kTextIconSize, y - kTextIconSize);
}

// The colour space of a JPEG's components: grey, RGB (YCbCr decoded) or CMYK.
const char* colourSpaceOf(int components) {
    // Whatever is not 1 or 4 falls to RGB; readJpegSize accepts 1, 3 and 4 components, so that
    // means 3.
    return components == 1 ? "DeviceGray" : components == 4 ? "DeviceCMYK" : "DeviceRGB";
}

// Fills the image stream's dictionary: the JPEG in its own colour space, its
// white shown as transparent (grey and RGB; CMYK white is no fixed value,
// since many encoders store it inverted).
void describeImage(CosDoc doc, CosObj image, int width, int height, int components) {
    const CosObj dict = host::cosStreamDict(image);
    host::cosDictPut(dict, "Type", name(doc, "XObject"));
    host::cosDictPut(dict, "Subtype", name(doc, "Image"));
    host::cosDictPut(dict, "Width", integer(doc, width));
    host::cosDictPut(dict, "Height", integer(doc, height));
    host::cosDictPut(dict, "ColorSpace", name(doc, colourSpaceOf(components)));
    host::cosDictPut(dict, "BitsPerComponent", integer(doc, 8));
    // The bytes were stored as they are: the filter names their encoding.
    const CosObj filter = host::cosNewArray(doc, false, 1);
    host::cosArrayAppend(filter, name(doc, "DCTDecode"));
    host::cosDictPut(dict, "Filter", filter);
    host::cosDictPut(dict, "Interpolate", host::cosNewBoolean(doc, false, false));
    if (components == 4)
        return;
    // A colour-key mask holds one minimum and maximum per component, so RGB gets six times 255.
    // Pixels match when every component is exactly 255; a near white such as 254 stays opaque.
    const CosObj mask = host::cosNewArray(doc, false, 2 * components);
    for (int i = 0; i < 2 * components; ++i)
        host::cosArrayAppend(mask, integer(doc, 255));
    host::cosDictPut(dict, "Mask", mask);
}

void describeForm(CosDoc doc, CosObj form, CosObj image, const FixedRect& rect) {
    const CosObj dict = host::cosStreamDict(form);
    host::cosDictPut(dict, "Type", name(doc, "XObject"));
    host::cosDictPut(dict, "Subtype", name(doc, "Form"));
    host::cosDictPut(dict, "FormType", integer(doc, 1));
    // The content stream draws the picture at its place on the page, so the form's box is the
    // annotation's rectangle in the same coordinates.
    host::cosDictPut(dict, "BBox", rectArray(doc, rect));
    const CosObj procSet = host::cosNewArray(doc, false, 2);
    host::cosArrayAppend(procSet, name(doc, "PDF"));
    host::cosArrayAppend(procSet, name(doc, "ImageC"));
    const CosObj xobjects = host::cosNewDict(doc, false, 1);
    host::cosDictPut(xobjects, kImageName, image);
    const CosObj resources = host::cosNewDict(doc, false, 2);
    host::cosDictPut(resources, "ProcSet", procSet);
    host::cosDictPut(resources, "XObject", xobjects);
    host::cosDictPut(dict, "Resources", resources);
}

// Whether the annotation shows the markup.
bool showsMarkup(CosObj annot, const twx::TwxUuid& id) {
    // An annotation from which no identifier can be read shows no markup.
    const std::optional<twx::TwxUuid> shown = ShownMarkups::markupIdOf(annot);
    return shown && shown->equals(id);
}

} // namespace

// Takes the place of an annotation that already shows the markup on this page, if one is found.
bool PdflAnnotWriter::exportToPage(PdflGeoDoc& document, twx::TwxStore* resourceStore,
                                   const geokit::Mapframe& mapframe, twx::Twixie& markup, ShownMarkups* shown) {
    return writeOnPage(document, resourceStore, mapframe, markup, shown, true);
}

// Leaves an annotation that already shows the markup where it is, so the page may then hold two
// for it.
bool PdflAnnotWriter::exportBesideShown(PdflGeoDoc& document, twx::TwxStore* resourceStore,
                                        const geokit::Mapframe& mapframe, twx::Twixie& markup, ShownMarkups* shown) {
    return writeOnPage(document, resourceStore, mapframe, markup, shown, false);
}

bool PdflAnnotWriter::writeOnPage(PdflGeoDoc& document, twx::TwxStore* resourceStore,
                                  const geokit::Mapframe& mapframe, twx::Twixie& markup, ShownMarkups* shown,
                                  bool replaceShown) {
    const host::PDDoc hostDoc = document.hostDocument();
    if (!hostDoc)
        return false;
    PdPageHolder pageHolder;
    pageHolder.acquire(hostDoc, mapframe.pageNumber());
    const host::PDPage page = pageHolder.page();

    yanal::Polygon worldPoints;
    for (const twx::TwxCoord* coord : markup.getGeometry().coordinates())
        worldPoints.add(yanal::Point(coord->x, coord->y, coord->z));
    String error;
    // Converts from the markup's own coordinate system to page units.
    const yanal::Polygon pagePoints = mapframe.selectPointsInRegion(markup.getCoordSys().toSrsText(), worldPoints,
                                                                    error, kPageSquareRegion);
    // Leaves while the page is still unchanged. The check also guarantees that pagePoints[0]
    // exists for the point kinds below.
    if (pagePoints.isEmpty())
        return false;

    // The order of the tests matters: removal comes last, so it is not tried when the old
    // annotation must stay or when shown rules the identifier out. Without a ShownMarkups the
    // page's annotations are searched each time.
    const bool replaced = replaceShown && (!shown || shown->mayShow(markup.getId())) &&
                          removeAnnotForMarkup(markup.getId(), page);
    const CosDoc doc = host::pdDocCosDoc(hostDoc);
    const CosObj annot = newPageAnnot(page, hostDoc);
    // Keeps the record current: the mayShow test above consults it when the same markup is written
    // again.
    if (shown)
        shown->add(markup.getId());
    // A first choice; imageStampAppearance writes "F" again for a picture stamp.
    host::cosDictPut(annot, "F", integer(doc, replaced ? kFlagsReplaced : kFlagsNew));

    const CosObj info = pdflkit::getInfoDict(doc, annot, true);
    host::cosDictPut(info, kMarkupIdKey, pdflkit::newCosName(markupIdText(markup.getId()), doc));
    host::cosDictPut(info, kMapframeIdKey, pdflkit::newCosName(toolkit::Uuid(mapframe.uuid()).text(1), doc));

    host::cosDictPut(annot, "Subj", pdflkit::newCosString(markup.getSnippet(), doc));
    host::cosDictPut(annot, "Contents", pdflkit::newCosString(markup.getDescription(), doc));
    if (!markup.tags().isEmpty()) {
        // All tags go into one name, separated by commas: "roads" and "north" become
        // "roads,north". Without tags there is no "Category".
        String joined;
        for (const String* tag : markup.tags()) {
            if (!joined.isEmpty())
                joined += ",";
            joined += *tag;
        }
        host::cosDictPut(annot, "Category", pdflkit::newCosName(joined, doc));
    }

    const char* subtype = nullptr;
    FixedRect rect;
    const int kind = markup.getGeometry().kind();
    if (kind == twx::TwxGeometry::kPolyLine || kind == twx::TwxGeometry::kPolygon) {
        subtype = kind == twx::TwxGeometry::kPolyLine ? "PolyLine" : "Polygon";
        // A flat list x0 y0 x1 y1 ..., hence two numbers for each point.
        const CosObj vertices = host::cosNewArray(doc, false, 2 * pagePoints.count());
        for (const yanal::Point& point : pagePoints.points()) {
            host::cosArrayAppend(vertices, pdflkit::newCosReal(doc, point.x));
            host::cosArrayAppend(vertices, pdflkit::newCosReal(doc, point.y));
        }
        host::cosDictPut(annot, "Vertices", vertices);
        rect = rectOf(pagePoints.left(), pagePoints.top(), pagePoints.right(), pagePoints.bottom());
    } else {
        // Every other kind is placed by its first point alone.
        const double x = pagePoints[0].x;
        const double y = pagePoints[0].y;
        // The short circuit sets the preference: the picture is tried only when no catalogue stamp
        // was made. Whichever succeeds has filled rect; when both fail, the "Text" fallback
        // supplies it.
        if (catalogueStampAppearance(markup, x, y, hostDoc, annot, rect) ||
            imageStampAppearance(markup, x, y, resourceStore, doc, annot, rect)) {
            subtype = "Stamp";
        } else {
            subtype = "Text";
            rect = writeTextAnnot(markup, x, y, doc, annot);
        }
    }

    host::cosDictPut(annot, "Subtype", name(doc, subtype));
    // Must come after the stamp attempts: imageStampAppearance resets the icon style's colour, and
    // "C" is written from that same style object.
    writeAnnotStyle(styleOf(markup), doc, annot);
    // Replaces the empty rectangle from newPageAnnot. The host is notified afterwards, when the
    // annotation has its final entries.
    host::cosDictPut(annot, "Rect", rectArray(doc, rect));
    host::pdAnnotNotifyDidChange(host::pdAnnotFromCosObj(annot), host::atomFromString("Rect"));
    return true;
}

bool PdflAnnotWriter::removeAnnotForMarkup(const twx::TwxUuid& id, host::PDPage page) {
    const int count = host::pdPageAnnotCount(page);
    for (int index = 0; index < count; ++index) {
        const host::PDAnnot annot = host::pdPageAnnot(page, index);
        if (!host::pdAnnotIsValid(annot) || !showsMarkup(host::pdAnnotCosObj(annot), id))
            continue;
        // Removing shifts the later indexes and makes count stale, which is harmless because the
        // search ends here. A second annotation of the same markup would stay.
        host::pdPageRemoveAnnot(page, index);
        return true;
    }
    return false;
}

CosObj PdflAnnotWriter::newPageAnnot(host::PDPage page, host::PDDoc doc) {
    const CosDoc cosDoc = host::pdDocCosDoc(doc);
    const CosObj annot = host::cosNewDict(cosDoc, true, 8);
    host::cosDictPut(annot, "Type", name(cosDoc, "Annot"));
    // A placeholder, so that the annotation has a rectangle when it is added to the page;
    // writeOnPage puts the real one later.
    host::cosDictPut(annot, "Rect", rectArray(cosDoc, FixedRect()));
    // The host makes a missing "Annots" as a direct array.
    host::pdPageAddAnnot(page, host::AnnotsEnd, host::pdAnnotFromCosObj(annot));
    return annot;
}

void PdflAnnotWriter::writeAnnotStyle(const twx::TwxStyle* style, CosDoc doc, CosObj annot) {
    // A markup without a style gets no colour, border or fill entries.
    if (!style)
        return;
    if (const twx::TwxLineStyle* line = style->asLineStyle()) {
        const CosObj border = host::cosNewDict(doc, false, 1);
        host::cosDictPut(border, "W", integer(doc, line->width));
        host::cosDictPut(annot, "BS", border);
    }
    // Fill entries are written for polygon styles that have filling switched on; an outline alone
    // gets neither "IC" nor "CA".
    if (style->getKind() == twx::TwxPolygonStyle::kKind) {
        const auto* polygon = static_cast<const twx::TwxPolygonStyle*>(style);
        if (polygon->fill) {
            const CosObj interior = host::cosNewArray(doc, false, 3);
            // Bytes become fractions from 0 to 1, as PDF colours need: 51 gives 0.2 and 255 gives
            // 1.
            for (uint8_t part : {polygon->fillColor.red, polygon->fillColor.green, polygon->fillColor.blue})
                host::cosArrayAppend(interior, fixed(doc, part / 255.0));
            host::cosDictPut(annot, "IC", interior);
            // The opacity comes from the fill colour's alpha: 128 gives about 0.502.
            host::cosDictPut(annot, "CA", fixed(doc, polygon->fillColor.alpha / 255.0));
        }
    }
    const CosObj colour = host::cosNewArray(doc, false, 3);
    for (uint8_t part : {style->color.red, style->color.green, style->color.blue})
        host::cosArrayAppend(colour, fixed(doc, part / 255.0));
    host::cosDictPut(annot, "C", colour);
}

twx::TwxStyle* PdflAnnotWriter::styleOf(const twx::Twixie& markup) {
    const twx::TwxStore* store = markup.store();
    // Null without a store or a style reference; callers treat that as a markup without a style.
    if (!store || markup.styleRef().isEmpty())
        return nullptr;
    const twx::TwxRef ref(markup.styleRef());
    // The reserved identifier stands for the store's default style and is not looked up among the
    // named ones.
    if (ref.id() == kDefaultStyleId)
        return store->defaultStyle();
    return store->styles().find(ref.id());
}

bool PdflAnnotWriter::catalogueStampAppearance(const twx::Twixie& markup, double x, double y,
                                               host::PDDoc targetDoc, CosObj annot, FixedRect& rect) {
    const twx::TwxIconStyle* icon = asIconStyle(styleOf(markup));
    if (!icon)
        return false;
    try {
        const StampCatalogEntry* entry = findCatalogueEntry(icon->getHref());
        // An icon that is not from the catalogue is no error: false sends writeOnPage on to the
        // picture stamp.
        if (!entry)
            return false;
        pdflkit::RoPdf stampFile(entry->path);
        if (!stampFile.document())
            return false;
        PdPageHolder stampPage;  // released before the file closes
        stampPage.acquire(stampFile.document(), entry->page);
        const FixedRect box = host::pdPageMediaBox(stampPage.page());
        // The stamp keeps the size of its page, unscaled, with its upper-left corner on the point:
        // a page of 100 by 50 at (200, 300) covers left 200, top 300, right 300, bottom 250.
        const double width = host::fixedToDouble(box.right) - host::fixedToDouble(box.left);
        const double height = host::fixedToDouble(box.top) - host::fixedToDouble(box.bottom);
        const FixedRect placed = rectOf(x, y, x + width, y - height);
        pdflkit::setAppearanceFromPage(placed, stampPage.page(), targetDoc, 0, annot);
        // The stamp's name, as the stamp tool writes it: with the subject
        // (the label) and the category (the title, among the tags) it finds
        // the stamp again when the markup is read back.
        host::cosDictPut(annot, "Name", pdflkit::newCosName(entry->name, host::pdDocCosDoc(targetDoc)));
        // Assigned last, so a failed attempt leaves the caller's rectangle alone.
        rect = placed;
        return true;
    } catch (...) {
        // Host errors and whatever else the drawing raised: the markup is
        // written as a "Text" annotation instead.
        return false;
    }
}

bool PdflAnnotWriter::imageStampAppearance(twx::Twixie& markup, double x, double y, twx::TwxStore* resourceStore,
                                           CosDoc doc, CosObj annot, FixedRect& rect) {
    // Not const because the icon's colour is set further down. styleOf returns the store's own
    // style object, so writeAnnotStyle sees the change.
    twx::TwxIconStyle* icon = asIconStyle(styleOf(markup));
    if (!icon || !resourceStore)
        return false;
    try {
        const twx::TwxRef ref(icon->getHref());
        if (!resourceStore->hasResource(ref))
            return false;
        const twx::TwxResource* resource = resourceStore->getResource(ref);
        const unsigned char* bytes = resource->data();
        const std::size_t size = resource->size();
        int width = 0;
        int height = 0;
        int components = 0;
        // Only JPEG data is embedded. A resource in another format, or one whose header cannot be
        // read, ends here and the markup becomes a "Text" annotation.
        if (!bytes || !readJpegSize(bytes, size, width, height, &components))
            return false;

        const double scale = icon->scale;
        // The point is the upper-left corner and scale is page units per pixel: 200 by 100 pixels
        // at scale 0.5 and (10, 300) give left 10, top 300, right 110, bottom 250.
        const double bottom = y - height * scale;
        const FixedRect placed = rectOf(x, y, x + width * scale, bottom);
        const std::string content = imageStampContent(scale, x, bottom, width, height).toStdString();
        const CosObj form = newCosStreamFromBytes(doc, content.data(), content.size());
        const CosObj image = newCosStreamFromBytes(doc, bytes, size);
        // newCosStreamFromBytes reports a host error as a null object. Both streams are checked
        // before the annotation is touched.
        if (host::cosIsNull(form) || host::cosIsNull(image))
            return false;
        describeImage(doc, image, width, height, components);
        describeForm(doc, form, image, placed);

        // Overrides the flags writeOnPage chose, also when no earlier annotation was replaced.
        host::cosDictPut(annot, "F", integer(doc, kFlagsReplaced));
        const CosObj appearance = host::cosNewDict(doc, false, 1);
        host::cosDictPut(appearance, "N", form);
        host::cosDictPut(annot, "AP", appearance);
        // The picture carries its own colours; the annotation's colour is black.
        icon->color = twx::TwxStyle::defaultColor;
        rect = placed;
        return true;
    } catch (...) {
        return false;
    }
}

bool PdflAnnotWriter::readJpegSize(const unsigned char* data, std::size_t size, int& width, int& height,
                                   int* components) {
    // Cleared first, so input refused before a frame is reached leaves zeros. The values mean
    // something only when the result is true.
    width = 0;
    height = 0;
    if (components)
        *components = 0;
    // The start-of-image marker FF D8, followed by the first byte of the next marker. The size
    // test comes before the bytes are read.
    if (!data || size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return false;
    std::size_t pos = 2;  // the marker after the start of image
    // Each round starts on the FF that introduces a marker and either returns or moves to the next
    // one. A segment reaching past the end stops the loop, and the result is false.
    while (pos < size) {
        if (data[pos] != 0xFF)
            return false;
        while (pos < size && data[pos] == 0xFF)  // fill bytes
            ++pos;
        if (pos >= size)
            return false;
        const unsigned char marker = data[pos];
        if (isStartOfFrame(marker)) {
            // Length, precision, height, width, components: 8 bytes.
            if (size - pos <= 8)
                return false;
            // Counted from the marker byte: length at 1 and 2, precision at 3, height at 4 and 5,
            // width at 6 and 7, component count at 8.
            height = int(bigEndian16(data + pos + 4));
            width = int(bigEndian16(data + pos + 6));
            const int count = data[pos + 8];
            if (components)
                *components = count;
            // A frame may state height 0 and leave the real one to a later segment; such a file is
            // refused, as is any other component count.
            return width > 0 && height > 0 && (count == 1 || count == 3 || count == 4);
        }
        if (marker == 0xD9 || marker == 0xDA)  // end of image, or scan data before any frame
            return false;
        if (isStandaloneMarker(marker)) {
            // No length follows these markers, so one byte leads to the next FF.
            ++pos;
            continue;
        }
        if (size - pos <= 2)
            return false;
        const unsigned length = bigEndian16(data + pos + 1);
        // A smaller length would not even cover its own two bytes, and the step below would land
        // inside them.
        if (length < 2)
            return false;
        // From the marker byte over the whole segment: a marker at 3 with length 16 leads to 3 +
        // 17 = 20, where the next FF is expected.
        pos += 1 + length;  // the length counts its own two bytes
    }
    return false;
}

String PdflAnnotWriter::imageStampContent(double scale, double left, double bottom, int width, int height) {
    char text[2048];  // room for five "%f" of the largest doubles
    // The later "cm" acts first on the image's unit square, stretching it to width by height; the
    // earlier one scales and moves the result. With scale 0.5, left 10, bottom 250 and 200 by 100
    // pixels, the corner (1, 1) goes to (200, 100) and then to (110, 300). "q" and "Q" confine
    // both matrices to the picture.
    toolkit::sprintfC(text, "q\n%f 0 0 %f %f %f cm\n%d 0 0 %d 0 0 cm\n/%s Do\nQ\n", scale, scale, left, bottom,
                      width, height, kImageName);
    return String(text);
}

CosObj PdflAnnotWriter::newCosStreamFromBytes(CosDoc doc, const void* bytes, std::size_t length) {
    // Declared outside the try block so that the handler can close it as well.
    host::ReadStream source;
    try {
        source = host::streamOpenMemory(bytes, length);
        // The bytes go in without a filter being named; for a picture, describeImage adds the JPEG
        // filter to the dictionary afterwards.
        const CosObj stream = host::cosNewStream(doc, source, static_cast<std::int64_t>(length),
                                                 host::StreamData::Decoded, CosObj());
        // Closed only after cosNewStream has returned, since that call takes the stream as its
        // source.
        host::streamClose(source);
        return stream;
    } catch (const host::Error&) {
        host::streamClose(source);
        // Callers recognise the failure by the null object; exceptions other than host errors pass
        // through.
        return CosObj();
    }
}

} // namespace vantorel::acrokit
