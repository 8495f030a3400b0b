#include "twx/GpxTwxConverter.h"

#include "toolkit/NumberText.h"
#include "toolkit/Translate.h"
#include "toolkit/Uuid.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/TiXmlUtil.h"
#include "toolkit/xml/LibXml2Setup.h"
#include "toolkit/xml/XmlDepth.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxBuiltinSchemas.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxImportReport.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorel::twx {

using toolkit::String;
using toolkit::translate;

const String kGpxFormatName("GPX");

namespace {

const char* const kGpxLoggerName = "Twx.Converter.Gpx";
const char* const kGeographicSystem = "EPSG:4326";

enum ElementKind { kOther = 0, kTrack = 1, kWaypoint = 2, kRoute = 3 };

ElementKind classifyElement(const char* name) {
    if (std::strcmp(name, "trk") == 0)
        return kTrack;
    if (std::strcmp(name, "wpt") == 0)
        return kWaypoint;
    if (std::strcmp(name, "rte") == 0)
        return kRoute;
    return kOther;
}

// The number at the start of text as strtod reads it in the "C" locale (so
// "47.5" is 47.5 whatever locale the user runs); 0 for none, for no number
// and for a non-finite one ("nan", "inf", "1e999"), which would poison every
// extent and re-projection the markup takes part in. A text that is one
// plain decimal number, as nearly every GPX number is, goes through
// from_chars, which rounds exactly as strtod does at a fraction of its
// cost; anything else (white space, '+', hexadecimal, trailing text) is
// left to strtod.
// readNumber answers whether there was such a number.
bool readNumber(const char* text, double& value) {
    value = 0;
    if (!text)
        return false;
    const char* const textEnd = text + std::strlen(text);
    const std::from_chars_result plain = std::from_chars(text, textEnd, value);
    if (plain.ec == std::errc() && plain.ptr == textEnd && std::isfinite(value))
        return true;
    char* end = nullptr;
    value = toolkit::strtodSafe(text, end);
    if (end != text && std::isfinite(value))
        return true;
    value = 0;
    return false;
}

double numberOf(const char* text) {
    double value = 0;
    readNumber(text, value);
    return value;
}

const char* childText(const TiXmlElement& element, const char* name) {
    const TiXmlElement* child = element.FirstChildElement(name);
    return child ? child->GetText() : nullptr;
}

String textOf(const TiXmlElement& element) {
    const char* text = element.GetText();
    return String(text ? text : "");
}

// The `lat` and `lon` attributes of an element, found in one pass.
struct LatLon {
    const char* lat = nullptr;
    const char* lon = nullptr;
};

LatLon latLonOf(const TiXmlElement& element) {
    LatLon found;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* name = attribute->Name();
        if (std::strcmp(name, "lat") == 0)
            found.lat = attribute->Value();
        else if (std::strcmp(name, "lon") == 0)
            found.lon = attribute->Value();
    }
    return found;
}

// x = lon, y = lat, z = the number of ele (0 without one) into coord;
// false, leaving coord as it was, when lat or lon is missing or is no
// finite number: such a point names no place, and any place put for it
// (0 for the missing number) would be wrong.
bool readPlace(const char* lat, const char* lon, const char* ele, TwxCoord& coord) {
    double x = 0;
    double y = 0;
    if (!readNumber(lon, x) || !readNumber(lat, y))
        return false;
    coord = TwxCoord(x, y, numberOf(ele));
    return true;
}

bool readPlace(const TiXmlElement& element, const LatLon& at, TwxCoord& coord) {
    return readPlace(at.lat, at.lon, childText(element, "ele"), coord);
}

// Where the author template keeps its schema; built once.
const String& authorSchemaPath() {
    static const String path = String("/*/Document/Schema[@id='") + schema_ids::kAuthor + "']";
    return path;
}

void installGpxSchema(TwxStore& store) {
    if (store.hasSchema(schema_ids::kGpx))
        return;
    TiXmlDocument document;
    const String& text = gpxSchemaTemplate();
    if (!toolkit::TiXmlLoad::fromBytes(document, std::string_view(text.c_str(), text.length())))
        return;
    if (const TiXmlElement* root = document.RootElement())
        readSchemaElement(*root, store);
}

void installAuthorSchema(TwxStore& store) {
    if (store.hasSchema(schema_ids::kAuthor))
        return;
    TiXmlDocument document;
    const String& text = authorSchemaTemplate();
    if (!toolkit::TiXmlLoad::fromBytes(document, std::string_view(text.c_str(), text.length())))
        return;
    TiXmlNode* node = toolkit::TiXmlUtil::selectSingleNode(&document, authorSchemaPath());
    if (const TiXmlElement* element = node ? node->ToElement() : nullptr)
        readSchemaElement(*element, store);
}

// The children of a waypoint or track that give its markup a text.
enum class GpxField { kNone, kName, kComment, kDescription, kTime, kLink, kSymbol, kType };

GpxField fieldOf(const char* name) {
    static const std::pair<const char*, GpxField> fields[] = {
        {"name", GpxField::kName}, {"cmt", GpxField::kComment}, {"desc", GpxField::kDescription},
        {"time", GpxField::kTime}, {"url", GpxField::kLink},    {"sym", GpxField::kSymbol},
        {"type", GpxField::kType},
    };
    for (const auto& [fieldName, field] : fields) {
        if (std::strcmp(name, fieldName) == 0)
            return field;
    }
    return GpxField::kNone;
}

