// Writing a store as shapefile sets: the converter's export steps.

#include "twx/ShpConverter.h"

#include "geokit/CoordSys.h"
#include "toolkit/Exception.h"
#include "toolkit/OptionSet.h"
#include "toolkit/Translate.h"
#include "toolkit/UtfSeq.h"
#include "toolkit/codecs/Codec.h"
#include "toolkit/logging/Logger.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxException.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxTime.h"

#include <shapefil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::shpkit {

using toolkit::String;
using toolkit::StringVec;
using twx::Twixie;
using twx::TwixieCollection;
using twx::TwxSchema;
using twx::TwxSchemaField;

namespace {

struct FieldSpec {
    const char* name;
    int width;
};

// The base table's fields; the first 11 also carry the texts in a flat set.
constexpr FieldSpec kBaseFields[] = {
    {"comment", 255}, {"type", 25},      {"subject", 255},   {"category", 255}, {"export_dat", 25},
    {"file_name", 255}, {"auth_name", 40}, {"auth_title", 40}, {"auth_org", 100}, {"auth_unit", 100},
    {"auth_email", 255}, {"create_dat", 25}, {"mod_dat", 25},  {"device", 253},   {"producer", 255},
    {"name", 255},      {"TUID", 64},      {"USER", 255},
};
constexpr int kFlatFieldCount = 11;

constexpr FieldSpec kLookupFields[] = {{"name", 11}, {"schema", 255}, {"group", 255},
                                       {"orig", 255}, {"desc", 255},  {"vv", 255}};
constexpr FieldSpec kOldLookupFields[] = {{"name", 11}, {"schema", 255}, {"orig", 255}, {"desc", 255}};

constexpr FieldSpec kResourceFields[] = {{"RUID", 36}, {"name", 255}, {"type", 26},
                                         {"disp", 26}, {"path", 255}, {"TUID", 64}};

constexpr int kIdWidth = 64;
constexpr int kNumericWidth = 25;
constexpr int kTextWidth = 255;
// Text notes shorter than this go into the resource table itself.
constexpr uint32_t kInlineNoteLimit = 254;
// dBASE field names hold at most this many bytes.
constexpr size_t kFieldNameBytes = 10;

const char* const kLookupName = "_FieldLookup.dbf";
const char* const kTempSuffix = "~writing";

SAHooks utf8Hooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    return hooks;
}

toolkit::Logger* logger(const char* step) {
    return toolkit::Logger::get(String("vantorel::shpkit::ShpConverter::") + step);
}

String joinPath(const String& folder, const String& name) {
    if (folder.isEmpty() || folder.endsWith("/"))
        return folder + name;
    return folder + "/" + name;
}

String fileNameOf(const String& path) {
    const std::string text = path.toStdString();
    const size_t slash = text.find_last_of('/');
    return String(slash == std::string::npos ? text : text.substr(slash + 1));
}

// ---- Texts cut to a field ---------------------------------------------------

// The longest run of whole leading characters within maxBytes.
std::string cutUtf8(const std::string& text, size_t maxBytes) {
    return text.substr(0, toolkit::utf8::cutLength(text.data(), text.size(), maxBytes));
}

// The UTF-8 text in the codec; failures counts what could not be
// converted (dropped).
std::string encodeText(const std::string& utf8, int32_t codecId, unsigned* failures) {
    if (failures)
        *failures = 0;
    if (codecId == toolkit::kCodecUtf8 || utf8.empty())
        return utf8;
    toolkit::EncodedText encoded(codecId, toolkit::kCodecUtf8, utf8.c_str());
    if (failures)
        *failures = encoded.failures();
    if (!encoded.bytes() || encoded.length() < encoded.unitSize())
        return std::string();
    return std::string(reinterpret_cast<const char*>(encoded.bytes()), encoded.length() - encoded.unitSize());
}

// The encoded form of the longest run of whole leading characters of utf8
// whose encoding fits the field: the table writer would cut the bytes
// anywhere, even inside a character, and such a record no longer reads.
std::string encodeForField(const std::string& utf8, int32_t codecId, int width) {
    const size_t limit = static_cast<size_t>(width);
    if (codecId == toolkit::kCodecUtf8)
        return cutUtf8(utf8, limit);
    std::string source = cutUtf8(utf8, limit * 4);
    std::string encoded = encodeText(source, codecId, nullptr);
    while (encoded.size() > limit && !source.empty()) {
        source.resize(toolkit::utf8::cutLength(source.data(), source.size(), source.size() - 1));
        encoded = encodeText(source, codecId, nullptr);
    }
    return encoded;
}

