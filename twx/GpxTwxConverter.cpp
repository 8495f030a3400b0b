#include "twx/GpxTwxConverter.h"

#include "toolkit/NumberText.h"
#include "toolkit/Translate.h"
#include "toolkit/Uuid.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/TiXmlUtil.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxBuiltinSchemas.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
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
// extent and re-projection the markup takes part in.
double numberOf(const char* text) {
    if (!text)
        return 0;
    char* end = nullptr;
    const double value = toolkit::strtodSafe(text, end);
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

// x = lon, y = lat, z = the first `ele` child's number (0 without one).
TwxCoord coordOf(const TiXmlElement& element) {
    return TwxCoord(numberOf(element.Attribute("lon")), numberOf(element.Attribute("lat")),
                    numberOf(childText(element, "ele")));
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

// One import into one store: its folder, its coordinate-system entry and
// the file's author, each found or made once for the whole run.
class GpxImportRun {
public:
    GpxImportRun(TwxStore& store, const TiXmlElement& root) : store_(store), root_(root) {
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
        readAuthor();
    }

    // Every track and waypoint of the document into the folder. When an
    // exception escapes, the folder leaves the store with its markups.
    void run() {
        try {
            walkElement(root_);
        } catch (...) {
            abandon();
            throw;
        }
    }

private:
    void abandon() { store_.provider().removeCollection(folder_->name); }

    // Depth first, children in document order; the element's own children
    // are not visited for tracks, waypoints and routes. Kept iterative, so
    // that deep nesting costs no stack.
    void walkElement(const TiXmlElement& top) {
        std::vector<const TiXmlElement*> pending{&top};
        while (!pending.empty()) {
            const TiXmlElement* element = pending.back();
            pending.pop_back();
            switch (classifyElement(element->Value())) {
            case kTrack:
                importTrack(*element);
                break;
            case kWaypoint:
                importWaypoint(*element);
                break;
            case kRoute:
                break;
            case kOther: {
                const size_t firstChild = pending.size();
                for (const TiXmlElement* child = element->FirstChildElement(); child;
                     child = child->NextSiblingElement())
                    pending.push_back(child);
                // Last pushed goes first: reverse to keep document order.
                std::reverse(pending.begin() + std::ptrdiff_t(firstChild), pending.end());
                break;
            }
            }
        }
    }

    std::unique_ptr<Twixie> newTwixie() {
        std::unique_ptr<Twixie> twixie(Twixie::create(&store_, true));
        if (!twixie)
            throw std::bad_alloc();
        twixie->getOrAddSchemaData(schema_ids::kGpx);
        applyAuthor(*twixie);
        return twixie;
    }

    void importWaypoint(const TiXmlElement& element) {
        std::unique_ptr<Twixie> twixie = newTwixie();
        const TwxCoord at = coordOf(element);
        twixie->setGeometry(new TwxPoint(at.x, at.y, at.z));
        for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
            applyField(*child, *twixie);
        finish(std::move(twixie));
    }

    void importTrack(const TiXmlElement& element) {
        std::unique_ptr<Twixie> twixie = newTwixie();
        auto line = std::make_unique<TwxPolyLine>();
        for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
            if (std::strcmp(child->Value(), "trkseg") == 0)
                appendSegment(*child, *line);
            else
                applyField(*child, *twixie);
        }
        twixie->setGeometry(line.release());
        finish(std::move(twixie));
    }

    static void appendSegment(const TiXmlElement& segment, TwxPolyLine& line) {
        for (const TiXmlElement* point = segment.FirstChildElement("trkpt"); point;
             point = point->NextSiblingElement("trkpt")) {
            if (point->Attribute("lat") && point->Attribute("lon"))
                appendCoord(line.coordinates(), coordOf(*point));
        }
    }

    // The markup texts and GPS values a waypoint or track child carries;
    // other children are ignored.
    static void applyField(const TiXmlElement& child, Twixie& twixie) {
        const char* name = child.Value();
        if (std::strcmp(name, "name") == 0)
            twixie.setName(textOf(child));
        else if (std::strcmp(name, "cmt") == 0)
            twixie.setSnippet(textOf(child));
        else if (std::strcmp(name, "desc") == 0)
            twixie.setDescription(textOf(child));
        else if (std::strcmp(name, "time") == 0)
            twixie.setTimestamp(textOf(child));
        else if (std::strcmp(name, "url") == 0)
            appendText(twixie.links(), textOf(child));
        else if (std::strcmp(name, "sym") == 0)
            setGpxSymbol(twixie, textOf(child));
        else if (std::strcmp(name, "type") == 0)
            setGpxType(twixie, textOf(child));
    }

    // The `author` and `email` children of the document's root element.
    void readAuthor() {
        if (const TiXmlElement* author = root_.FirstChildElement("author"))
            authorName_ = std::make_unique<String>(textOf(*author));
        if (const TiXmlElement* email = root_.FirstChildElement("email"))
            authorEmail_ = std::make_unique<String>(textOf(*email));
    }

    void applyAuthor(Twixie& twixie) const {
        if (authorName_)
            setAuthorName(twixie, *authorName_);
        if (authorEmail_)
            setAuthorEmail(twixie, *authorEmail_);
    }

    void finish(std::unique_ptr<Twixie> twixie) {
        twixie->setId(TwxUuid());
        twixie->setCoordSys(*coordSys_);
        if (!folder_->append(twixie.get()))
            throw std::bad_alloc();
        twixie.release();
    }

    TwxStore& store_;
    const TiXmlElement& root_;
    TwixieCollection* folder_ = nullptr;
    const TwxCoordSys* coordSys_ = nullptr;
    std::unique_ptr<String> authorName_;
    std::unique_ptr<String> authorEmail_;
};

String refusal(const TiXmlDocument& document, const String& path) {
    if (document.ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE)
        return String::format(translate("The application cannot find file: %s"), path.c_str());
    return String::format(translate("The GPX file %s is not well-formed XML (line %d, column %d): %s"),
                          path.c_str(), document.ErrorRow(), document.ErrorCol(), document.ErrorDesc());
}

} // namespace

GpxTwxConverter::GpxTwxConverter() = default;
GpxTwxConverter::~GpxTwxConverter() = default;

bool GpxTwxConverter::importStore(Opts& options, TwxStore& store) {
    const bool read = answerFailureInstead(options.message, "The GPX file could not be imported: ", [&] {
        const String path = options.source.text();
        TiXmlDocument document;
        const TiXmlElement* root = nullptr;
        if (toolkit::TiXmlLoad::fromFile(document, path))
            root = document.RootElement();
        if (!root) {
            options.message = document.Error() ? refusal(document, path)
                                               : String::format(translate("The GPX file %s holds no element."),
                                                                path.c_str());
            return false;
        }
        GpxImportRun(store, *root).run();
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