// One waypoint or track as its element gives it: the geometry and the
// texts, in the order of the element's children.
struct GpxMarkup {
    std::unique_ptr<TwxGeometry> geometry;
    std::vector<std::pair<GpxField, String>> fields;
};

// What the file holds that the markups do not show as it stands: a route
// (not imported), a track whose segments were joined into one line, a
// waypoint or track point without a place (skipped).
enum class GpxLeftOutKind { kRoute, kJoinedSegments, kWaypointWithoutPlace, kTrackPointWithoutPlace };

struct GpxLeftOut {
    GpxLeftOutKind kind = GpxLeftOutKind::kRoute;
    int line = 0;         // of the element's start tag, from 1
    std::string detail;   // its name; for a track its segments, for a point its coordinate texts
};

// What the import takes from a document: its markups in document order,
// the author and email the root element names (null when it has none) and
// what it leaves out, in document order.
struct GpxContent {
    std::vector<GpxMarkup> markups;
    std::unique_ptr<String> authorName;
    std::unique_ptr<String> authorEmail;
    std::vector<GpxLeftOut> leftOut;
};

// A name as the log shows it: quoted, cut after 64 bytes (at a character's
// start) so that a file of long names keeps the left-out list small.
std::string quotedGpxName(const char* name) {
    return "\"" + TwxImportReport::excerpt(name, 64) + "\"";
}

// A route at that line, named by the text of its first `name` child (null:
// none).
void noteRoute(const char* name, int line, GpxContent& content) {
    content.leftOut.push_back(
        GpxLeftOut{GpxLeftOutKind::kRoute, line, name ? quotedGpxName(name) : std::string()});
}

// The coordinate texts of a point that names no place, as the log shows
// them: lat "north", lon "8.5" ("no lat" for a missing one).
std::string placeTexts(const char* lat, const char* lon) {
    const auto one = [](const char* label, const char* text) {
        return text ? std::string(label) + " \"" + TwxImportReport::excerpt(text, 32) + "\""
                    : "no " + std::string(label);
    };
    return one("lat", lat) + ", " + one("lon", lon);
}

// A waypoint at that line skipped for naming no place; named by its last
// `name` child (null: none), as its markup would have been.
void noteWaypointWithoutPlace(const String* name, const char* lat, const char* lon, int line, GpxContent& content) {
    std::string detail = placeTexts(lat, lon);
    if (name)
        detail = quotedGpxName(name->c_str()) + ", " + detail;
    content.leftOut.push_back(GpxLeftOut{GpxLeftOutKind::kWaypointWithoutPlace, line, std::move(detail)});
}

// A track point at that line skipped for naming no place.
void noteTrackPointWithoutPlace(const char* lat, const char* lon, int line, GpxContent& content) {
    content.leftOut.push_back(GpxLeftOut{GpxLeftOutKind::kTrackPointWithoutPlace, line, placeTexts(lat, lon)});
}

// The text of the last `name` field of a markup (null: none).
const String* lastName(const GpxMarkup& markup) {
    const String* name = nullptr;
    for (const auto& [field, text] : markup.fields)
        if (field == GpxField::kName)
            name = &text;
    return name;
}

// A track at that line whose segments that gave points were joined into
// one line, when there were two of them or more; named by its last `name`
// child, as its markup is.
void noteJoinedSegments(const GpxMarkup& track, int segments, int line, GpxContent& content) {
    if (segments < 2)
        return;
    const String* name = lastName(track);
    std::string detail = std::to_string(segments) + " segments joined into one line";
    if (name)
        detail = quotedGpxName(name->c_str()) + ", " + detail;
    content.leftOut.push_back(GpxLeftOut{GpxLeftOutKind::kJoinedSegments, line, std::move(detail)});
}

// Counts and logs what the import left out in the report.
void reportLeftOut(const GpxContent& content, TwxImportReport& report) {
    static const std::pair<const char*, const char*> kinds[] = {
        {"route not imported", "routes not imported"},
        {"track with joined segments", "tracks with joined segments"},
        {"waypoint without numeric coordinates skipped", "waypoints without numeric coordinates skipped"},
        {"track point without numeric coordinates skipped", "track points without numeric coordinates skipped"},
    };
    for (const GpxLeftOut& item : content.leftOut) {
        const auto& [singular, plural] = kinds[size_t(item.kind)];
        report.leftOut(String(singular), String(plural), item.line, String(item.detail.c_str()));
    }
}

void addField(const TiXmlElement& child, GpxMarkup& markup) {
    const GpxField field = fieldOf(child.Value());
    if (field != GpxField::kNone)
        markup.fields.emplace_back(field, textOf(child));
}

// The markup of a waypoint into content; a waypoint that names no place
// is noted as skipped instead.
void collectWaypoint(const TiXmlElement& element, GpxContent& content) {
    GpxMarkup markup;
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        addField(*child, markup);
    const LatLon latLon = latLonOf(element);
    TwxCoord at;
    if (!readPlace(element, latLon, at))
        return noteWaypointWithoutPlace(lastName(markup), latLon.lat, latLon.lon, element.Row(), content);
    markup.geometry = std::make_unique<TwxPoint>(at.x, at.y, at.z);
    content.markups.push_back(std::move(markup));
}