void writeField(DBFHandle table, int record, int field, const std::string& bytes) {
    DBFWriteStringAttribute(table, record, field, bytes.c_str());
}

[[noreturn]] void throwEncodingFailure(const String& text, int32_t codecId) {
    const toolkit::Codec* codec = toolkit::findCodec(codecId);
    const std::string lines = std::string(toolkit::translate("The application is not able to export the string ")) +
                              "\"" + text.toStdString() + "\"." + "\n" +
                              toolkit::translate(" It is not a valid %s encoded string.") + "\n" +
                              toolkit::translate(" Please modify your Character Encoding preference and try again.");
    const String message = String::format(lines.c_str(), codec ? codec->name : "UNKNOWN");
    throw common::AdHocException(message.c_str());
}

// Writes the text in the codec, cut to the field at a character boundary;
// throws when the codec cannot hold it.
void writeText(DBFHandle table, const String& text, int record, int field, int32_t codecId) {
    const std::string utf8 = text.toStdString();
    if (codecId != toolkit::kCodecUtf8) {
        unsigned failures = 0;
        encodeText(utf8, codecId, &failures);
        if (failures != 0 || !toolkit::findCodec(codecId))
            throwEncodingFailure(text, codecId);
    }
    int width = kTextWidth;
    DBFGetFieldInfo(table, field, nullptr, &width, nullptr);
    writeField(table, record, field, encodeForField(utf8, codecId, width));
}

template <size_t N>
void addFields(DBFHandle table, const FieldSpec (&fields)[N]) {
    for (const FieldSpec& field : fields)
        DBFAddField(table, field.name, FTString, field.width, 0);
}

// ---- Files written under temporary names ------------------------------------

// A table or shapefile set written under temporary names beside its final
// ones; commit renames each file over the final one, and a set that is not
// committed is removed.
class PendingSet {
public:
    explicit PendingSet(const String& finalBase) : finalBase_(finalBase), tempBase_(finalBase + kTempSuffix) {}
    ~PendingSet() {
        if (!committed_)
            discard();
    }
    PendingSet(const PendingSet&) = delete;
    PendingSet& operator=(const PendingSet&) = delete;

    const String& tempBase() const { return tempBase_; }

    // False when a file could not take its final name.
    bool commit() {
        committed_ = true;
        bool whole = true;
        for (const char* extension : kExtensions) {
            const std::string from = (tempBase_ + extension).toStdString();
            std::FILE* probe = std::fopen(from.c_str(), "rb");
            if (!probe)
                continue;
            std::fclose(probe);
            whole = std::rename(from.c_str(), (finalBase_ + extension).c_str()) == 0 && whole;
        }
        return whole;
    }

    void discard() {
        for (const char* extension : kExtensions)
            std::remove((tempBase_ + extension).c_str());
    }

private:
    static constexpr const char* kExtensions[] = {".shx", ".dbf", ".cpg", ".shp"};
    String finalBase_;
    String tempBase_;
    bool committed_ = false;
};

// ---- Markups ------------------------------------------------------------------

bool isIconStyled(const Twixie& markup) {
    const twx::TwxStyle* style = markup.getStyle();
    return style && style->getKind() == twx::TwxIconStyle::kKind;
}

String typeText(const Twixie& markup) {
    const twx::TwxGeometry& geometry = markup.getGeometry();
    switch (geometry.kind()) {
    case twx::TwxGeometry::kPoint:
        return String(isIconStyled(markup) ? "Stamp" : "Text");
    case twx::TwxGeometry::kPolygon:
        return String("Polygon");
    default:
        return String(geometry.coordinates().count() == 2 ? "Line" : "PolyLine");
    }
}

const char* setSuffix(int shapeType) {
    switch (shapeType) {
    case SHPT_POINTZ:
        return "-point";
    case SHPT_POLYGONZ:
        return "-polygon";
    default:
        return "-arc";
    }
}

