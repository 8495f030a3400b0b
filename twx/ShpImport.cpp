// Reading shapefile sets into a store: sets described by a ".shm" manifest
// (markups with their ids, texts, forms and resources) and plain shapefiles
// from any source.
//
// Markups, base records and lookup records are indexed by id or name once,
// so that an import stays linear in the number of records.

#include "twx/ShpConverter.h"
#include "twx/ShpReadFile.h"

#include "geokit/CoordSys.h"
#include "toolkit/Exception.h"
#include "toolkit/Translate.h"
#include "toolkit/UtfSeq.h"
#include "toolkit/codecs/Codec.h"
#include "toolkit/logging/Logger.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxArchive.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxException.h"
#include "twx/TwxFiles.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxImportBound.h"
#include "twx/TwxRef.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxUuid.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

namespace vantorel::shpkit {

using toolkit::String;
using twx::Twixie;
using twx::TwxSchema;
using twx::TwxSchemaField;
using twx::TwxStore;

namespace {

// Every converter made here has this id as its target, and convertText also falls back to it as a
// source when the chosen codec fails.
const int32_t kUtf8Codec = 4;

const char* const kReadLogger = "vantorel::shpkit::ShpConverter::readShapefiles";
const char* const kConstructLogger = "vantorel::shpkit::ShpConverter::constructTwixie";
const char* const kAddLogger = "vantorel::shpkit::ShpConverter::addTwixiesToStore";
const char* const kResourceLogger = "vantorel::shpkit::ShpConverter::loadResources";

// Columns of the base table (and of flat shape tables).
enum BaseColumn {
    // Positions count from 0 and values are read by place, not by column name, so a reordered
    // table would fill the wrong properties. The gaps, such as 1 and 12, are columns that
    // applyBaseRecord does not read.
    kComment = 0,
    kSubject = 2,
    kCategory = 3,
    kAuthName = 6,
    kAuthTitle = 7,
    kAuthOrg = 8,
    kAuthUnit = 9,
    kAuthEmail = 10,
    kCreateDate = 11,
    kDevice = 13,
    kProducer = 14,
    kName = 15,
    kTuid = 16,
    kUser = 17,
};

void logError(const char* loggerName, const String& message) {
    toolkit::Logger::get(String(loggerName))->error(message, String(loggerName), 0);
}

void logInfo(const char* loggerName, const String& message) {
    toolkit::Logger::get(String(loggerName))->info(message, String(loggerName), 0);
}

// The most polygons one multipatch shape makes, against files whose shapes
// hold a patch for every few bytes; the patches past it are counted.
constexpr size_t kMaxPatches = 1000;

// What the markups of a plain shapefile may expand to (TwxImportBound.h),
// judged from its index before a shape is read: a record makes a markup, a
// multipoint record one per point and a multipatch record one per patch (at
// most kMaxPatches), none of which takes less than 16 bytes of the record
// after its 40 bytes of type, box and count; and each markup holds at most
// the table's record length of texts.
twx::TwxExpansion plainExpansion(const SHPInfo& shapes, DBFHandle table) {
    constexpr uint64_t kRecordHead = 40;
    const int type = shapes.nShapeType;
    const bool multipoint = type == SHPT_MULTIPOINT || type == SHPT_MULTIPOINTZ || type == SHPT_MULTIPOINTM;
    const bool multipatch = type == SHPT_MULTIPATCH;
    twx::TwxExpansion expansion;
    for (int index = 0; index < shapes.nRecords; ++index) {
        // Without a size array each record counts as 0 bytes, which the next step turns into one
        // markup.
        const uint64_t size = shapes.panRecSize ? shapes.panRecSize[index] : 0;
        // A multipoint record of 88 bytes has 48 bytes after its head, so it counts as 3 markups.
        // Testing the size first keeps the unsigned subtraction from wrapping, and the lower limit
        // of 1 lets short records count too.
        const uint64_t parts = std::max<uint64_t>(size > kRecordHead ? (size - kRecordHead) / 16 : 0, 1);
        if (multipoint)
            expansion.markups += parts;
        else if (multipatch)
            expansion.markups += std::min<uint64_t>(parts, kMaxPatches);
        else
            expansion.markups += 1;
    }
    // A negative record length is taken as 0 before the cast, which would otherwise turn it into a
    // huge unsigned number. Without a table no text is expected at all.
    const uint64_t recordBytes = table ? uint64_t(std::max(table->nRecordLength, 0)) : 0;
    expansion.textBytes = expansion.markups * recordBytes;
    return expansion;
}

// Closes the shapefile when its ShapeFile goes out of scope, so the early returns and exceptions
// of the import need no cleanup of their own.
struct ShpCloser {
    void operator()(SHPInfo* shapes) const {
        if (shapes)
            SHPClose(shapes);
    }
};
using ShapeFile = std::unique_ptr<SHPInfo, ShpCloser>;

// Does the same for a single shape, which SHPReadObject allocates anew on each call and leaves to
// its caller to free.
struct ShapeObjectDeleter {
    void operator()(SHPObject* object) const {
        if (object)
            SHPDestroyObject(object);
    }
};

// A file that cannot be opened comes back as an empty pointer, and the callers test for that
// before they ask for its shapes.
ShapeFile openShapes(const String& path) {
    return ShapeFile(openShapesForReading(path.c_str()));
}

// Bytes no codec takes, as a message shows them (at most the first 64).
String escapedBytes(const char* raw) {
    constexpr size_t kShown = 64;
    return String(toolkit::escapedBytes(raw, std::strlen(raw), kShown).c_str());
}

// The error code form of is_regular_file does not throw: a path that cannot be examined counts as
// missing, and so does a folder of that name.
bool fileExists(const String& path) {
    std::error_code error;
    return !path.isEmpty() && std::filesystem::is_regular_file(std::filesystem::path(path.c_str()), error);
}

// The whole file as text; empty when missing.
String readFileText(const String& path) {
    uint32_t size = 0;
    std::unique_ptr<unsigned char[]> bytes;
    if (!twx::readWholeFile(path, size, bytes) || !bytes)
        return String();
    // The buffer need not end in a NUL, so its size bounds the copy. The text itself then ends at
    // the first NUL in the file, if there is one.
    return String(std::string(reinterpret_cast<const char*>(bytes.get()), size).c_str());
}

bool listsFile(const toolkit::StringVec& files, const String& name) {
    for (uint32_t i = 0; i < files.count(); ++i)
        if (*files.at(i) == name)
            return true;
    return false;
}

// Ids are compared as parsed uuids and not as text, so an id read from a table and one taken from
// a markup with getId() meet under the same key.
twx::TwxUuidKey idKey(const String& idText) {
    return twx::TwxUuidKey(twx::TwxUuid::fromText(idText));
}

// "parent$group" split at its first "$"; group empty without one.
void splitFormName(const String& formName, String& parent, String& group) {
    // "survey$site" gives parent "survey" and group "site". A later "$" stays in the group:
    // "a$b$c" gives "a" and "b$c".
    const int dollar = formName.find('$');
    if (dollar < 0) {
        parent = formName;
        group = String();
        return;
    }
    parent = formName.substring(0, unsigned(dollar));
    group = formName.substring(unsigned(dollar) + 1);
}

int32_t plainFieldType(DBFFieldType type) {
    switch (type) {
    case FTInteger:
        return TwxSchemaField::kInt;
    case FTDouble:
        return TwxSchemaField::kDouble;
    case FTLogical:
        return TwxSchemaField::kBool;
    // Dates and types that are not known fall here as well, so their values are kept as the text
    // that stands in the table.
    default:
        return TwxSchemaField::kString;
    }
}

int32_t formFieldType(DBFFieldType type, int decimals) {
    // Shapelib reports a wide number column as double even when it has no decimals. Form columns
    // of that sort become integers here, while plain shapefiles keep the double.
    if (type == FTDouble)
        return decimals > 0 ? TwxSchemaField::kDouble : TwxSchemaField::kInt;
    return plainFieldType(type);
}

// Whether a ".prj" text is a valid spatial-reference text. The files of a
// set, and sets read one after another, mostly carry the same text, and
// parsing it costs as much as reading a thousand points: the last text
// found valid is kept, per thread, and a text equal to it passes at once.
// The text is kept as bytes of its own, shared with no other text.
bool isValidPrjText(const String& text) {
    thread_local std::string lastValid;
    const char* bytes = text.c_str();
    // Until a valid text has been seen lastValid is empty, and the first test keeps an empty text
    // from passing as equal to it.
    if (!lastValid.empty() && lastValid == bytes)
        return true;
    if (!geokit::CoordSys::isValidCoordSysText(text))
        return false;
    // Texts that fail are not remembered, so an invalid one is parsed again each time it comes up.
    lastValid = bytes;
    return true;
}

// The store's coordinate system from a ".prj" text; false when the text is
// no valid spatial-reference text.
bool applyPrj(const String& text, TwxStore& store) {
    // The store is left untouched on failure, and the caller decides whether that ends the import
    // or is just logged.
    if (!isValidPrjText(text))
        return false;
    store.setCoordSys(text);
    return true;
}

// The text of a conversion to UTF-8, up to its first NUL.
String decodedText(const toolkit::TextConverter& decoder) {
    return decoder.bytes() ? String(reinterpret_cast<const char*>(decoder.bytes())) : String();
}

void addFieldOnce(TwxSchema& schema, const String& name, int32_t type, const String& displayName) {
    auto field = std::make_unique<TwxSchemaField>(name, type, displayName);
    // The schema owns the field once addField accepts it. If it is refused, the unique_ptr still
    // holds the field and frees it.
    if (schema.addField(field.get()))
        field.release();
}

// The bytes of a field of a record in the table's record buffer, as
// DBFReadStringAttribute gives them (up to the first NUL, without leading
// and trailing spaces), found in place: shapelib copies every field byte by
// byte into its work buffer first, which cost a plain import as much as all
// its own work on the values. False when the record cannot be read.
bool fieldBytesInPlace(DBFHandle table, int record, int field, const char*& first, size_t& length) {
    // The row lies in the table's own buffer, so the bytes handed back hold until another record
    // of this table is loaded or the table is closed. Callers copy what they need before then.
    const char* row = DBFReadTuple(table, record);
    if (!row)
        return false;
    // Shapelib's offsets already count the deletion mark at the start of a row, so nothing is
    // added to them.
    const char* begin = row + table->panFieldOffset[field];
    const size_t width = size_t(std::max(table->panFieldSize[field], 0));
    const char* nul = static_cast<const char*>(std::memchr(begin, '\0', width));
    const char* end = nul ? nul : begin + width;
    // A field of spaces alone is used up here, with begin reaching end, and comes back with length
    // 0.
    while (begin < end && *begin == ' ')
        ++begin;
    // Text fields are padded with spaces to their width: the padding is
    // passed eight bytes at a time.
    static constexpr char kSpaces[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    // "Oak" in a field of 80 bytes has 77 spaces after it: nine steps pass 72 of them, then the
    // last eight bytes hold letters and the loop below takes the remaining five. The length test
    // keeps the comparison from reaching back before begin.
    while (end - begin >= 8 && std::memcmp(end - 8, kSpaces, 8) == 0)
        end -= 8;
    while (end > begin && end[-1] == ' ')
        --end;
    first = begin;
    length = size_t(end - begin);
    return true;
}

} // namespace

namespace {

// The bytes of a field as fieldBytesInPlace finds them; false for a field
// or record outside the table, one that cannot be read, or no bytes.
bool rawFieldText(DBFHandle table, int record, int field, const char*& raw, size_t& length) {
    // The bounds are tested here because fieldBytesInPlace indexes the table's offset and size
    // arrays directly with the field number.
    if (!table || record < 0 || field < 0 || record >= DBFGetRecordCount(table) ||
        field >= DBFGetFieldCount(table))
        return false;
    return fieldBytesInPlace(table, record, field, raw, length) && length > 0;
}

} // namespace

String ShpConverter::readText(DBFHandle table, int record, int field) const {
    const char* raw = nullptr;
    size_t length = 0;
    // A blank field, a bad index and an unreadable record all give an empty text, so a caller
    // cannot tell them apart.
    if (!rawFieldText(table, record, field, raw, length))
        return String();
    const int32_t codec = valueCodec(table);
    // Most values come back from decoding as they are: they are copied,
    // and only the others pay for a conversion.
    if (decodesToItself(codec, raw, length))
        return String(raw, unsigned(length));
    String text;
    // The bytes have no NUL of their own at the end of the field, so the message gets a copy cut
    // to length. Throwing ends the read: importPlainShapefile catches this exception and puts a
    // message about the whole file in its place.
    if (!convertText(raw, length, codec, text))
        throw common::AdHocException(
            undecodableTextMessage(table, record, field, std::string(raw, length).c_str()).c_str());
    return text;
}

// Picks the codec for a table's values: the encoding chosen for the import, unless that one leaves
// the matter to the tables and this table's code page maps to a codec.
int32_t ShpConverter::valueCodec(DBFHandle table) const {
    if (!table || !leavesCodePageToTables(encoding))
        return encoding;
    const int32_t own = tableCodec(table);
    // A codec of 0 stands for a code page that gave none, and the import's encoding then applies
    // after all.
    return own != 0 ? own : encoding;
}

// Uses the encoding of the import as it is, without asking a table for its code page.
bool ShpConverter::convertText(const char* raw, size_t length, String& text) const {
    return convertText(raw, length, encoding, text);
}

// Tries the given codec first and UTF-8 second, so a UTF-8 value is still read when another
// encoding was chosen. A result of 0 from convert means success. When both fail, text keeps what
// it held and the caller gets false.
bool ShpConverter::convertText(const char* raw, size_t length, int32_t codec, String& text) const {
    if (codec != kUtf8Codec) {
        toolkit::TextConverter& decoder = decoderFrom(codec);
        if (decoder.convert(raw, length) == 0) {
            text = decodedText(decoder);
            return true;
        }
    }
    toolkit::TextConverter& decoder = decoderFrom(kUtf8Codec);
    if (decoder.convert(raw, length) != 0)
        return false;
    text = decodedText(decoder);
    return true;
}

// Converters are made on first use and kept, one for each source id. They are held by pointer, so
// a reference returned earlier stays good when decoders_ grows. The same converter is handed out
// again for the same id, so callers copy its text before they convert anything else.
toolkit::TextConverter& ShpConverter::decoderFrom(int32_t sourceId) const {
    for (const auto& decoder : decoders_)
        if (decoder->sourceId() == sourceId)
            return *decoder;
    decoders_.push_back(std::make_unique<toolkit::TextConverter>(kUtf8Codec, sourceId));
    return *decoders_.back();
}

String ShpConverter::undecodableTextMessage(DBFHandle table, int record, int field, const char* raw) const {
    String fieldName;
    int width = 0;
    int decimals = 0;
    // A column name that no codec takes comes back with replacement characters instead of an
    // exception, so building this message does not fail over the name.
    readFieldInfo(table, field, fieldName, width, decimals);
    const String file = tableFileName(table);
    return String::format(toolkit::translate("The text of field \"%s\" in record %d of %s cannot be decoded with "
                                             "the chosen character encoding or as UTF-8: %s"),
                          fieldName.c_str(), record + 1, file.c_str(), escapedBytes(raw).c_str());
}

// The path is known for tables opened through openTable. Other handles get a general wording, so
// the messages built on it still read well.
String ShpConverter::tableFileName(DBFHandle table) const {
    const auto path = tablePaths_.find(table);
    return path == tablePaths_.end() ? String(toolkit::translate("a table")) : shownPath(path->second);
}

DbfTable ShpConverter::openTable(const String& path) {
    SAHooks hooks;
    setUpReadHooks(hooks);
    // A table that cannot be opened is returned empty, and each caller decides whether that
    // matters.
    DbfTable table(DBFOpenLL(path.c_str(), "rb", &hooks));
    // A closed table's entries stay until a new table gets its handle.
    if (table) {
        tablePaths_[table.get()] = path;
        // A new table can get the address of one closed before. Without these two erasures it
        // would be decoded with the old table's code page, and its bad column names would be taken
        // as already logged.
        tableCodecs_.erase(table.get());
        loggedNames_.erase(table.get());
    }
    return table;
}

DBFFieldType ShpConverter::readFieldInfo(DBFHandle table, int field, String& name, int& width, int& decimals) const {
    // The results are cleared first, so an index outside the table yields an empty name, width 0
    // and FTInvalid rather than what the caller's variables held before.
    name = String();
    width = 0;
    decimals = 0;
    if (!table || field < 0 || field >= DBFGetFieldCount(table))
        return FTInvalid;
    // The extra byte leaves room for the closing NUL after a name of full length.
    char rawName[XBASE_FLDNAME_LEN_READ + 1] = {};
    const DBFFieldType type = DBFGetFieldInfo(table, field, rawName, &width, &decimals);
    if (*rawName)
        name = decodedFieldName(table, field, rawName);
    return type;
}

// Finds a readable column name in steps: the codec used for the values, the table's own code page,
// the bytes as UTF-8, and last a text with replacement characters. Unlike readText it does not
// throw for bytes it cannot decode, so a bad name does not stop the values from being read.
String ShpConverter::decodedFieldName(DBFHandle table, int field, const char* rawName) const {
    const size_t length = std::char_traits<char>::length(rawName);
    const int32_t codec = valueCodec(table);
    toolkit::TextConverter& chosen = decoderFrom(codec);
    if (chosen.convert(rawName, length) == 0 && chosen.bytes())
        return decodedText(chosen);
    const int32_t own = tableCodec(table);
    // The two differ when an encoding was chosen that overrides the table's code page. When they
    // are the same, the attempt above has already failed with it.
    if (own != 0 && own != codec) {
        toolkit::TextConverter& decoder = decoderFrom(own);
        if (decoder.convert(rawName, length) == 0 && decoder.bytes())
            return decodedText(decoder);
    }
    if (toolkit::utf8::isValid(rawName, length))
        return String(rawName);
    // Form columns are resolved again for each record, so the columns already reported are
    // remembered by table and the error is logged once for each.
    std::vector<int>& logged = loggedNames_[table];
    if (std::find(logged.begin(), logged.end(), field) == logged.end()) {
        logged.push_back(field);
        const String file = tableFileName(table);
        logError(kReadLogger, String::format(toolkit::translate("The name of column %d of %s cannot be decoded with "
                                                                "the chosen character encoding, the table's code "
                                                                "page or as UTF-8: %s"),
                                             field + 1, file.c_str(), escapedBytes(rawName).c_str()));
    }
    return String(toolkit::utf8::withReplacementCharacters(rawName, length).c_str());
}

// The code page is looked up once for a table and the result kept, a 0 included, since valueCodec
// asks for it with each value. openTable drops the entry when the handle is used again.
int32_t ShpConverter::tableCodec(DBFHandle table) const {
    const auto known = tableCodecs_.find(table);
    if (known != tableCodecs_.end())
        return known->second;
    const int32_t codec = codecIdForTableCodePage(DBFGetCodePage(table));
    tableCodecs_.emplace(table, codec);
    return codec;
}

// Names are compared without regard to case. A column outside the table has an empty name and so
// does not match, which lets callers test fixed positions without checking the column count.
bool ShpConverter::fieldNameIs(DBFHandle table, int field, const char* name) const {
    if (!table)
        return false;
    String fieldName;
    int width = 0;
    int decimals = 0;
    readFieldInfo(table, field, fieldName, width, decimals);
    return !fieldName.isEmpty() && width > 0 && toolkit::compareNoCase(fieldName.c_str(), name) == 0;
}

// Logs the message and keeps it in importFailure for the caller, then returns false so that a
// failing method can end with it in one statement. A later refusal replaces the message of an
// earlier one.
bool ShpConverter::refuse(const char* loggerName, const String& message) {
    logError(loggerName, message);
    importFailure = message;
    return false;
}

void ShpConverter::indexStoreTwixies(TwxStore& store) {
    twixiesById_.clear();
    std::unique_ptr<twx::TwixieCollection> all(store.getAllTwixies());
    // The index points at markups it does not own. emplace replaces nothing, so of two markups
    // with the same id the one met first keeps its entry.
    for (Twixie* twixie : *all)
        twixiesById_.emplace(twixie->getId(), twixie);
}

Twixie* ShpConverter::findIndexedTwixie(const String& idText) const {
    const auto found = twixiesById_.find(idKey(idText));
    return found == twixiesById_.end() ? nullptr : found->second;
}

// Adds the markup and indexes it, so that form tables and resources read later in the same import
// can find it by id. The id has to be final by now, because the index is not updated when it
// changes.
void ShpConverter::appendToCollection(std::unique_ptr<Twixie> twixie, const String& name, TwxStore& store) {
    Twixie* added = addToCollection(std::move(twixie), name, store);
    twixiesById_.emplace(added->getId(), added);
}

Twixie* ShpConverter::addToCollection(std::unique_ptr<Twixie> twixie, const String& name, TwxStore& store) {
    // The folder is made on first use. A plain import and the old form layout pass an empty name
    // here, the other layouts the category of the record.
    twx::TwixieCollection* collection = store.provider().getOrCreateCollection(name);
    if (!collection || !collection->append(twixie.get()))
        throw twx::TwxException(String::format(toolkit::translate("The markup %s could not be added to the "
                                                                  "folder \"%s\" of the store."),
                                               twixie->getId().toText().c_str(), name.c_str()));
    // Ownership passes on after append has succeeded. Had the exception above been thrown, the
    // markup would still belong to the unique_ptr and be freed with it.
    return twixie.release();
}

String ShpConverter::shownPath(const String& path) const {
    const std::string text = path.toStdString();
    const std::string folder = unpackedFolder_.toStdString();
    // With the archive "set.zip" unpacked to "/tmp/x/", the file "/tmp/x/a.shp" is shown as
    // "set.zip/a.shp". The folder ends in a slash, which is why the slash is added back after the
    // archive's name. Paths outside the folder, and imports without an archive, are shown as they
    // are.
    if (archivePath_.isEmpty() || text.compare(0, folder.size(), folder) != 0)
        return path;
    return archivePath_ + "/" + String(text.substr(folder.size()));
}

// Works out why openShapes failed: it names the first of the two files that is missing, in lower
// case, and when both are there it reports the pair as damaged.
String ShpConverter::unopenedShapesMessage(const String& path) const {
    // Shapelib drops the extension and tries it in lower, then upper case.
    const std::string base = std::filesystem::path(path.c_str()).replace_extension().string();
    String found[2];
    const char* const extensions[2] = {".shp", ".shx"};
    for (int i = 0; i < 2; ++i) {
        const String lower = String((base + extensions[i]).c_str());
        const String upper = String((base + String(extensions[i]).toUpper().c_str()).c_str());
        // The lower-case file wins when both spellings exist, which follows the order in which
        // shapelib tries them.
        found[i] = fileExists(lower) ? lower : fileExists(upper) ? upper : String();
        if (found[i].isEmpty())
            return String::format(toolkit::translate("Failed to locate %s. Cannot continue."),
                                  shownPath(lower).c_str());
    }
    return String::format(toolkit::translate("The shapefile %s cannot be read: it or its index %s is damaged."),
                          shownPath(found[0]).c_str(), shownPath(found[1]).c_str());
}

bool ShpConverter::readShapefiles(ShpImportRecord& record, TwxStore& store) {
    // Tables take their codec from this member, so it has to be set before the first one is read.
    encoding = record.encoding;
    String path = record.path;
    const std::filesystem::path asPath(path.c_str());
    const std::string parent = asPath.parent_path().string();
    // "roads.shp" without a folder gives "./" and the base name "roads". File names are appended
    // to the folder directly, here and in the methods called below, so the slash must be there.
    const String folder = String(((parent.empty() ? std::string(".") : parent) + "/").c_str());
    const String baseName = String(asPath.stem().string().c_str());
    // Both members feed shownPath, so they are set before the first message that might need them.
    archivePath_ = record.archivePath;
    unpackedFolder_ = folder;
    // A set may have its shapes in files such as "roads-point.shp" and no "roads.shp", so a
    // missing path is accepted as long as the manifest is there.
    if (!fileExists(path)) {
        const String manifest = folder + baseName + ".shm";
        if (!fileExists(manifest)) {
            return refuse(kReadLogger, String::format(toolkit::translate("Failed to locate %s. Cannot continue."),
                                                      shownPath(record.path).c_str()));
        }
        path = manifest;
    }
    record.folder = folder;
    record.baseName = baseName;
    const String manifest = folder + baseName + ".shm";
    if (!fileExists(manifest)) {
        // Cleared so that it tells two failures apart afterwards: still empty means that the
        // shapes could not be opened, anything else is a refusal that has already been logged.
        importFailure = String();
        if (!importPlainShapefile(record, store)) {
            if (!importFailure.isEmpty())
                return false;
            // Without a manifest the shapes were what was needed: name the
            // file that is missing or damaged, not the manifest.
            return refuse(kReadLogger, unopenedShapesMessage(record.path));
        }
    }
    record.manifestPath = manifest;
    uint32_t size = 0;
    std::unique_ptr<unsigned char[]> bytes;
    // The manifest lists one file name to a line. "a.shp\r\nb.dbf\n" gives "a.shp" and "b.dbf".
    // After a closing line break start equals the size and the loop ends, so no empty name is
    // added for it.
    if (twx::readWholeFile(manifest, size, bytes) && bytes) {
        const std::string text(reinterpret_cast<const char*>(bytes.get()), size);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            const bool lastLine = end == std::string::npos;
            if (lastLine)
                end = text.size();
            std::string line = text.substr(start, end - start);
            // Manifests written with Windows line ends would otherwise leave a carriage return on
            // the name, and listsFile would not match it.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            files.add(String(line.c_str()));
            // On a last line without a break this moves past the size and ends the loop.
            start = end + 1;
        }
    }
    const String prj = folder + baseName + ".prj";
    // The file is optional: without it the store's coordinate system is not touched here, but one
    // that is there and not valid ends the import.
    if (fileExists(prj) && !applyPrj(readFileText(prj), store)) {
        return refuse(kReadLogger,
                      String::format(toolkit::translate("Unable to validate prj file: %s"), shownPath(prj).c_str()));
    }
    // The markups have to be in the store and indexed before the resources are read, because each
    // resource row names its markup by id.
    addTwixiesToStore(record, store);
    const String resourceTable = baseName + "-resource.dbf";
    if (listsFile(files, resourceTable))
        return loadResources(folder + resourceTable, store);
    return true;
}

// Turns each shape into one or more markups that carry the values of the table row with the same
// index. It returns false without a message when the shapes cannot be opened, and readShapefiles
// then supplies one; its other false returns come from refuse.
bool ShpConverter::importPlainShapefile(ShpImportRecord& record, TwxStore& store) {
    ShapeFile shapes = openShapes(record.path);
    if (!shapes)
        return false;
    // The table shares the base name of the shapes. It may be absent, and the null handle then
    // gives markups whose form has no columns.
    const std::filesystem::path dbfPath = std::filesystem::path(record.path.c_str()).replace_extension(".dbf");
    DbfTable table = openTable(String(dbfPath.string().c_str()));
    // No table is a set without attributes; a table that is there but
    // cannot be opened would lose them all without a word.
    if (!table) {
        for (const char* extension : {".dbf", ".DBF"}) {
            const String present = String(std::filesystem::path(dbfPath).replace_extension(extension).string());
            if (fileExists(present))
                return refuse(kReadLogger, String::format(toolkit::translate("The table %s cannot be read."),
                                                          shownPath(present).c_str()));
        }
    }
    int shapeCount = 0;
    SHPGetInfo(shapes.get(), &shapeCount, nullptr, nullptr, nullptr);
    // Checked before a shape is read or a form made, so a refused file adds nothing to the store.
    const String overBound = twx::expansionRefusal(plainExpansion(*shapes, table.get()), shownPath(record.path));
    if (!overBound.isEmpty())
        return refuse(kReadLogger, overBound);
    int added = 0;
    try {
        // The form is made, and its columns read, with the first markup.
        std::vector<PlainColumn> columns;
        // Making the form late means that a file whose shapes are all skipped leaves no empty form
        // behind in the store.
        bool formReady = false;
        // Read once: nothing below sets the store's values.
        const String storeUser = Twixie::storeUser(&store);
        // The record's values are read once for all of its markups.
        std::vector<String> values;
        // No shape has the index -1, so the first markup makes the values be read.
        int valuesRecord = -1;
        const auto addMarkup = [&](int index, std::unique_ptr<twx::TwxGeometry> geometry) {
            // The null table keeps newTwixie from taking a first column called TUID as the
            // markup's id. Here the column is an ordinary value of the form like the others.
            std::unique_ptr<Twixie> twixie = newTwixie(nullptr, index, std::move(geometry), store, storeUser);
            if (!formReady) {
                columns = preparePlainForm(record.baseName, store, table.get());
                formReady = true;
            }
            // A multipoint of three points calls this three times with the same index: the row is
            // read for the first point and applied to all three.
            if (valuesRecord != index) {
                values = readPlainRecord(columns, table.get(), index);
                valuesRecord = index;
            }
            applyPlainAttributes(record.baseName, columns, values, *twixie);
            // Nothing of a plain shapefile looks a markup up by id.
            addToCollection(std::move(twixie), String(), store);
            ++added;
        };
        LeadingNulls leadingNulls;
        for (int index = 0; index < shapeCount; ++index) {
            // Each point of a multipoint, and each patch of a multipatch, is
            // a markup with the record's values.
            for (std::unique_ptr<twx::TwxGeometry>& geometry : readGeometries(shapes.get(), index, &leadingNulls))
                addMarkup(index, std::move(geometry));
        }
        // The flag stays false when no shape other than null shapes was met, so the held indices
        // then cover the whole file.
        if (!leadingNulls.ended && !leadingNulls.indices.empty()) {
            // Only null shapes: a table of attributes, read record by record
            // as other readers read it, each a markup without a geometry.
            logInfo(kReadLogger, String::format("%s holds null shapes only: its %d records are read as markups "
                                                "without a geometry.",
                                                shownPath(record.path).c_str(), int(leadingNulls.indices.size())));
            for (const int index : leadingNulls.indices)
                addMarkup(index, nullptr);
        }
    } catch (const common::AdHocException&) {
        // The exception names one field. It is replaced by a message about the whole file, with
        // advice on encodings, for the person who started the import.
        const String message = String::format(
            toolkit::translate("The application is not able to read all the data fields in \"%s\". The file may be "
                               "using an unrecognized regional character encoding or it may be corrupted. Please "
                               "contact the provider of the file for assistance. We recommend generating files "
                               "with UTF-8 encoding for portability."),
            shownPath(record.path).c_str());
        throw common::AdHocException(message.c_str());
    }
    // A shapefile with no shapes at all passes as an empty import and returns true. One whose
    // shapes were all left out is refused, with the report's lines as the reasons.
    if (added == 0 && shapeCount > 0) {
        // Every shape was skipped: not an empty file read whole.
        std::string skipped;
        for (const String& line : importReport().lines())
            skipped += (skipped.empty() ? "" : ", ") + line.toStdString();
        return refuse(kReadLogger,
                      String::format(toolkit::translate("None of the %d shapes in %s could be read (%s)."),
                                     shapeCount, shownPath(record.path).c_str(), skipped.c_str()));
    }
    return true;
}

// Reads one shape as geometries: one for a line or polygon, one for each point of a point shape,
// one for each patch of a multipatch. A shape that is skipped is entered in the report and gives
// an empty list, so callers have no error to handle.
std::vector<std::unique_ptr<twx::TwxGeometry>> ShpConverter::readGeometries(SHPHandle shapes, int index,
                                                                            LeadingNulls* leadingNulls) {
    std::vector<std::unique_ptr<twx::TwxGeometry>> geometries;
    std::unique_ptr<SHPObject, ShapeObjectDeleter> shape(SHPReadObject(shapes, index));
    const bool isNull = shape && shape->nSHPType == SHPT_NULL;
    // With leadingNulls given, null shapes at the start are held back instead of reported, since
    // the file may turn out to hold nothing else. For null, null, point, the indices 0 and 1 are
    // held and then reported as skipped once the point is met. An unreadable shape ends the
    // holding as well.
    if (leadingNulls && !leadingNulls->ended) {
        if (isNull) {
            leadingNulls->indices.push_back(index);
            return geometries;
        }
        // Another shape: the null shapes held back were missing shapes.
        leadingNulls->ended = true;
        for (const int held : leadingNulls->indices)
            skipShape("null shape skipped", "null shapes skipped", held, String());
        leadingNulls->indices.clear();
    }
    // A damaged record costs its own shape and no more: it is reported and the import goes on with
    // the next one.
    if (!shape) {
        skipShape("unreadable shape skipped", "unreadable shapes skipped", index, String("damaged record"));
        return geometries;
    }
    const int type = shape->nSHPType;
    if (isNull) {
        skipShape("null shape skipped", "null shapes skipped", index, String());
        return geometries;
    }
    const bool points = type == SHPT_POINT || type == SHPT_POINTZ || type == SHPT_POINTM ||
                        type == SHPT_MULTIPOINT || type == SHPT_MULTIPOINTZ || type == SHPT_MULTIPOINTM;
    const bool line = type == SHPT_ARC || type == SHPT_ARCZ || type == SHPT_ARCM;
    const bool polygon = type == SHPT_POLYGON || type == SHPT_POLYGONZ || type == SHPT_POLYGONM;
    const bool multipatch = type == SHPT_MULTIPATCH;
    if (!points && !line && !polygon && !multipatch) {
        logError(kConstructLogger, String::format("Unknown shape type: %d", type));
        skipShape("shape of an unread type skipped", "shapes of an unread type skipped", index,
                  String::format("shape type %d", type));
        return geometries;
    }
    // The code below relies on at least one vertex being there.
    if (shape->nVertices < 1) {
        skipShape("empty shape skipped", "empty shapes skipped", index, String("no vertices"));
        return geometries;
    }
    // Shapes without Z read a Z of 0; a measure is not read.
    const auto coordOf = [&](int vertex) {
        return twx::TwxCoord(shape->padfX[vertex], shape->padfY[vertex], vertexZ(*shape, vertex));
    };
    if (multipatch)
        return readPatches(*shape, index);
    if (points) {
        // A point shape has one vertex, a multipoint one per point.
        for (int vertex = 0; vertex < shape->nVertices; ++vertex) {
            const twx::TwxCoord coord = coordOf(vertex);
            geometries.push_back(std::make_unique<twx::TwxPoint>(coord.x, coord.y, coord.z));
        }
        return geometries;
    }
    // Vertices of the first part only; the parts after it are logged.
    int end = shape->nVertices;
    if (shape->nParts > 1 && shape->panPartStart) {
        // With 10 vertices and parts that start at 0 and 6, end is 6. The start comes from the
        // file, so it is held between 0 and the vertex count before it bounds the loop.
        end = std::min(std::max(shape->panPartStart[1], 0), shape->nVertices);
        logError(kConstructLogger, String::format("Shape %d has %d parts; only the first part was read.", index,
                                                  shape->nParts));
    }
    std::unique_ptr<twx::TwxGeometry> geometry;
    if (line)
        geometry = std::make_unique<twx::TwxPolyLine>();
    else
        geometry = std::make_unique<twx::TwxPolygon>();
    // Room for all vertices is taken at once, and a failure is raised here before any of them is
    // added.
    if (!geometry->coordinates().reserve(uint32_t(std::max(end, 0))))
        throw std::bad_alloc();
    for (int vertex = 0; vertex < end; ++vertex)
        twx::appendCoord(geometry->coordinates(), coordOf(vertex));
    geometries.push_back(std::move(geometry));
    return geometries;
}

// Turns the parts of a multipatch into separate polygons: a triangle for each step of a strip or
// fan, and one polygon for each ring that is not a hole. Holes are counted and logged. Patches
// beyond kMaxPatches are counted and go to the report as one entry.
std::vector<std::unique_ptr<twx::TwxGeometry>> ShpConverter::readPatches(const SHPObject& shape, int index) {
    std::vector<std::unique_ptr<twx::TwxGeometry>> polygons;
    int pastLimit = 0;
    int holes = 0;
    const auto coordOf = [&](int vertex) {
        return twx::TwxCoord(shape.padfX[vertex], shape.padfY[vertex], vertexZ(shape, vertex));
    };
    // A polygon of those vertices of the shape, in order, closed when its
    // last vertex is not its first.
    const auto addRing = [&](const std::vector<int>& vertices) {
        // The limit is tested before any memory is taken, so patches past it cost no more than the
        // count.
        if (polygons.size() >= kMaxPatches) {
            ++pastLimit;
            return;
        }
        auto polygon = std::make_unique<twx::TwxPolygon>();
        twx::TwxCoordCollection& ring = polygon->coordinates();
        // The one extra place is for the vertex that closes the ring.
        if (!ring.reserve(uint32_t(vertices.size() + 1)))
            throw std::bad_alloc();
        for (const int vertex : vertices)
            twx::appendCoord(ring, coordOf(vertex));
        // This needs at least one vertex. The strip and fan calls pass three, and the ring call is
        // made for parts that are not empty.
        const twx::TwxCoord first = ring.at(0);
        if (!ring.at(ring.count() - 1).equals(first))
            twx::appendCoord(ring, first);
        polygons.push_back(std::move(polygon));
    };
    const auto partStart = [&](int part) {
        // Asking for the start after the last part gives the vertex count, so the last part runs
        // to the end of the shape.
        if (part >= shape.nParts)
            return shape.nVertices;
        return std::min(std::max(shape.panPartStart[part], 0), shape.nVertices);
    };
    const int parts = shape.panPartStart ? shape.nParts : 0;
    // Rings that follow a first ring are its holes, as inner rings follow
    // an outer one.
    bool afterFirstRing = false;
    for (int part = 0; part < parts; ++part) {
        const int start = partStart(part);
        // Starts that run backwards in the file would give a negative length; such a part is taken
        // as empty instead.
        const int end = std::max(start, partStart(part + 1));
        const int partType = shape.panPartType ? shape.panPartType[part] : SHPP_RING;
        // For first ring, ring, ring the first becomes a polygon and the other two count as its
        // holes. For outer ring, ring the second is a polygon of its own, because no first ring
        // came before it.
        const bool hole = partType == SHPP_INNERRING || (partType == SHPP_RING && afterFirstRing);
        // A plain ring leaves the flag alone, so a run of them after a first ring are all holes. A
        // part of any other type ends that run, or starts a new one if it is a first ring.
        if (partType != SHPP_RING)
            afterFirstRing = partType == SHPP_FIRSTRING;
        if (hole) {
            ++holes;
        } else if (partType == SHPP_TRISTRIP) {
            // A strip of five vertices gives the triangles 0-1-2, 1-2-3 and 2-3-4. Fewer than
            // three vertices give none.
            for (int vertex = start; vertex + 2 < end; ++vertex)
                addRing({vertex, vertex + 1, vertex + 2});
        } else if (partType == SHPP_TRIFAN) {
            // A fan of five vertices gives 0-1-2, 0-2-3 and 0-3-4, each of them starting at the
            // part's first vertex.
            for (int vertex = start + 1; vertex + 1 < end; ++vertex)
                addRing({start, vertex, vertex + 1});
        } else if (end > start) {
            // Outer, first and lone rings (and parts of an unknown type,
            // which hold rings too).
            std::vector<int> vertices(size_t(end - start));
            for (int vertex = start; vertex < end; ++vertex)
                vertices[size_t(vertex - start)] = vertex;
            addRing(vertices);
        }
    }
    if (holes > 0)
        logError(kConstructLogger,
                 String::format("Shape %d has %d inner rings; they were not read.", index, holes));
    if (pastLimit > 0)
        importReport().leftOut(String("patch past the limits skipped"), String("patches past the limits skipped"), 0,
                               String::format("record %d: beyond the first %d patches", index + 1, int(kMaxPatches)),
                               pastLimit);
    return polygons;
}

// Makes a markup with its geometry but does not add it to the store; the caller goes on filling it
// and passes it to a collection. The store's user is handed in, so a loop over many shapes can
// look it up once.
std::unique_ptr<Twixie> ShpConverter::newTwixie(DBFHandle table, int index, std::unique_ptr<twx::TwxGeometry> geometry,
                                                TwxStore& store, const String& storeUser) {
    std::unique_ptr<Twixie> twixie(Twixie::createImported(&store, storeUser));
    if (!twixie)
        throw std::bad_alloc();
    // An id is taken from column 0 and from nowhere else, and when the column has another name the
    // markup keeps the id it was created with.
    if (table && fieldNameIs(table, 0, "TUID"))
        twixie->setIdText(readText(table, index, 0));
    // The markup takes over the geometry. It is null for the rows of a file that holds nothing but
    // null shapes.
    twixie->setGeometry(geometry.release());
    return twixie;
}

// Makes the single markup that a shape of a manifest's set stands for, since its table row carries
// one id. Null means that the shape was skipped, which readGeometries has already reported.
std::unique_ptr<Twixie> ShpConverter::constructTwixie(DBFHandle table, SHPHandle shapes, int index,
                                                      TwxStore& store) {
    std::vector<std::unique_ptr<twx::TwxGeometry>> geometries = readGeometries(shapes, index);
    if (geometries.empty())
        return nullptr;
    if (geometries.size() > 1)
        logError(kConstructLogger, String::format("Shape %d has %d points; only the first point was read.", index,
                                                  int(geometries.size())));
    return newTwixie(table, index, std::move(geometries.front()), store, Twixie::storeUser(&store));
}

void ShpConverter::skipShape(const char* singular, const char* plural, int index, const String& why) {
    // Records are counted from 1, as in the undecodable-text message.
    String detail = String::format("record %d", index + 1);
    // Index 4 with the reason "damaged record" is entered as "record 5: damaged record".
    if (!why.isEmpty())
        detail = detail + ": " + why;
    importReport().leftOut(String(singular), String(plural), 0, detail);
}

// Falls back to the converter's own report when the caller gave none, so the code that skips
// shapes need not test for it.
twx::TwxImportReport& ShpConverter::importReport() {
    return report ? *report : ownReport_;
}

std::vector<ShpConverter::PlainColumn> ShpConverter::preparePlainForm(const String& schemaId, TwxStore& store,
                                                                      DBFHandle table) {
    const int count = table ? DBFGetFieldCount(table) : 0;
    // A form that is already in the store is used as it stands and gets no new fields. The columns
    // it lacks are passed over in the loop further down.
    if (!store.hasSchema(schemaId)) {
        TwxSchema* schema = store.createSchema(schemaId, String(), true);
        for (int column = 0; column < count; ++column) {
            String name;
            int width = 0;
            int decimals = 0;
            const DBFFieldType type = readFieldInfo(table, column, name, width, decimals);
            addFieldOnce(*schema, name, plainFieldType(type), name);
        }
    }
    // Taken from the store again, so a form just made and one that was there before go through the
    // same steps.
    const TwxSchema* schema = store.getSchema(schemaId);
    std::vector<PlainColumn> columns;
    for (int column = 0; column < count; ++column) {
        String name;
        int width = 0;
        int decimals = 0;
        readFieldInfo(table, column, name, width, decimals);
        if (!schema->hasField(name))
            continue;
        // The column keeps a pointer to the schema's field, so the schema must stay unchanged for
        // as long as the columns are in use.
        const TwxSchemaField& field = schema->findField(name);
        // Text values are marked 0 and all others 1, the same marks applyFormRecord gives its
        // values.
        const int32_t kind = field.type == TwxSchemaField::kString ? 0 : 1;
        // Each column has its own pool of texts, so a value that recurs down a column can be
        // shared between the markups.
        columns.push_back(PlainColumn{column, &field, kind, twx::TwxTextPool()});
    }
    return columns;
}

std::vector<String> ShpConverter::readPlainRecord(std::vector<PlainColumn>& columns, DBFHandle table,
                                                  int record) const {
    std::vector<String> values;
    values.reserve(columns.size());
    // The values come out in the order of the columns, which applyPlainAttributes relies on to
    // pair the two by position.
    for (PlainColumn& column : columns)
        values.push_back(readSharedText(table, record, column));
    return values;
}

void ShpConverter::applyPlainAttributes(const String& schemaId, const std::vector<PlainColumn>& columns,
                                        const std::vector<String>& values, Twixie& twixie) {
    // The form is added to the markup even when the table has no columns, so each markup of a
    // plain shapefile carries it.
    twx::TwxSchemaData* data = twixie.addSchemaData(schemaId);
    for (size_t i = 0; i < columns.size(); ++i)
        data->setFieldValue(*columns[i].field, twx::TwxDataValue{columns[i].kind, values[i]});
}

String ShpConverter::readSharedText(DBFHandle table, int record, PlainColumn& column) const {
    // Most values stand as they are: the pool finds a repeated one by its
    // bytes, and only a new one is made into a text.
    const char* raw = nullptr;
    size_t length = 0;
    // A false from rawFieldText may just mean a blank field. The slower path below copes with
    // that, and it also converts the value or throws when it cannot be decoded.
    if (rawFieldText(table, record, column.column, raw, length) && decodesToItself(valueCodec(table), raw, length))
        return column.texts.share(raw, length);
    return column.texts.share(readText(table, record, column.column));
}

// Reads the files named by the manifest in a fixed order: the lookup of column names, then the
// shapes of each kind with their older form tables, then the "-tab-" form tables. Shapes come
// before forms because form rows are matched to markups already in the index.
void ShpConverter::addTwixiesToStore(ShpImportRecord& record, TwxStore& store) {
    FormSchemaMap forms;
    // Form and resource records find their markups by id; only the files
    // a manifest lists hold such records.
    if (files.count() > 0)
        indexStoreTwixies(store);
    else
        twixiesById_.clear();
    // The names belong to one set, and entries left from an earlier import would rename this one's
    // columns.
    fieldNames_.clear();
    DbfTable lookup;
    const String lookupPath = record.folder + "_FieldLookup.dbf";
    if (listsFile(files, String("_FieldLookup.dbf")) && fileExists(lookupPath))
        lookup = openTable(lookupPath);
    fieldLookup = lookup.get();
    // Clears the member on every way out, exceptions included. It is declared after lookup and so
    // destroyed before it, which means that fieldLookup does not outlast the table it points to.
    struct LookupRelease {
        DBFHandle& handle;
        ~LookupRelease() { handle = nullptr; }
    } release{fieldLookup};
    if (fieldLookup) {
        const int columns = DBFGetFieldCount(fieldLookup);
        // A table of six columns has the original name in column 3 and the display name in column
        // 4; one of four columns has them in 2 and 3. Tables of another width are not read, and
        // the short names then stand.
        const int origColumn = columns == 6 ? 3 : 2;
        const int descColumn = origColumn + 1;
        if (columns == 6 || columns == 4)
            for (int row = 0; row < DBFGetRecordCount(fieldLookup); ++row) {
                // The key joins the short name and the form's id, as resolveFieldName builds it.
                // The line break between them keeps "ab" with "c" apart from "a" with "bc".
                const std::string key = std::string(readText(fieldLookup, row, 0).c_str()) + '\n' +
                                        readText(fieldLookup, row, 1).c_str();
                fieldNames_.emplace(key, std::make_pair(readText(fieldLookup, row, origColumn),
                                                        readText(fieldLookup, row, descColumn)));
            }
    }

    for (const char* kind : {"point", "polygon", "arc"}) {
        // For the set "roads" the names are "roads-point", "roads-polygon" and "roads-arc".
        const String setName = record.baseName + "-" + kind;
        String coordSysText;
        const String prj = record.folder + setName + ".prj";
        if (fileExists(prj)) {
            const String text = readFileText(prj);
            // Unlike the set's main ".prj" file, an invalid one here is logged and the import goes
            // on: the shapes of this kind are read without a coordinate system of their own.
            if (applyPrj(text, store))
                coordSysText = text;
            else
                logError(kAddLogger, String("Unable to validate prj file. Cannot continue."));
        }
        if (listsFile(files, setName + ".shp")) {
            DbfTable baseTable = openTable(record.folder + record.baseName + ".dbf");
            DbfTable shapeTable = openTable(record.folder + setName + ".dbf");
            ShapeFile shapes = openShapes(record.folder + setName + ".shp");
            if (!shapes)
                continue;
            // The layout tells where a markup's values are. Normal has ids in both tables and the
            // values in the base table, flat has them in the shape table itself, and the old form
            // has columns that are the fields of a form. Markups of an unrecognised layout are
            // dropped in applyBaseRecord.
            TableLayout layout = TableLayout::kUnrecognised;
            if (fieldNameIs(baseTable.get(), kTuid, "TUID") && fieldNameIs(shapeTable.get(), 0, "TUID"))
                layout = TableLayout::kNormal;
            else if (fieldNameIs(shapeTable.get(), 0, "comment"))
                layout = TableLayout::kFlat;
            else if (fieldNameIs(shapeTable.get(), 0, "comments"))
                layout = TableLayout::kOldForm;
            baseRecords_.clear();
            // Rows are entered from last to first, so for an id in rows 2 and 7 row 2 is written
            // last and wins, as a search from the top would find it.
            if (baseTable)
                for (int row = DBFGetRecordCount(baseTable.get()) - 1; row >= 0; --row)
                    baseRecords_[idKey(readText(baseTable.get(), row, kTuid))] = row;
            // The set's coordinate system, read once for all its markups
            // (what setCoordSysText does for each).
            std::unique_ptr<twx::TwxCoordSys> coordSys;
            if (!coordSysText.isEmpty() && twx::isValidSrsText(coordSysText))
                coordSys = std::make_unique<twx::TwxCoordSys>(coordSysText);
            int shapeCount = 0;
            SHPGetInfo(shapes.get(), &shapeCount, nullptr, nullptr, nullptr);
            for (int index = 0; index < shapeCount; ++index) {
                std::unique_ptr<Twixie> twixie = constructTwixie(shapeTable.get(), shapes.get(), index, store);
                // The shape was skipped, but index still moves on with it, which keeps the later
                // shapes in step with their table rows.
                if (!twixie)
                    continue;
                if (coordSys)
                    twixie->setCoordSys(*coordSys);
                if (layout == TableLayout::kOldForm) {
                    // Called for each markup, but the schema is made and filled by the first call;
                    // later ones find it in forms with its fields in place.
                    buildFormSchema(record.baseName, shapeTable.get(), store, forms);
                    applyFormRecord(record.baseName, shapeTable.get(), index, *twixie);
                    appendToCollection(std::move(twixie), String(), store);
                } else {
                    // The markup is handed over for good: applyBaseRecord adds it to the store or
                    // lets it go.
                    applyBaseRecord(std::move(twixie), baseTable.get(), store, shapeTable.get(), index, layout);
                }
            }
        }
        // Older per-kind form tables: "<set>-<form>.dbf".
        for (uint32_t i = 0; i < files.count(); ++i) {
            const String& name = *files.at(i);
            // The set's own shape table also fits the pattern, so it is ruled out by name.
            if (!name.endsWith(".dbf") || !name.startsWith(setName) || name == setName + ".dbf")
                continue;
            // For the set "roads-point" and the file "roads-point-survey.dbf", start is 12, past
            // the dash, and stop is 18, before the ".dbf", which leaves "survey".
            const unsigned start = setName.length() + 1;
            const unsigned stop = name.length() - 4;
            // The positions are unsigned, so without this test a stop before start would wrap to a
            // huge length.
            if (stop < start)
                continue;
            const String formName = name.substring(start, stop - start);
            DbfTable table = openTable(record.folder + name);
            if (!table)
                continue;
            // The schema is built first, because that step also finds the TUID column by which the
            // rows are matched.
            applyFormTable(table.get(), store, formName, buildFormSchema(formName, table.get(), store, forms));
        }
    }

    const String prefix = record.baseName + "-tab-";
    for (uint32_t i = 0; i < files.count(); ++i) {
        const String& name = *files.at(i);
        // The length test guards the subtraction below in the same way, for a name too short to
        // hold both the prefix and the extension.
        if (!name.endsWith(".dbf") || !name.startsWith(prefix) || name.length() < prefix.length() + 4)
            continue;
        // "roads-tab-survey$site.dbf" gives "survey$site", which the form methods split into the
        // form "survey" and its group "site".
        const String formName = name.substring(prefix.length(), name.length() - 4 - prefix.length());
        DbfTable table = openTable(record.folder + name);
        if (!table)
            continue;
        applyFormTable(table.get(), store, formName, buildFormSchema(formName, table.get(), store, forms));
    }
}

void ShpConverter::applyBaseRecord(std::unique_ptr<Twixie> twixie, DBFHandle baseTable, TwxStore& store,
                                   DBFHandle shapeTable, int record, TableLayout layout) {
    // Returning here destroys the markup, as the unique_ptr was the last to hold it.
    if (layout != TableLayout::kNormal && layout != TableLayout::kFlat)
        return;
    // Without a base table the values come from the shape's own row, which has the same index as
    // the shape.
    DBFHandle table = shapeTable;
    int row = record;
    if (baseTable) {
        // With a base table the row is found by the id newTwixie read from the shape table. A
        // markup that has no row there is dropped.
        const auto found = baseRecords_.find(twx::TwxUuidKey(twixie->getId()));
        if (found == baseRecords_.end())
            return;
        table = baseTable;
        row = found->second;
    }
    const auto text = [&](int column) { return readText(table, row, column); };
    twixie->setDescription(text(kComment));
    const String category = text(kCategory);
    // The category is used twice: here as a tag, and at the end as the name of the folder the
    // markup goes into.
    if (!category.isEmpty())
        twx::appendText(twixie->tags(), category);
    twixie->setSnippet(text(kSubject));
    // From here on blank columns are passed over, so what the markup got when it was created
    // stays. The description and the snippet above are set even when they are empty.
    if (const String value = text(kCreateDate); !value.isEmpty())
        twixie->setTimestamp(value);
    if (const String value = text(kDevice); !value.isEmpty())
        twixie->setDevice(value);
    if (const String value = text(kProducer); !value.isEmpty())
        twixie->setProducer(value);
    if (const String value = text(kName); !value.isEmpty())
        twixie->setName(value);
    // Added up front, so the markup carries author data even when all the author columns are
    // blank.
    twixie->getOrAddSchemaData(String("twx/author/1.0"));
    if (const String value = text(kAuthName); !value.isEmpty())
        twx::setAuthorName(*twixie, value);
    if (const String value = text(kAuthTitle); !value.isEmpty())
        twx::setAuthorTitle(*twixie, value);
    if (const String value = text(kAuthOrg); !value.isEmpty())
        twx::setAuthorOrgName(*twixie, value);
    if (const String value = text(kAuthUnit); !value.isEmpty())
        twx::setAuthorOrgUnit(*twixie, value);
    if (const String value = text(kAuthEmail); !value.isEmpty())
        twx::setAuthorEmail(*twixie, value);
    // The column names were checked for this layout alone. A flat table need not have these
    // columns, and its markups keep the id and user they were created with.
    if (layout == TableLayout::kNormal) {
        twixie->setIdText(text(kTuid));
        twixie->setUser(text(kUser));
    }
    // Comes last, since the markup is indexed under its id at this point and that id has just been
    // set.
    appendToCollection(std::move(twixie), category, store);
}

// Makes sure that the schema, and the group if the name has one, exists with its fields, and
// returns the column that holds the markup ids, or -1 without one.
int ShpConverter::buildFormSchema(const String& formName, DBFHandle table, TwxStore& store, FormSchemaMap& forms) {
    String parentId;
    String groupId;
    splitFormName(formName, parentId, groupId);
    const auto parentOf = [&](const String& id) {
        // The map lives for one import, so several tables of the same form, or groups below one
        // parent, share a single schema.
        auto found = forms.find(id.c_str());
        if (found != forms.end())
            return found->second;
        TwxSchema* schema = store.createSchema(id, String(), true);
        forms[id.c_str()] = schema;
        return schema;
    };
    TwxSchema* schema = parentOf(parentId);
    if (!groupId.isEmpty()) {
        TwxSchema* group = schema->findGroup(groupId);
        if (!group) {
            auto made = std::make_unique<TwxSchema>(groupId, &store, String());
            group = made.get();
            // The parent takes over the group, while the plain pointer kept above goes on being
            // used to add the fields.
            schema->setGroup(made.release());
        }
        schema = group;
    }
    std::unique_ptr<twx::TwxCollection<TwxSchemaField>> existing(schema->getAllFields(false));
    // Decided once, before the loop: a schema that already has fields gets no more, so the first
    // table of a form sets its fields.
    const bool addFields = existing->count() == 0;
    int tuidColumn = -1;
    const int columns = DBFGetFieldCount(table);
    for (int column = 0; column < columns; ++column) {
        String fieldName;
        String displayName;
        int decimals = 0;
        const DBFFieldType type = resolveColumn(table, column, parentId, fieldName, displayName, decimals);
        // Compared after the lookup, so a column whose short name is mapped to TUID counts as the
        // id as well. The first such column is used, and none of them becomes a field.
        if (fieldName == "TUID") {
            if (tuidColumn < 0)
                tuidColumn = column;
        } else if (addFields) {
            addFieldOnce(*schema, fieldName, formFieldType(type, decimals), displayName);
        }
    }
    return tuidColumn;
}

DBFFieldType ShpConverter::resolveColumn(DBFHandle table, int column, const String& formId, String& fieldName,
                                         String& displayName, int& decimals) {
    String shortName;
    int width = 0;
    const DBFFieldType type = readFieldInfo(table, column, shortName, width, decimals);
    // Trimmed before the lookup, because the key has to match the short name exactly.
    shortName.trim();
    // The form id passed in is the parent's, so the fields of a group are looked up under the form
    // they belong to.
    resolveFieldName(shortName, formId, fieldName, displayName);
    return type;
}

void ShpConverter::resolveFieldName(const String& shortName, const String& formId, String& fieldName,
                                    String& displayName) {
    // The short name serves as both names unless the lookup has something better. Names in a dBASE
    // table are cut to a few characters, and the lookup gives back the full ones.
    fieldName = shortName;
    displayName = shortName;
    if (!fieldLookup)
        return;
    const auto found = fieldNames_.find(std::string(shortName.c_str()) + '\n' + formId.c_str());
    if (found == fieldNames_.end())
        return;
    fieldName = found->second.first;
    displayName = found->second.second;
}

void ShpConverter::applyFormTable(DBFHandle table, TwxStore&, const String& formName, int tuidColumn) {
    // Without an id column no row can be matched to a markup, so the table adds its schema but no
    // values.
    if (tuidColumn < 0)
        return;
    // Rows whose id is not in the index are passed over without a message.
    for (int row = 0; row < DBFGetRecordCount(table); ++row)
        if (Twixie* twixie = findIndexedTwixie(readText(table, row, tuidColumn)))
            applyFormRecord(formName, table, row, *twixie);
}

void ShpConverter::applyFormRecord(const String& formName, DBFHandle table, int record, Twixie& twixie) {
    String parentId;
    String groupId;
    splitFormName(formName, parentId, groupId);
    twx::TwxSchemaData* data = nullptr;
    const int columns = DBFGetFieldCount(table);
    for (int column = 0; column < columns; ++column) {
        String fieldName;
        String displayName;
        int decimals = 0;
        const DBFFieldType type = resolveColumn(table, column, parentId, fieldName, displayName, decimals);
        if (fieldName == "TUID")
            continue;
        // Added with the first column that is not an id, so a table of ids alone adds no form to
        // the markup, while a row whose values are all null still does.
        if (!data)
            data = twixie.addSchemaData(parentId);
        // A null is left unset, which keeps it distinct from a value that is present but empty.
        if (DBFIsAttributeNULL(table, record, column))
            continue;
        const twx::TwxDataValue value{type == FTString ? 0 : 1, readText(table, record, column)};
        // Group values are stored in the same form data as the parent's, under the group's id.
        if (groupId.isEmpty())
            data->setValue(value, fieldName);
        else
            data->setGroupValue(groupId, fieldName, value);
    }
}

// Reads one resource from each row and hands it to the markup the row names. A bad row is logged
// and makes the result false, but the rows after it are still read, so one bad entry does not cost
// the others.
bool ShpConverter::loadResources(const String& resourceTablePath, TwxStore& store) {
    if (!fileExists(resourceTablePath))
        return refuse(kResourceLogger, String::format(toolkit::translate("Failed to locate resource file: %s."),
                                                      shownPath(resourceTablePath).c_str()));
    DbfTable table = openTable(resourceTablePath);
    if (!table)
        return refuse(kResourceLogger, String::format(toolkit::translate("The resource file %s cannot be read."),
                                                      shownPath(resourceTablePath).c_str()));
    // The index is normally left over from addTwixiesToStore and is built here just when it is
    // empty.
    if (twixiesById_.empty())
        indexStoreTwixies(store);
    // Attached files are looked up relative to the folder of the resource table.
    const String folder =
        String((std::filesystem::path(resourceTablePath.c_str()).parent_path().string() + "/").c_str());
    bool result = true;
    for (int row = 0; row < DBFGetRecordCount(table.get()); ++row) {
        // The columns are read by position, from 0 to 5, and their names in the table are not
        // checked.
        const String ruid = readText(table.get(), row, 0);
        const String name = readText(table.get(), row, 1);
        const String type = readText(table.get(), row, 2);
        const String disp = readText(table.get(), row, 3);
        const String path = readText(table.get(), row, 4);
        const String tuid = readText(table.get(), row, 5);
        if (tuid.isEmpty())
            continue;
        Twixie* twixie = findIndexedTwixie(tuid);
        if (!twixie) {
            // Called for the log entry and the kept message. Its return value is not used, since
            // the loop has to go on.
            refuse(kResourceLogger, String::format(toolkit::translate("Cannot add resource (%s) to unknown/missing "
                                                                      "twixie(%s) in %s"),
                                                   path.c_str(), tuid.c_str(),
                                                   shownPath(resourceTablePath).c_str()));
            result = false;
            continue;
        }
        if (disp == "inline") {
            // For an inline resource the path column holds the content itself and not the name of
            // a file.
            auto resource = std::make_unique<twx::TwxResource>(path, name);
            resource->setId(twx::TwxUuid::fromText(ruid));
            // The markup owns the resource once it accepts it; otherwise the unique_ptr frees it
            // at the end of the block.
            if (twixie->addAttachmentForResource(resource.get()))
                resource.release();
        } else if (disp == "attach") {
            // Mapped now: a zipped set's files are removed when the import
            // ends, and a mapping outlives its file.
            const String filePath = twx::safePathBelow(folder, path);
            // A path that safePathBelow turns down comes back empty. Such a row, or one whose file
            // is not there, is passed over and does not make the result false.
            if (filePath.isEmpty() || !fileExists(filePath))
                continue;
            auto resource = std::make_unique<twx::MemFileTwxResource>(filePath);
            if (resource->size() == 0 || !resource->data())
                continue;
            // Notes become text resources of the markup and are not put in the store's archive.
            // The size bounds the copy of the mapped bytes, and the text ends at the first NUL.
            if (twx::isNoteContentType(type)) {
                auto note = std::make_unique<twx::TwxResource>(
                    String(std::string(reinterpret_cast<const char*>(resource->data()), resource->size()).c_str()),
                    String());
                note->setId(twx::TwxUuid::fromText(ruid));
                if (twixie->addAttachmentForResource(note.get()))
                    note.release();
                continue;
            }
            // The resource is named by its path because the icon style and the attachment below
            // refer to it by that same path.
            resource->setName(path);
            resource->setId(twx::TwxUuid::fromText(ruid));
            resource->setContentType(type);
            // The archive takes the resource over if it accepts it. The reference below is made
            // from the path and does not depend on which way that went.
            if (store.archive().addResource(resource.get()))
                resource.release();
            // An icon becomes the markup's style and is not listed among its attachments.
            if (type == twx::resource_kinds::kIcon) {
                twixie->setStyle(twx::TwxIconStyle(path, String()));
            } else if (twx::TwxAttachment* attachment = twixie->addAttachment(twx::TwxRef(path))) {
                attachment->name = name;
            }
        } else if (disp == "link") {
            // A link has no content to load: the path column holds its target, which is added to
            // the links the markup already has.
            twx::appendText(twixie->links(), path);
        } else {
            refuse(kResourceLogger, String::format(toolkit::translate("unknown resource disposition: %s in %s"),
                                                   disp.c_str(), shownPath(resourceTablePath).c_str()));
            result = false;
        }
    }
    return result;
}

} // namespace vantorel::shpkit