// The track points of a segment that name a place, in order; whether
// there was one. The others are noted as skipped.
bool appendSegment(const TiXmlElement& segment, TwxCoordCollection& line, GpxContent& content) {
    bool any = false;
    for (const TiXmlElement* point = segment.FirstChildElement("trkpt"); point;
         point = point->NextSiblingElement("trkpt")) {
        const LatLon latLon = latLonOf(*point);
        TwxCoord at;
        if (readPlace(*point, latLon, at)) {
            appendCoord(line, at);
            any = true;
        } else {
            noteTrackPointWithoutPlace(latLon.lat, latLon.lon, point->Row(), content);
        }
    }
    return any;
}

// The points of all segments joined in document order; a join of two
// segments or more is noted in the content.
GpxMarkup trackOf(const TiXmlElement& element, GpxContent& content) {
    GpxMarkup markup;
    auto line = std::make_unique<TwxPolyLine>();
    int segments = 0;
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Value(), "trkseg") == 0) {
            if (appendSegment(*child, line->coordinates(), content))
                ++segments;
        } else {
            addField(*child, markup);
        }
    }
    line->coordinates().shrinkToFit();
    markup.geometry = std::move(line);
    noteJoinedSegments(markup, segments, element.Row(), content);
    return markup;
}

// The markup of a track or waypoint element; a route is noted as left out.
void collectMarkup(const TiXmlElement& element, ElementKind kind, GpxContent& content) {
    if (kind == kTrack)
        content.markups.push_back(trackOf(element, content));
    else if (kind == kWaypoint)
        collectWaypoint(element, content);
    else if (kind == kRoute)
        noteRoute(childText(element, "name"), element.Row(), content);
}

// The `author` and `email` children of the document's root element.
void collectAuthor(const TiXmlElement& root, GpxContent& content) {
    if (const TiXmlElement* author = root.FirstChildElement("author"))
        content.authorName = std::make_unique<String>(textOf(*author));
    if (const TiXmlElement* email = root.FirstChildElement("email"))
        content.authorEmail = std::make_unique<String>(textOf(*email));
}

// Every track and waypoint below root (root included), depth first,
// children in document order; the children of tracks, waypoints and routes
// are not visited. Kept iterative, so that deep nesting costs no stack.
void collectTree(const TiXmlElement& root, GpxContent& content) {
    collectAuthor(root, content);
    std::vector<const TiXmlElement*> pending{&root};
    while (!pending.empty()) {
        const TiXmlElement* element = pending.back();
        pending.pop_back();
        const ElementKind kind = classifyElement(element->Value());
        if (kind != kOther) {
            collectMarkup(*element, kind, content);
            continue;
        }
        const size_t firstChild = pending.size();
        for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
            pending.push_back(child);
        // Last pushed goes first: reverse to keep document order.
        std::reverse(pending.begin() + std::ptrdiff_t(firstChild), pending.end());
    }
}

// ---- Reading element by element ---------------------------------------------
//
// libxml2's parser calls back for each node, and each track and waypoint
// is taken from those calls as it ends, so the memory a read
// takes is bounded by the largest of them, not by the file, and no tree is
// built. The texts are taken as the whole-document reading (TinyXML,
// condensing white space) takes them, so that every markup is made by the
// same steps, from the same texts. libxml2 and TinyXML agree on a document
// only where both read it as UTF-8 and libxml2 finds it well-formed;
// elsewhere (another encoding, a document type, processing instructions,
// a character reference that TinyXML keeps as white space where libxml2
// cannot tell it from white space written as such, names TinyXML reads its
// own way, any error of either reader) the whole document is read by
// TinyXML as before, which decides, with its own messages, what the import
// makes of it.

// Whether the file's bytes read alike element by element and whole (see
// above). The file must be a regular file (read twice); start, after an
// optional UTF-8 byte-order mark, with '<' or white space; name no encoding
// or "UTF-8" in an XML declaration there; and hold no NUL byte (which would
// make libxml2 guess UTF-16 or UCS-4). No character reference may stand for white space or
// U+FEFF (TinyXML keeps the character of a reference where it drops or
// condenses the character written as such). The file is read in blocks,
// never whole.
class StreamCheck {
public:
    explicit StreamCheck(const String& path) : file_(toolkit::openFile(path, "rb")) {}
    ~StreamCheck() {
        if (file_)
            toolkit::closeFile(file_);
    }
    StreamCheck(const StreamCheck&) = delete;
    StreamCheck& operator=(const StreamCheck&) = delete;