bool isSkippedForm(const String& id) {
    static const char* const kSkipped[] = {"twx/author/1.0", "twx/store/1.0",  "twx/store/1.1", "twx/store/1.2",
                                           "twx/twixie/1.0", "twx/twixie/1.1", "twx/twixie/1.2"};
    for (const char* skipped : kSkipped) {
        if (id == skipped)
            return true;
    }
    return false;
}

bool isNumericField(const TwxSchemaField& field) {
    return field.type == TwxSchemaField::kInt && field.readonly;
}

// ---- Field names --------------------------------------------------------------

bool isAsciiText(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

std::string fieldNameCandidate(const std::string& name) {
    if (!isAsciiText(name))
        return name;
    std::string candidate;
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            candidate += c;
        else if (c == '_' || c == ' ')
            candidate += '_';
    }
    return candidate;
}

std::string fieldNamePrefix(const std::string& candidate) {
    if (isAsciiText(candidate))
        return candidate.substr(0, 7);
    // Six bytes, and the rest of a character that the sixth byte splits.
    size_t end = toolkit::utf8::cutLength(candidate.data(), candidate.size(), 6);
    if (end < std::min<size_t>(6, candidate.size())) {
        const auto* at = reinterpret_cast<const unsigned char*>(candidate.data()) + end;
        end += size_t(toolkit::utf8::validLength(at, at + (candidate.size() - end)));
    }
    return candidate.substr(0, end);
}

std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool isTaken(const StringVec& taken, const std::string& name) {
    return taken.find(String(upperAscii(name))) >= 0;
}

// prefix, "_" and the number, the prefix cut at a character boundary so
// that the whole name fits a dBASE field name.
std::string numberedName(const std::string& prefix, int number) {
    const std::string suffix = "_" + std::to_string(number);
    return cutUtf8(prefix, kFieldNameBytes > suffix.size() ? kFieldNameBytes - suffix.size() : 0) + suffix;
}

bool fieldsMatch(DBFHandle table, const FieldSpec* fields, int count) {
    if (DBFGetFieldCount(table) != count)
        return false;
    for (int i = 0; i < count; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        if (DBFGetFieldInfo(table, i, name, &width, nullptr) != FTString || width != fields[i].width)
            return false;
        if (upperAscii(name) != upperAscii(fields[i].name))
            return false;
    }
    return true;
}

} // namespace

// ---- Configuration and converter ----------------------------------------------

ShpConverter::ExportConfig::ExportConfig(const twx::TwxExporter::Opts& options) : twx::TwxExporter::Opts(options) {
    if (const auto* config = dynamic_cast<const ExportConfig*>(&options)) {
        flat = config->flat;
        codePageName = config->codePageName;
    } else {
        flat = toolkit::OptionSet(String("ie ") + options.options).getBool("flat", false);
    }
}

ShpConverter::ShpConverter() {
    for (const FieldSpec& field : kBaseFields)
        baseFields.add(String(field.name));
}

ShpConverter::~ShpConverter() = default;

// ---- The export -----------------------------------------------------------------

namespace {

String basePathOf(const ShpConverter::ExportConfig& config) {
    return joinPath(config.folder.text(), config.name);
}

// The markups of one geometry kind, not owning.
std::unique_ptr<TwixieCollection> emptyList(twx::TwxStore& store) {
    return std::make_unique<TwixieCollection>(&store, false);
}

} // namespace

