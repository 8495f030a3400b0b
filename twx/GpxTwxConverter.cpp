#include "twx/GpxTwxConverter.h"

#include "toolkit/NumberText.h"
#include "toolkit/Translate.h"
#include "toolkit/Uuid.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/TiXmlUtil.h"
#include "toolkit/xml/XmlException.h"
#include "toolkit/xml/XmlReader.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxBuiltinSchemas.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"

#include <sys/stat.h>
#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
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
double numberOf(const char* text) {
    if (!text)
        return 0;
    const char* const textEnd = text + std::strlen(text);
    double value = 0;
    const std::from_chars_result plain = std::from_chars(text, textEnd, value);
    if (plain.ec == std::errc() && plain.ptr == textEnd && std::isfinite(value))
        return value;
    char* end = nullptr;
    value = toolkit::strtodSafe(text, end);
    return end != text && std::isfinite(value) ? value : 0;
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

// x = lon, y = lat, z = the first `ele` child's number (0 without one).
TwxCoord coordOf(const TiXmlElement& element, const LatLon& at) {
    return TwxCoord(numberOf(at.lon), numberOf(at.lat), numberOf(childText(element, "ele")));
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

// What the import takes from a document: its markups in document order and
// the author and email the root element names (null when it has none).
struct GpxContent {
    std::vector<GpxMarkup> markups;
    std::unique_ptr<String> authorName;
    std::unique_ptr<String> authorEmail;
};

void addField(const TiXmlElement& child, GpxMarkup& markup) {
    const GpxField field = fieldOf(child.Value());
    if (field != GpxField::kNone)
        markup.fields.emplace_back(field, textOf(child));
}

GpxMarkup waypointOf(const TiXmlElement& element) {
    GpxMarkup markup;
    const TwxCoord at = coordOf(element, latLonOf(element));
    markup.geometry = std::make_unique<TwxPoint>(at.x, at.y, at.z);
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        addField(*child, markup);
    return markup;
}

// The track points of a segment that have both `lat` and `lon`, in order.
void appendSegment(const TiXmlElement& segment, TwxCoordCollection& line) {
    for (const TiXmlElement* point = segment.FirstChildElement("trkpt"); point;
         point = point->NextSiblingElement("trkpt")) {
        const LatLon at = latLonOf(*point);
        if (at.lat && at.lon)
            appendCoord(line, coordOf(*point, at));
    }
}

// The points of all segments joined in document order.
GpxMarkup trackOf(const TiXmlElement& element) {
    GpxMarkup markup;
    auto line = std::make_unique<TwxPolyLine>();
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Value(), "trkseg") == 0)
            appendSegment(*child, line->coordinates());
        else
            addField(*child, markup);
    }
    line->coordinates().shrinkToFit();
    markup.geometry = std::move(line);
    return markup;
}

// The markup of a track or waypoint element; false for other elements.
bool collectMarkup(const TiXmlElement& element, ElementKind kind, GpxContent& content) {
    if (kind == kTrack)
        content.markups.push_back(trackOf(element));
    else if (kind == kWaypoint)
        content.markups.push_back(waypointOf(element));
    else
        return false;
    return true;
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
// The pull reader (libxml2) hands over one track, waypoint or route at a
// time, so the memory a read takes is bounded by the largest of them, not
// by the file; each is read into a TinyXML tree, so that every markup is
// made by the same steps, from the same texts, as when TinyXML reads the
// whole document. libxml2 and TinyXML agree on a document only where both
// read it as UTF-8 and libxml2 finds it well-formed; elsewhere (another
// encoding, a document type, processing instructions, a character
// reference that TinyXML keeps as white space where libxml2's tree cannot
// tell it from white space written as such, any error of either reader)
// the whole document is read by TinyXML as before, which decides, with its
// own messages, what the import makes of it. Each element's tree has its
// texts condensed, as the whole-document reading condenses them.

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

// Reads the document at path element by element into content; false when
// it must be read whole instead (see above). Other exceptions (out of
// memory) propagate.
class GpxStreamRead {
public:
    GpxStreamRead(const String& path, GpxContent& content) : path_(path), content_(content) {}

    bool run() {
        if (!StreamCheck(path_).passes())
            return false;
        try {
            toolkit::XmlReader reader(path_);
            return readAll(reader);
        } catch (const toolkit::XmlException&) {
            return false;
        }
    }

private:
    // depth_ counts the open elements around the current node.
    bool readAll(toolkit::XmlReader& reader) {
        bool more = reader.read();
        while (more) {
            switch (reader.nodeType()) {
            case toolkit::XmlReader::Element: {
                bool skip = false;
                if (!readElement(reader, skip))
                    return false;
                if (skip) {
                    more = reader.next();
                    continue;
                }
                break;
            }
            case toolkit::XmlReader::EndElement:
                --depth_;
                break;
            case toolkit::XmlReader::Text:
            case toolkit::XmlReader::Cdata:
            case toolkit::XmlReader::Comment:
            case toolkit::XmlReader::Whitespace:
            case toolkit::XmlReader::SignificantWhitespace:
                break;
            default:
                return false;
            }
            more = reader.read();
        }
        return sawRoot_;
    }

    // One element: a track or waypoint becomes a markup and, like a route,
    // is skipped with its subtree; the root's first `author` and `email`
    // children give their texts. skip says whether the subtree is passed
    // over.
    bool readElement(toolkit::XmlReader& reader, bool& skip) {
        const String name = reader.name();
        if (depth_ == 0) {
            if (sawRoot_)
                return false;
            sawRoot_ = true;
        }
        const ElementKind kind = classifyElement(name.c_str());
        if (kind != kOther) {
            skip = true;
            if (kind == kRoute && depth_ > 0)
                return true;
            const auto tree = reader.elementTree(toolkit::TiXmlWhiteSpace::Condense);
            if (!tree)
                return false;
            if (depth_ == 0)
                collectTree(*tree, content_);
            else
                collectMarkup(*tree, kind, content_);
            return true;
        }
        if (depth_ == 1 && !readAuthorText(reader, name))
            return false;
        if (!reader.isEmptyElement())
            ++depth_;
        return true;
    }

    // The text of the root's first `author` or `email` child, as the whole
    // tree's reading takes it.
    bool readAuthorText(toolkit::XmlReader& reader, const String& name) {
        std::unique_ptr<String>* slot = nullptr;
        if (name == "author")
            slot = &content_.authorName;
        else if (name == "email")
            slot = &content_.authorEmail;
        if (!slot || *slot)
            return true;
        const auto tree = reader.elementTree(toolkit::TiXmlWhiteSpace::Condense);
        if (!tree)
            return false;
        *slot = std::make_unique<String>(textOf(*tree));
        return true;
    }

    const String& path_;
    GpxContent& content_;
    int depth_ = 0;
    bool sawRoot_ = false;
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