    bool passes() {
        struct stat info;
        if (!file_ || fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        std::vector<char> block(kBlockSize);
        size_t kept = 0; // bytes carried over from the block before
        for (bool first = true;; first = false) {
            const size_t read = std::fread(block.data() + kept, 1, block.size() - kept, file_);
            if (std::ferror(file_))
                return false;
            const bool atEnd = read < block.size() - kept;
            const std::string_view bytes(block.data(), kept + read);
            if (first && !startsAlike(bytes))
                return false;
            if (std::memchr(bytes.data() + kept, '\0', read))
                return false;
            size_t unfinished = bytes.size();
            if (!referencesAlike(bytes, atEnd, unfinished))
                return false;
            if (atEnd)
                return true;
            // An unfinished reference goes on in the next block, and so do
            // the last two bytes, which may begin one ("&#" cut in two).
            const size_t carried = std::min(unfinished, bytes.size() - 2);
            kept = bytes.size() - carried;
            std::memmove(block.data(), block.data() + carried, kept);
        }
    }

private:
    static constexpr size_t kBlockSize = 1 << 16;
    // Longer character references are left to the whole-document reading.
    static constexpr size_t kLongestReference = 64;
    static constexpr std::string_view kByteOrderMark{"\xEF\xBB\xBF"};

    static bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool startsAlike(std::string_view bytes) {
        if (bytes.substr(0, 3) == kByteOrderMark)
            bytes.remove_prefix(3);
        if (bytes.empty() || (bytes[0] != '<' && !isXmlSpace(bytes[0])))
            return false;
        if (bytes.substr(0, 2) != "<?")
            return true;
        // Only a real declaration ("<?xml" and white space) may lead.
        if (bytes.size() < 6 || bytes.substr(0, 5) != "<?xml" || !isXmlSpace(bytes[5]))
            return false;
        const size_t close = bytes.find("?>");
        if (close == std::string_view::npos)
            return false;
        return declaresUtf8OrNothing(bytes.substr(0, close));
    }

    static bool declaresUtf8OrNothing(std::string_view declaration) {
        const size_t at = declaration.find("encoding");
        if (at == std::string_view::npos)
            return true;
        std::string_view rest = declaration.substr(at + 8);
        auto skipSpace = [&rest] {
            while (!rest.empty() && isXmlSpace(rest[0]))
                rest.remove_prefix(1);
        };
        skipSpace();
        if (rest.empty() || rest[0] != '=')
            return false;
        rest.remove_prefix(1);
        skipSpace();
        if (rest.size() < 7 || (rest[0] != '"' && rest[0] != '\'') || rest[6] != rest[0])
            return false;
        return toolkit::startsWithNoCase(rest.data() + 1, 5, "UTF-8");
    }

    // False at a character reference that does not read alike, or one too
    // long to judge; unfinished receives where a reference cut by the
    // block's end starts (unchanged when none is).
    static bool referencesAlike(std::string_view bytes, bool atEnd, size_t& unfinished) {
        for (size_t at = bytes.find("&#"); at != std::string_view::npos; at = bytes.find("&#", at + 2)) {
            const size_t close = bytes.find(';', at);
            if (close == std::string_view::npos) {
                if (!atEnd && bytes.size() - at < kLongestReference) {
                    unfinished = at;
                    return true;
                }
                return atEnd; // no reference at all: libxml2 refuses it
            }
            if (close - at > kLongestReference)
                return false;
            uint32_t character = 0;
            if (referencedCharacter(bytes.substr(at + 2, close - at - 2), character) && !readsAlike(character))
                return false;
        }
        return true;
    }

    static bool readsAlike(uint32_t character) {
        const bool whiteSpace = character == ' ' || (character >= '\t' && character <= '\r');
        return !whiteSpace && character != 0xFEFF;
    }

    // The character of "&#...;" from what stands between "&#" and ";";
    // false for no number (libxml2 refuses such a document).
    static bool referencedCharacter(std::string_view digits, uint32_t& character) {
        int base = 10;
        if (!digits.empty() && digits[0] == 'x') {
            base = 16;
            digits.remove_prefix(1);
        }
        const char* const end = digits.data() + digits.size();
        const std::from_chars_result read = std::from_chars(digits.data(), end, character, base);
        return read.ec == std::errc() && read.ptr == end;
    }

    std::FILE* file_;
};

// What TinyXML's GetText gives for one element of the stream: the value of
// its first child when that child is a text or CDATA section, else null.
// The children arrive as libxml2 reports them; they are taken as the
// condensing whole-document reading takes them:
// - neighbouring character runs form one text; TinyXML drops a text whose
//   raw bytes are only white space and byte-order-mark-like sequences, or
//   that is blank, and condenses the rest (each run of raw white space
//   becomes one space, leading and trailing runs go; a CR that came from a
//   reference is not raw white space);
// - neighbouring CDATA sections form one run, which TinyXML sees split
//   after each "]]" that "]]>" ends (the first part is the value);
// - a comment or an element first gives null.
class FirstChildText {
public:
    // Starts watching the element that opened at depth; its text goes to
    // out (and present, when given, says whether it has one).
    void begin(String& out, bool* present, int depth) {
        out_ = &out;
        present_ = present;
        depth_ = depth;
        text_.clear();
        cdata_.clear();
        inCdata_ = false;
        open_ = true;
    }

    void characters(const char* bytes, size_t length) {
        if (!open_)
            return;
        if (inCdata_)
            settleCdata();
        else
            text_.append(bytes, length);
    }

    void cdata(const char* bytes, size_t length) {
        if (!open_)
            return;
        if (!inCdata_) {
            if (settleText())
                return;
            inCdata_ = true;
        }
        cdata_.append(bytes, length);
    }

    // A child element or comment: unless a text or section came first,
    // the element has none.
    void otherChild() {
        if (!open_)
            return;
        if (inCdata_)
            settleCdata();
        else if (!settleText())
            decide(nullptr);
    }

    // The element that ended at depth: the watched one settles.
    void end(int depth) {
        if (open_ && depth == depth_)
            otherChild();
    }

private:
    bool settleText() {
        if (text_.empty())
            return false;
        const std::string value = toolkit::condensedTiXmlText(text_);
        text_.clear();
        if (value.empty())
            return false;
        decide(&value);
        return true;
    }