bool ShpConverter::createShapefiles(ExportConfig& exportConfig, twx::TwxStore& store) {
    config = &exportConfig;
    sourceStore = &store;
    config->codePageName = codePageNameForCodec(config->encoding);
    const String basePath = basePathOf(*config);

    std::unique_ptr<TwixieCollection> markups(
        store.provider().selectTwixies(twx::BasicTwixieComparer::instance(), nullptr));

    if (!config->flat) {
        std::unique_ptr<twx::TwxCollection<String>> formIds(store.schemas().keys());
        for (const String* id : *formIds) {
            if (const TwxSchema* form = store.schemas().find(*id))
                writeFormTable(*form);
        }
    }

    std::unique_ptr<TwixieCollection> points = emptyList(store);
    std::unique_ptr<TwixieCollection> polygons = emptyList(store);
    std::unique_ptr<TwixieCollection> polylines = emptyList(store);
    for (Twixie* markup : *markups) {
        const int32_t kind = markup->getGeometry().kind();
        if (kind == twx::TwxGeometry::kPoint) {
            points->append(markup);
        } else if (kind == twx::TwxGeometry::kPolygon) {
            if (markup->geometry() && !twx::isClockwiseRing(markup->geometry()->coordinates()))
                twx::reverseRing(markup->geometry()->coordinates());
            polygons->append(markup);
        } else if (kind == twx::TwxGeometry::kPolyLine) {
            polylines->append(markup);
        } else {
            logger("createShapefiles")->error(String::format("unkown geometry: %d", kind), __func__, __LINE__);
        }
    }

    bool written = false;
    if (!config->flat) {
        if (!writeBaseDbf(basePath, *markups))
            return false;
        writePrj(basePath, store.getCoordSys().toSrsText());
        written = true;
    }
    const std::pair<TwixieCollection*, int> sets[] = {
        {points.get(), SHPT_POINTZ}, {polygons.get(), SHPT_POLYGONZ}, {polylines.get(), SHPT_ARCZ}};
    for (const auto& [list, shapeType] : sets) {
        if (!list->isEmpty() && writeBaseShapes(*list, basePath, shapeType))
            written = true;
    }
    if (!written)
        return false;

    if (!config->flat) {
        twx::TwxExporter::Opts storeOptions;
        store.writeWith(config->folder.text(), String(), storeOptions);
        if (!writeResourceFile(basePath, *markups))
            return false;
    }
    return writeManifest(basePath);
}

// ---- Base table -----------------------------------------------------------------

namespace {

void writeBaseRecord(const ShpConverter::ExportConfig& config, const Twixie& markup, DBFHandle table, int record) {
    const int32_t codec = config.encoding;
    writeText(table, markup.getDescription(), record, 0, codec);
    writeText(table, typeText(markup), record, 1, codec);
    writeText(table, markup.getSnippet(), record, 2, codec);
    const String* firstTag = markup.tags().isEmpty() ? nullptr : markup.tags().itemAt(0);
    writeText(table, firstTag ? *firstTag : String(), record, 3, codec);
    writeText(table, twx::nowTimestamp(), record, 4, codec);
    if (!config.sourcePath.text().isEmpty())
        writeText(table, config.sourcePath.text(), record, 5, codec);
    if (markup.usesSchema(String("twx/author/1.0"), true)) {
        writeText(table, twx::getAuthorName(markup), record, 6, codec);
        writeText(table, twx::getAuthorTitle(markup), record, 7, codec);
        writeText(table, twx::getAuthorOrgName(markup), record, 8, codec);
        writeText(table, twx::getAuthorOrgUnit(markup), record, 9, codec);
        writeText(table, twx::getAuthorEmail(markup), record, 10, codec);
    }
    if (config.flat)
        return;
    writeText(table, markup.getTimestamp(), record, 11, codec);
    writeText(table, markup.getModifiedTimestamp(), record, 12, codec);
    writeText(table, markup.getDevice(), record, 13, codec);
    writeText(table, markup.getProducer(), record, 14, codec);
    writeText(table, markup.getName(), record, 15, codec);
    writeText(table, markup.getId().toText(), record, 16, codec);
    writeText(table, markup.getUser(), record, 17, codec);
}

} // namespace

bool ShpConverter::writeBaseDbf(const String& basePath, const TwixieCollection& markups) {
    const String path = basePath + ".dbf";
    PendingSet pending(basePath);
    SAHooks hooks = utf8Hooks();
    DBFHandle table = DBFCreateLL((pending.tempBase() + ".dbf").c_str(), config->codePageName.c_str(), &hooks);
    if (!table) {
        logger("writeBaseDbf")->error(String::format("Failed to create dbf file: %s", path.c_str()), __func__,
                                      __LINE__);
        return false;
    }
    addFields(table, kBaseFields);
    try {
        int record = 0;
        for (const Twixie* markup : markups)
            writeBaseRecord(*config, *markup, table, record++);
    } catch (...) {
        DBFClose(table);
        throw;
    }
    DBFClose(table);
    if (!pending.commit()) {
        logger("writeBaseDbf")->error(String::format("Failed to create dbf file: %s", path.c_str()), __func__,
                                      __LINE__);
        return false;
    }
    files.add(path);
    return true;
}