    void settleCdata() {
        const size_t close = cdata_.find("]]>");
        const std::string value = close == std::string::npos ? cdata_ : cdata_.substr(0, close + 2);
        decide(&value);
    }

    void decide(const std::string* value) {
        if (value)
            *out_ = String(value->c_str());
        if (present_)
            *present_ = value != nullptr;
        open_ = false;
    }

    String* out_ = nullptr;
    bool* present_ = nullptr;
    int depth_ = 0;
    std::string text_;
    std::string cdata_;
    bool inCdata_ = false;
    bool open_ = false;
};

// Reads the document at path element by element into content, with
// libxml2's parser calling back for each node, so that no tree is ever
// built; false when it must be read whole instead (see above): any error
// or warning libxml2 counts as an error, a document type, processing
// instruction or entity reference, an element nested as deep as
// kMaxXmlDepth, and names and values TinyXML reads its own way (a name not
// starting with a letter, '_' or a byte of 127 or more, an attribute value
// with a reference the parser keeps, a namespace with '&', '"' or CR).
// Other exceptions (out of memory) propagate.
class GpxStreamRead {
public:
    GpxStreamRead(const String& path, GpxContent& content) : path_(path), content_(content) {}

    bool run() {
        if (!StreamCheck(path_).passes())
            return false;
        std::FILE* file = toolkit::openFile(path_, "rb");
        if (!file)
            return false;
        const bool read = parse(file);
        toolkit::closeFile(file);
        if (exception_)
            std::rethrow_exception(exception_);
        return read && !failed_ && sawRoot_ && depth_ == 0;
    }

private:
    static constexpr size_t kBlockSize = 1 << 16;

    enum class Scope { kNone, kWaypoint, kTrack, kRoute };

    // The parser's callbacks: libxml2's SAX2 interface, errors reported
    // with their level.
    static xmlSAXHandler callbacks() {
        xmlSAXHandler handler{};
        handler.initialized = XML_SAX2_MAGIC;
        handler.startElementNs = &GpxStreamRead::onStart;
        handler.endElementNs = &GpxStreamRead::onEnd;
        handler.characters = &GpxStreamRead::onCharacters;
        handler.ignorableWhitespace = &GpxStreamRead::onCharacters;
        handler.cdataBlock = &GpxStreamRead::onCdata;
        handler.comment = &GpxStreamRead::onComment;
        handler.processingInstruction = &GpxStreamRead::onRefused;
        handler.internalSubset = &GpxStreamRead::onDocumentType;
        handler.externalSubset = &GpxStreamRead::onDocumentType;
        handler.reference = &GpxStreamRead::onReference;
        handler.serror = &GpxStreamRead::onError;
        return handler;
    }

    // Feeds the file to libxml2's push parser block by block (as the pull
    // reader does, with its options: no network, no entity substitution).
    bool parse(std::FILE* file) {
        toolkit::xmlsetup::ensureInitialised();
        xmlSAXHandler handler = callbacks();
        std::vector<char> block(kBlockSize);
        size_t got = std::fread(block.data(), 1, block.size(), file);
        xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&handler, this, block.data(), int(got), path_.c_str());
        if (!parser)
            return false;
        xmlCtxtUseOptions(parser, XML_PARSE_NONET);
        parser_ = parser;
        bool ended = got < block.size();
        while (!failed_ && !ended) {
            got = std::fread(block.data(), 1, block.size(), file);
            ended = got < block.size();
            if (std::ferror(file))
                failed_ = true;
            else if (got > 0)
                xmlParseChunk(parser, block.data(), int(got), 0);
        }
        if (!failed_)
            xmlParseChunk(parser, nullptr, 0, 1);
        const bool wellFormed = parser->wellFormed && parser->nsWellFormed;
        parser_ = nullptr;
        xmlFreeParserCtxt(parser);
        return wellFormed;
    }

    // Ends the read: the whole document decides.
    void fail() {
        failed_ = true;
        if (parser_)
            xmlStopParser(parser_);
    }

    static GpxStreamRead& of(void* context) { return *static_cast<GpxStreamRead*>(context); }

    // Runs one callback's work; an exception (out of memory) stops the
    // parser and is raised again once libxml2 has returned.
    template <class Work>
    static void guarded(void* context, Work work) {
        GpxStreamRead& read = of(context);
        if (read.failed_)
            return;
        try {
            work(read);
        } catch (...) {
            read.exception_ = std::current_exception();
            read.fail();
        }
    }

    static std::string text(const xmlChar* bytes) { return bytes ? reinterpret_cast<const char*>(bytes) : ""; }

    // The name as TinyXML sees it, "prefix:local" (made in buffer) or the
    // local name; ended by a NUL either way.
    static std::string_view qualifiedName(const xmlChar* prefix, const xmlChar* localName, std::string& buffer) {
        if (!prefix)
            return reinterpret_cast<const char*>(localName);
        buffer = text(prefix) + ':' + text(localName);
        return buffer;
    }

    // Whether a name (its prefix, when it has one) starts as a name
    // TinyXML reads back as an element or attribute name.
    static bool startsLikeTinyXmlName(const xmlChar* prefix, const xmlChar* localName) {
        const auto first = prefix ? prefix[0] : localName[0];
        return first >= 127 || first == '_' || std::isalpha(first);
    }

    // An attribute's value as the tree gives it: the parser keeps a '&'
    // as "&#38;"; any other reference it keeps fails the read.
    static bool attributeValue(const xmlChar* const* attribute, std::string& value) {
        value.assign(reinterpret_cast<const char*>(attribute[3]), reinterpret_cast<const char*>(attribute[4]));
        size_t at = value.find('&');
        while (at != std::string::npos) {
            if (value.compare(at, 5, "&#38;") != 0)
                return false;
            value.replace(at, 5, "&");
            at = value.find('&', at + 1);
        }
        return true;
    }

    static void onStart(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*,
                        int namespaceCount, const xmlChar** namespaces, int attributeCount, int,
                        const xmlChar** attributes) {
        guarded(context, [&](GpxStreamRead& read) {
            if (!startsLikeTinyXmlName(prefix, localName))
                return read.fail();
            read.start(qualifiedName(prefix, localName, read.nameBuffer_), namespaceCount, namespaces, attributeCount,
                       attributes);
        });
    }

    static void onEnd(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        guarded(context, [](GpxStreamRead& read) { read.end(); });
    }

    static void onCharacters(void* context, const xmlChar* bytes, int length) {
        guarded(context, [&](GpxStreamRead& read) {
            read.watched_.characters(reinterpret_cast<const char*>(bytes), size_t(length));
        });
    }

    static void onCdata(void* context, const xmlChar* bytes, int length) {
        guarded(context,
                [&](GpxStreamRead& read) { read.watched_.cdata(reinterpret_cast<const char*>(bytes), size_t(length)); });
    }

    static void onComment(void* context, const xmlChar*) {
        guarded(context, [](GpxStreamRead& read) { read.watched_.otherChild(); });
    }