// ---- Shapefile sets ---------------------------------------------------------------

bool ShpConverter::writeBaseShapes(const TwixieCollection& markups, const String& basePath, int shapeType) {
    const String setPath = basePath + setSuffix(shapeType);
    PendingSet pending(setPath);
    SAHooks hooks = utf8Hooks();
    SHPHandle shapes = SHPCreateLL(pending.tempBase().c_str(), shapeType, &hooks);
    if (!shapes) {
        logger("writeBaseShapes")->error(String::format("Failed to create shapefile: %s", setPath.c_str()),
                                         __func__, __LINE__);
        return false;
    }
    DBFHandle table = DBFCreateLL((pending.tempBase() + ".dbf").c_str(), config->codePageName.c_str(), &hooks);
    if (!table) {
        SHPClose(shapes);
        logger("writeBaseShapes")->error(String::format("Failed to create dbf file: %s", (setPath + ".dbf").c_str()),
                                         __func__, __LINE__);
        return false;
    }
    if (config->flat) {
        for (int i = 0; i < kFlatFieldCount; ++i)
            DBFAddField(table, kBaseFields[i].name, FTString, kBaseFields[i].width, 0);
    } else {
        DBFAddField(table, "TUID", FTString, kIdWidth, 0);
    }

    String srsText;
    try {
        int record = 0;
        for (const Twixie* markup : markups) {
            if (record == 0)
                srsText = markup->getCoordSys().toSrsText();
            const twx::TwxCoordCollection& coordinates = markup->getGeometry().coordinates();
            std::vector<double> x, y, z;
            for (const twx::TwxCoord* coord : coordinates) {
                x.push_back(coord->x);
                y.push_back(coord->y);
                z.push_back(coord->z);
            }
            // A polygon's ring is closed in the file, as shapefile readers
            // require, also when the markup holds it open.
            if (shapeType == SHPT_POLYGONZ && !coordinates.isEmpty() &&
                !coordinates.itemAt(coordinates.count() - 1)->equals(*coordinates.itemAt(0))) {
                x.push_back(x.front());
                y.push_back(y.front());
                z.push_back(z.front());
            }
            const int partStart = 0;
            SHPObject* shape = SHPCreateObject(shapeType, -1, 1, &partStart, nullptr, static_cast<int>(x.size()),
                                               x.data(), y.data(), z.data(), nullptr);
            const int written = shape ? SHPWriteObject(shapes, -1, shape) : -1;
            SHPDestroyObject(shape);
            if (written < 0)
                throw twx::TwxException(String::format("Failed to write shape %d of %s", record, setPath.c_str()));
            if (config->flat)
                writeBaseRecord(*config, *markup, table, record);
            else
                writeText(table, markup->getId().toText(), record, 0, config->encoding);
            ++record;
        }
    } catch (...) {
        SHPClose(shapes);
        DBFClose(table);
        throw; // the pending set removes its files
    }
    SHPClose(shapes);
    DBFClose(table);
    if (!pending.commit()) {
        logger("writeBaseShapes")->error(String::format("Failed to create shapefile: %s", setPath.c_str()),
                                         __func__, __LINE__);
        return false;
    }
    if (!srsText.isEmpty())
        writePrj(setPath, srsText);
    files.add(setPath + ".shp");
    files.add(setPath + ".dbf");
    files.add(setPath + ".shx");
    return true;
}

// ---- Form tables --------------------------------------------------------------------

String ShpConverter::cleanName(const String& text) {
    std::string clean = text.toStdString();
    for (char& c : clean) {
        switch (c) {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*': case '.':
            c = '_';
            break;
        default:
            break;
        }
    }
    return String(clean);
}

namespace {

// The form's fields (own and inherited) in display order, as its table
// lists them.
std::vector<TwxSchemaField> orderedFields(const TwxSchema& schema) {
    std::unique_ptr<twx::TwxCollection<TwxSchemaField>> fields(schema.getAllFields(true));
    std::vector<TwxSchemaField> result;
    for (const TwxSchemaField* field : *fields)
        result.push_back(*field);
    return result;
}

struct FormColumn {
    String group; // empty for the form's own fields
    TwxSchemaField field;
    bool numeric;
};

} // namespace