    static void onRefused(void* context, const xmlChar*, const xmlChar*) { of(context).fail(); }
    static void onDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) { of(context).fail(); }
    static void onReference(void* context, const xmlChar*) { of(context).fail(); }
    static void onError(void* context, xmlErrorPtr error) {
        if (error && error->level >= XML_ERR_ERROR)
            of(context).fail();
    }

    // An element's start: its names and values checked, then taken by
    // the scope it opens in.
    void start(std::string_view name, int namespaceCount, const xmlChar** namespaces, int attributeCount,
               const xmlChar** attributes) {
        if (depth_ >= int(toolkit::kMaxXmlDepth))
            return fail();
        for (int i = 0; i < namespaceCount; ++i) {
            if (text(namespaces[2 * i + 1]).find_first_of("&\"\r") != std::string::npos)
                return fail();
        }
        if (!readLatLon(attributeCount, attributes))
            return fail();
        watched_.otherChild();
        const int depth = depth_++;
        if (depth == 0) {
            if (sawRoot_)
                return fail();
            sawRoot_ = true;
        }
        if (depth == 1)
            watchAuthor(name, depth);
        switch (scope_) {
        case Scope::kNone:
            openScope(name, depth);
            break;
        case Scope::kWaypoint:
            if (depth == scopeDepth_ + 1)
                watchMarkupChild(name, depth);
            break;
        case Scope::kTrack:
            trackElement(name, depth);
            break;
        case Scope::kRoute:
            routeElement(name, depth);
            break;
        }
    }

    void end() {
        const int depth = --depth_;
        watched_.end(depth);
        if (scope_ == Scope::kTrack) {
            if (depth == pointDepth_) {
                TwxCoord at;
                if (readOpenPlace(at)) {
                    appendCoord(line_->coordinates(), at);
                    segmentHasPoints_ = true;
                } else {
                    noteTrackPointWithoutPlace(latText(), lonText(), pointLine_, content_);
                }
                pointDepth_ = -1;
            } else if (depth == segmentDepth_) {
                if (segmentHasPoints_)
                    ++segments_;
                segmentDepth_ = -1;
            }
        }
        if (scope_ != Scope::kNone && depth == scopeDepth_)
            closeScope();
    }

    // The root's first `author` and `email` children give their texts.
    void watchAuthor(std::string_view name, int depth) {
        std::unique_ptr<String>* slot = nullptr;
        if (name == "author")
            slot = &content_.authorName;
        else if (name == "email")
            slot = &content_.authorEmail;
        if (!slot || *slot)
            return;
        *slot = std::make_unique<String>();
        watched_.begin(**slot, nullptr, depth);
    }

    // A waypoint or track begins a markup; a route is passed over whole
    // but for its name.
    void openScope(std::string_view name, int depth) {
        const ElementKind kind = classifyElement(name.data());
        if (kind == kOther)
            return;
        scopeDepth_ = depth;
        scopeLine_ = xmlSAX2GetLineNumber(parser_);
        if (kind == kRoute) {
            scope_ = Scope::kRoute;
            routeNameSeen_ = routeHasName_ = false;
            return;
        }
        markup_ = GpxMarkup();
        if (kind == kWaypoint) {
            scope_ = Scope::kWaypoint;
            takeLatLon();
        } else {
            scope_ = Scope::kTrack;
            line_ = std::make_unique<TwxPolyLine>();
            segmentDepth_ = -1;
            pointDepth_ = -1;
            segments_ = 0;
        }
    }

    void closeScope() {
        if (scope_ == Scope::kWaypoint) {
            TwxCoord at;
            if (readOpenPlace(at)) {
                markup_.geometry = std::make_unique<TwxPoint>(at.x, at.y, at.z);
                content_.markups.push_back(std::move(markup_));
            } else {
                noteWaypointWithoutPlace(lastName(markup_), latText(), lonText(), scopeLine_, content_);
            }
        } else if (scope_ == Scope::kTrack) {
            markup_.geometry = std::move(line_);
            noteJoinedSegments(markup_, segments_, scopeLine_, content_);
            content_.markups.push_back(std::move(markup_));
        } else if (scope_ == Scope::kRoute) {
            noteRoute(routeHasName_ ? routeName_.c_str() : nullptr, scopeLine_, content_);
        }
        scope_ = Scope::kNone;
    }

    // Inside a route: the text of its first `name` child.
    void routeElement(std::string_view name, int depth) {
        if (depth != scopeDepth_ + 1 || routeNameSeen_ || name != "name")
            return;
        routeNameSeen_ = true;
        watched_.begin(routeName_, &routeHasName_, depth);
    }

    // Inside a track: its segments, their points and the points' first
    // `ele`; the track's other children give texts.
    void trackElement(std::string_view name, int depth) {
        if (depth == scopeDepth_ + 1) {
            if (name == "trkseg") {
                segmentDepth_ = depth;
                segmentHasPoints_ = false;
            } else {
                watchMarkupChild(name, depth);
            }
        } else if (segmentDepth_ >= 0 && depth == segmentDepth_ + 1 && name == "trkpt") {
            pointDepth_ = depth;
            pointLine_ = xmlSAX2GetLineNumber(parser_);
            takeLatLon();
        } else if (pointDepth_ >= 0 && depth == pointDepth_ + 1) {
            watchElevation(name, depth);
        }
    }

    // A child of a waypoint or track: a text of the markup, or (for a
    // waypoint) its first `ele`.
    void watchMarkupChild(std::string_view name, int depth) {
        const GpxField field = fieldOf(name.data());
        if (field != GpxField::kNone) {
            markup_.fields.emplace_back(field, String());
            watched_.begin(markup_.fields.back().second, nullptr, depth);
        } else if (scope_ == Scope::kWaypoint) {
            watchElevation(name, depth);
        }
    }

    void watchElevation(std::string_view name, int depth) {
        if (eleSeen_ || name != "ele")
            return;
        eleSeen_ = true;
        watched_.begin(ele_, &hasEle_, depth);
    }

    // Checks the attributes of the element that opens and keeps its
    // unprefixed `lat` and `lon`; false for names and values TinyXML reads
    // its own way.
    bool readLatLon(int attributeCount, const xmlChar** attributes) {
        startHasLat_ = startHasLon_ = false;
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar* const* attribute = attributes + 5 * i;
            const xmlChar* prefix = attribute[1];
            if (!startsLikeTinyXmlName(prefix, attribute[0]))
                return false;
            const std::string_view name = prefix ? std::string_view() : reinterpret_cast<const char*>(attribute[0]);
            if (name == "lat") {
                startHasLat_ = true;
                if (!attributeValue(attribute, startLat_))
                    return false;
            } else if (name == "lon") {
                startHasLon_ = true;
                if (!attributeValue(attribute, startLon_))
                    return false;
            } else if (!attributeValue(attribute, otherValue_)) {
                return false;
            }
        }
        return true;
    }

    // The element that just opened is a waypoint or track point.
    void takeLatLon() {
        hasLat_ = startHasLat_;
        hasLon_ = startHasLon_;
        lat_.swap(startLat_);
        lon_.swap(startLon_);
        eleSeen_ = hasEle_ = false;
    }

    const char* latText() const { return hasLat_ ? lat_.c_str() : nullptr; }
    const char* lonText() const { return hasLon_ ? lon_.c_str() : nullptr; }

    // The open waypoint's or track point's place (x = lon, y = lat, z = the
    // first `ele` child's number), as the whole-document reading reads it.
    bool readOpenPlace(TwxCoord& coord) const {
        return readPlace(latText(), lonText(), hasEle_ ? ele_.c_str() : nullptr, coord);
    }

    const String& path_;
    GpxContent& content_;
    xmlParserCtxtPtr parser_ = nullptr;
    bool failed_ = false;
    std::exception_ptr exception_;
    // The open elements around the current node.
    int depth_ = 0;
    bool sawRoot_ = false;
    std::string nameBuffer_;
    // The attributes of the element that opened last.
    std::string startLat_;
    std::string startLon_;
    std::string otherValue_;
    bool startHasLat_ = false;
    bool startHasLon_ = false;
    FirstChildText watched_;
    // The open waypoint, track or route, its depth and the line it starts on.
    Scope scope_ = Scope::kNone;
    int scopeDepth_ = -1;
    int scopeLine_ = 0;
    GpxMarkup markup_;
    std::unique_ptr<TwxPolyLine> line_;
    // The open segment and point of a track (-1: none); whether the open
    // segment gave a point, and how many segments did.
    int segmentDepth_ = -1;
    int pointDepth_ = -1;
    int pointLine_ = 0; // of the open track point's start tag
    bool segmentHasPoints_ = false;
    int segments_ = 0;
    // The open route's first `name` child: whether it was met, and its text.
    bool routeNameSeen_ = false;
    bool routeHasName_ = false;
    String routeName_;
    // The coordinate texts of the open waypoint or track point.
    std::string lat_;
    std::string lon_;
    String ele_;
    bool hasLat_ = false;
    bool hasLon_ = false;
    bool hasEle_ = false;
    bool eleSeen_ = false;
};

// Reads the whole document as one TinyXML tree into content; false with
// the refusal in message when it cannot.
bool readWholeDocument(const String& path, GpxContent& content, String& message) {
    TiXmlDocument document;
    const TiXmlElement* root = nullptr;
    if (toolkit::TiXmlLoad::fromFile(document, path))
        root = document.RootElement();
    if (root) {
        collectTree(*root, content);
        return true;
    }
    if (document.ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE)
        message = String::format(translate("The application cannot find file: %s"), path.c_str());
    else if (toolkit::TiXmlLoad::tooDeep(document))
        message = String::format(translate("The GPX file %s cannot be read: %s"), path.c_str(),
                                 toolkit::TiXmlLoad::errorText(document).c_str());
    else if (document.Error())
        message = String::format(translate("The GPX file %s is not well-formed XML (line %d, column %d): %s"),
                                 path.c_str(), document.ErrorRow(), document.ErrorCol(), document.ErrorDesc());
    else
        message = String::format(translate("The GPX file %s holds no element."), path.c_str());
    return false;
}

// One import into one store: its folder, its coordinate-system entry and
// the file's author, each found or made once for the whole run.
class GpxImportRun {
public:
    GpxImportRun(TwxStore& store, GpxContent& content) : store_(store), content_(content) {
        folder_ = store.provider().getOrCreateCollection(toolkit::Uuid().text(0));
        try {
            installGpxSchema(store);
            installAuthorSchema(store);
            const TwxCoordSys geographic{String(kGeographicSystem)};
            coordSys_ = store.findMatchingCoordSys(geographic);
            if (!coordSys_)
                coordSys_ = store.addCoordSys(geographic);
        } catch (...) {
            abandon();
            throw;
        }
    }

    // Every markup of the content into the folder, in order; each leaves
    // the content as it goes in. When an exception escapes, the folder
    // leaves the store with its markups.
    void run() {
        try {
            for (GpxMarkup& markup : content_.markups)
                add(markup);
        } catch (...) {
            abandon();
            throw;
        }
    }

private:
    void abandon() { store_.provider().removeCollection(folder_->name); }

    void add(GpxMarkup& markup) {
        std::unique_ptr<Twixie> twixie(Twixie::create(&store_, true));
        if (!twixie)
            throw std::bad_alloc();
        twixie->getOrAddSchemaData(schema_ids::kGpx);
        if (content_.authorName)
            setAuthorName(*twixie, *content_.authorName);
        if (content_.authorEmail)
            setAuthorEmail(*twixie, *content_.authorEmail);
        twixie->setGeometry(markup.geometry.release());
        for (const auto& [field, text] : markup.fields)
            applyField(field, text, *twixie);
        markup.fields = {};
        twixie->setId(TwxUuid());
        twixie->setCoordSys(*coordSys_);
        if (!folder_->append(twixie.get()))
            throw std::bad_alloc();
        twixie.release();
    }

    static void applyField(GpxField field, const String& text, Twixie& twixie) {
        switch (field) {
        case GpxField::kName:
            twixie.setName(text);
            break;
        case GpxField::kComment:
            twixie.setSnippet(text);
            break;
        case GpxField::kDescription:
            twixie.setDescription(text);
            break;
        case GpxField::kTime:
            twixie.setTimestamp(text);
            break;
        case GpxField::kLink:
            appendText(twixie.links(), text);
            break;
        case GpxField::kSymbol:
            setGpxSymbol(twixie, text);
            break;
        case GpxField::kType:
            setGpxType(twixie, text);
            break;
        case GpxField::kNone:
            break;
        }
    }

    TwxStore& store_;
    GpxContent& content_;
    TwixieCollection* folder_ = nullptr;
    const TwxCoordSys* coordSys_ = nullptr;
};

} // namespace

GpxTwxConverter::GpxTwxConverter() = default;
GpxTwxConverter::~GpxTwxConverter() = default;

bool GpxTwxConverter::importStore(Opts& options, TwxStore& store) {
    const bool read = answerFailureInstead(options.message, "The GPX file could not be imported: ", [&] {
        const String path = options.source.text();
        GpxContent content;
        if (!GpxStreamRead(path, content).run()) {
            content = GpxContent();
            if (!readWholeDocument(path, content, options.message))
                return false;
        }
        GpxImportRun(store, content).run();
        reportLeftOut(content, options.report);
        return true;
    });
    if (!read)
        toolkit::Logger::get(kGpxLoggerName)->warning(options.message, __func__, __LINE__);
    return read;
}

bool GpxTwxConverter::canImport(Opts& options) {
    const String path = options.source.text();
    return !path.isEmpty() && options.source.extension().toUpper() == kGpxFormatName;
}

String GpxTwxConverter::getOptionsHelp() const {
    return String();
}

String GpxTwxConverter::getDescription() const {
    return String("GPX file Importer/Exporter");
}

String GpxTwxConverter::getFormatName() const {
    return kGpxFormatName;
}

} // namespace vantorel::twx