void ShpConverter::writeFormTable(const TwxSchema& form) {
    if (isSkippedForm(form.id))
        return;
    const String formRef = String("#") + form.id;
    std::unique_ptr<TwixieCollection> users(
        sourceStore->provider().selectTwixies(twx::BasicTwixieComparer::bySchema(), &formRef));
    if (!users || users->isEmpty())
        return;

    const String cleanedId = cleanName(form.id);
    const String tableBase = basePathOf(*config) + "-tab-" + cleanedId;
    PendingSet pending(tableBase);
    SAHooks hooks = utf8Hooks();
    DBFHandle table = DBFCreateLL((pending.tempBase() + ".dbf").c_str(), config->codePageName.c_str(), &hooks);
    if (!table) {
        logger("writeFormTable")->error(String::format("Failed to create dbf file: %s", (tableBase + ".dbf").c_str()),
                                        __func__, __LINE__);
        return;
    }

    // Columns: the form's fields, then each group's, then the markup id.
    std::vector<FormColumn> columns;
    StringVec takenNames;
    takenNames.add(String("TUID"));
    auto addColumns = [&](const TwxSchema& schema, const String& group) {
        for (const TwxSchemaField& field : orderedFields(schema)) {
            const String name = makeFieldName(field, cleanedId, cleanName(schema.id), takenNames);
            const bool numeric = isNumericField(field);
            DBFAddField(table, name.c_str(), numeric ? FTInteger : FTString, numeric ? kNumericWidth : kTextWidth, 0);
            columns.push_back({group, field, numeric});
        }
    };
    addColumns(form, String());
    for (const TwxSchema* group : form.groups())
        addColumns(*group, group->id);
    const int idField = DBFAddField(table, "TUID", FTString, kIdWidth, 0);

    // Values in the export encoding: the code page named in the ".cpg",
    // else the encoding itself, as the base tables are written.
    int32_t valueCodec = codecIdForCodePage(config->codePageName);
    if (valueCodec == 0)
        valueCodec = config->encoding;

    int record = 0;
    try {
        for (const Twixie* markup : *users) {
            std::unique_ptr<twx::TwxCollection<twx::TwxSchemaData>> records(markup->getSchemaDataFor(formRef));
            for (const twx::TwxSchemaData* data : *records) {
                for (size_t i = 0; i < columns.size(); ++i) {
                    String value;
                    data->getValueOr(columns[i].group, columns[i].field.name, value);
                    const int field = static_cast<int>(i);
                    if (columns[i].numeric)
                        DBFWriteIntegerAttribute(table, record, field, std::atoi(value.c_str()));
                    else
                        writeField(table, record, field, encodeForField(value.toStdString(), valueCodec, kTextWidth));
                }
                writeText(table, markup->getId().toText(), record, idField, config->encoding);
                ++record;
            }
        }
    } catch (...) {
        DBFClose(table);
        throw;
    }
    DBFClose(table);
    if (!pending.commit()) {
        logger("writeFormTable")->error(String::format("Failed to create dbf file: %s", (tableBase + ".dbf").c_str()),
                                        __func__, __LINE__);
        return;
    }
    files.add(tableBase + ".dbf");
}

String ShpConverter::makeFieldName(const TwxSchemaField& field, const String& cleanedFormId, const String& groupId,
                                   StringVec& takenNames) {
    const String lookupPath = joinPath(config->folder.text(), kLookupName);
    SAHooks hooks = utf8Hooks();
    DBFHandle lookup = DBFOpenLL(lookupPath.c_str(), "rb+", &hooks);
    bool sixFields = true;
    if (lookup) {
        if (fieldsMatch(lookup, kOldLookupFields, 4)) {
            sixFields = false;
        } else if (!fieldsMatch(lookup, kLookupFields, 6)) {
            DBFClose(lookup);
            lookup = nullptr;
            std::remove(lookupPath.c_str());
            std::remove(joinPath(config->folder.text(), "_FieldLookup.cpg").c_str());
        }
    }
    if (!lookup) {
        lookup = DBFCreateLL(lookupPath.c_str(), config->codePageName.c_str(), &hooks);
        if (lookup) {
            addFields(lookup, kLookupFields);
            files.add(lookupPath);
        }
    }

    const std::string candidate = fieldNameCandidate(field.name.toStdString());
    std::string name;
    if (candidate.size() <= kFieldNameBytes - 1 && !candidate.empty() && !isTaken(takenNames, candidate)) {
        name = candidate;
    } else {
        const std::string prefix = fieldNamePrefix(candidate.empty() ? std::string("field") : candidate);
        int highest = -1;
        // Without a lookup table the names are still unique within this one.
        const int records = lookup ? DBFGetRecordCount(lookup) : 0;
        for (int i = 0; i < records; ++i) {
            if (cleanedFormId.toStdString() != DBFReadStringAttribute(lookup, i, 1))
                continue;
            const std::string existing = DBFReadStringAttribute(lookup, i, 0);
            if (existing.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string after = existing.size() > prefix.size() + 1 ? existing.substr(prefix.size() + 1) : "";
            highest = std::max(highest, std::atoi(after.c_str()));
        }
        int number = highest + 1;
        name = numberedName(prefix, number);
        while (isTaken(takenNames, name))
            name = numberedName(prefix, ++number);
    }
    takenNames.add(String(upperAscii(name)));
    if (!lookup)
        return String(name);

    const int record = DBFGetRecordCount(lookup);
    DBFWriteStringAttribute(lookup, record, 0, name.c_str());
    DBFWriteStringAttribute(lookup, record, 1, cleanedFormId.c_str());
    const std::string values[] = {groupId.toStdString(), field.name.toStdString(), field.displayName.toStdString(),
                                  field.values.toStdString()};
    const int first = sixFields ? 0 : 1;
    const int last = sixFields ? 4 : 3;
    for (int i = first; i < last; ++i)
        writeField(lookup, record, 2 + i - first, cutUtf8(values[i], kTextWidth));
    DBFClose(lookup);
    return String(name);
}

// ---- Resource table -------------------------------------------------------------------

namespace {

enum ResourceField { kResourceRuid = 0, kResourceName, kResourceType, kResourceDisp, kResourcePath, kResourceTuid };

// A resource id for the 36-character "RUID" field: the dashed form without
// the "TWXUUID-" prefix, which TwxUuid::fromText reads back as the same id;
// the prefixed text would be cut.
String resourceIdText(const twx::TwxResource& resource) {
    const String text = resource.id().toText();
    const String prefix(twx::TwxUuid::kPrefix);
    if (!resource.id().isVerbatim() && text.startsWith(prefix))
        return String(text.toStdString().substr(std::strlen(twx::TwxUuid::kPrefix)));
    return text;
}

void writeResourceRecord(ShpConverter& converter, const twx::TwxResource& resource, DBFHandle table, int record,
                         const String& markupId, const String& name, const String& folder) {
    const int32_t codec = converter.config->encoding;
    writeText(table, resourceIdText(resource), record, kResourceRuid, codec);
    writeText(table, name, record, kResourceName, codec);
    writeText(table, resource.contentType(), record, kResourceType, codec);
    const bool note = twx::isNoteContentType(resource.contentType());
    const std::string bytes =
        resource.data() ? std::string(reinterpret_cast<const char*>(resource.data()), resource.size()) : std::string();
    if (note && resource.size() < kInlineNoteLimit) {
        writeText(table, String("inline"), record, kResourceDisp, codec);
        writeText(table, String(bytes), record, kResourcePath, codec);
    } else {
        writeText(table, String("attach"), record, kResourceDisp, codec);
        if (note) {
            const String fileName = resource.id().toText() + ".txt";
            if (std::FILE* file = std::fopen(joinPath(folder, fileName).c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), file);
                std::fclose(file);
            }
            writeText(table, fileName, record, kResourcePath, codec);
        } else {
            writeText(table, resource.getName(), record, kResourcePath, codec);
        }
    }
    writeText(table, markupId, record, kResourceTuid, codec);
}

twx::TwxResource* findResource(const twx::TwxStore& store, const String& name) {
    const twx::TwxRef ref(name, String());
    if (!store.hasResource(ref))
        return nullptr;
    return store.getResource(ref);
}

} // namespace

bool ShpConverter::writeResourceFile(const String& basePath, const TwixieCollection& markups) {
    const String tableBase = basePath + "-resource";
    PendingSet pending(tableBase);
    SAHooks hooks = utf8Hooks();
    DBFHandle table = DBFCreateLL((pending.tempBase() + ".dbf").c_str(), config->codePageName.c_str(), &hooks);
    if (!table) {
        logger("writeResourceFile")
            ->error(String::format("Failed to create resource file: %s", (tableBase + ".dbf").c_str()), __func__,
                    __LINE__);
        return false;
    }
    addFields(table, kResourceFields);
    const String folder = config->folder.text();
    const int32_t codec = config->encoding;
    StringVec written;
    int record = 0;
    try {
        for (Twixie* markup : markups) {
            const String markupId = markup->getId().toText();
            for (const String* link : markup->links()) {
                writeText(table, String(), record, kResourceRuid, codec);
                writeText(table, String(), record, kResourceName, codec);
                writeText(table, String("text/text"), record, kResourceType, codec);
                writeText(table, String("link"), record, kResourceDisp, codec);
                writeText(table, *link, record, kResourcePath, codec);
                writeText(table, markupId, record, kResourceTuid, codec);
                ++record;
            }
            for (twx::TwxAttachment* attachment : markup->attachments()) {
                twx::TwxResource* resource = nullptr;
                try {
                    resource = attachment->getResource();
                } catch (const twx::TwxException&) {
                    continue; // an attachment whose resource is gone has nothing to list
                }
                writeResourceRecord(*this, *resource, table, record++, markupId, attachment->name, folder);
                written.add(resource->getName());
            }
            if (isIconStyled(*markup)) {
                const String href = static_cast<const twx::TwxIconStyle*>(markup->getStyle())->getHref();
                if (href != "__defaulticon.png") {
                    if (twx::TwxResource* icon = findResource(*sourceStore, href)) {
                        writeResourceRecord(*this, *icon, table, record++, markupId, String(), folder);
                        written.add(icon->getName());
                    }
                }
            }
        }
        std::unique_ptr<twx::TwxCollection<String>> ids(sourceStore->listResourceIds());
        for (const String* id : *ids) {
            if (written.find(*id) >= 0)
                continue;
            twx::TwxResource* resource = findResource(*sourceStore, *id);
            writeText(table, resource ? resourceIdText(*resource) : *id, record, kResourceRuid, codec);
            writeText(table, String(), record, kResourceName, codec);
            writeText(table, resource ? resource->contentType() : String(), record, kResourceType, codec);
            writeText(table, String("attach"), record, kResourceDisp, codec);
            writeText(table, resource ? resource->getName() : *id, record, kResourcePath, codec);
            ++record;
        }
    } catch (...) {
        DBFClose(table);
        throw;
    }
    DBFClose(table);
    if (!pending.commit()) {
        logger("writeResourceFile")
            ->error(String::format("Failed to create resource file: %s", (tableBase + ".dbf").c_str()), __func__,
                    __LINE__);
        return false;
    }
    files.add(tableBase + ".dbf");
    return true;
}

// ---- Coordinate systems and manifest -----------------------------------------------

void ShpConverter::writePrj(const String& path, const String& srsText) {
    const String prjPath = path + ".prj";
    std::FILE* file = std::fopen(prjPath.c_str(), "w");
    if (!file)
        return;
    const String wkt = geokit::CoordSys(srsText).toEsriWkt();
    std::fputs(wkt.c_str(), file);
    std::fclose(file);
    files.add(prjPath);
}

bool ShpConverter::writeManifest(const String& basePath) {
    const String manifestPath = basePath + ".shm";
    files.prepend(manifestPath);
    std::FILE* file = std::fopen(manifestPath.c_str(), "w");
    if (!file)
        return true;
    for (uint32_t i = 0; i < files.count(); ++i) {
        std::fputs(fileNameOf(files[i]).c_str(), file);
        std::fputs("\r\n", file);
    }
    std::fclose(file);
    return true;
}

} // namespace vantorel::shpkit
