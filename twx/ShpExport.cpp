// Writing a store as shapefile sets: the converter's export steps.

#include "twx/ShpConverter.h"

#include "geokit/CoordSys.h"
#include "toolkit/Exception.h"
#include "toolkit/OptionSet.h"
#include "toolkit/Translate.h"
#include "toolkit/UtfSeq.h"
#include "toolkit/codecs/Codec.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/ReplaceFile.h"
#include "toolkit/logging/Logger.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxException.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxTime.h"

#include <shapefil.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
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

// The longest run of whole leading characters within maxBytes.
std::string cutUtf8(const std::string& text, size_t maxBytes) {
    return text.substr(0, toolkit::utf8::cutLength(text.data(), text.size(), maxBytes));
}

[[noreturn]] void throwWriteFailure(const char* step, const String& path) {
    throw twx::TwxException(String::format("Cannot %s %s: %s", step, path.c_str(), std::strerror(errno)));
}

// ---- The export's files --------------------------------------------------------

// Every file of an export is written under a temporary name, and all are
// put in place together once all are whole. Shapelib names the final files
// itself: its file hooks open their temporary files instead and keep the
// first failure of a write, flush or close, which shapelib does not report.
struct ExportFiles {
    toolkit::FileSetReplacement& replacement;
    // The first failure of a file, naming it; empty while all went well.
    std::string failure;
    // The last error shapelib reported, which names no file.
    std::string libraryError;

    void fail(const std::string& text) {
        if (failure.empty())
            failure = text;
    }
};

// The export under way on this thread (one converter per thread).
thread_local ExportFiles* tlExportFiles = nullptr;

class ExportFilesScope {
public:
    explicit ExportFilesScope(ExportFiles& files) { tlExportFiles = &files; }
    ~ExportFilesScope() { tlExportFiles = nullptr; }
    ExportFilesScope(const ExportFilesScope&) = delete;
    ExportFilesScope& operator=(const ExportFilesScope&) = delete;
};

ExportFiles& exportFiles() { return *tlExportFiles; }

// Throws the first failure of a file that the hooks kept.
void throwKeptFailure() {
    if (!exportFiles().failure.empty())
        throw twx::TwxException(String(exportFiles().failure));
}

// Throws what failed: the first failure of a file, else the step on path
// with shapelib's own reason.
[[noreturn]] void throwStepFailure(const std::string& step, const String& path) {
    throwKeptFailure();
    std::string text = "Cannot " + step + " " + path.toStdString();
    if (!exportFiles().libraryError.empty())
        text += ": " + exportFiles().libraryError;
    throw twx::TwxException(String(text));
}

void failOn(const char* step, const std::string& target) {
    exportFiles().fail(String::format("Cannot %s %s: %s", step, target.c_str(), std::strerror(errno)).c_str());
}

// A file that shapelib opened, with the final path it stands for. Shapelib
// seeks before every record it writes, and after a table's record writes
// the end-of-file mark that the next record overwrites; a stdio seek would
// write out the stream's buffer each time, two system calls per record.
// Instead the writes gather in one run of bytes, which goes to the file
// when a write lands outside it, when it is full, before a read and at
// the end. The file's bytes come out as if each write had gone straight
// to the file. A failure to write is kept (and the file's later writes
// refused) when the run goes out.
class HookedFile {
public:
    HookedFile(std::FILE* stream, const char* target) : stream_(stream), target_(target) {
        // The runs are written whole; reads are few (headers, indexes).
        std::setvbuf(stream_, nullptr, _IONBF, 0);
    }
    ~HookedFile() {
        if (stream_)
            std::fclose(stream_);
    }
    HookedFile(const HookedFile&) = delete;
    HookedFile& operator=(const HookedFile&) = delete;

    size_t read(void* data, size_t size, size_t count) {
        if (!writeRun() || fseeko(stream_, position_, SEEK_SET) != 0)
            return 0;
        const size_t done = std::fread(data, size, count, stream_);
        const off_t at = ftello(stream_);
        if (at >= 0)
            position_ = at;
        return done;
    }
    size_t write(const void* data, size_t size, size_t count) {
        if (failed_)
            return 0;
        const size_t bytes = size * count;
        const off_t runEnd = runStart_ + off_t(run_.size());
        if (run_.empty() || position_ < runStart_ || position_ > runEnd) {
            if (!writeRun())
                return 0;
            runStart_ = position_;
        }
        const size_t at = size_t(position_ - runStart_);
        const size_t overlap = std::min(bytes, run_.size() - at);
        std::memcpy(&run_[at], data, overlap);
        run_.append(static_cast<const char*>(data) + overlap, bytes - overlap);
        position_ += off_t(bytes);
        if (run_.size() >= kRunBytes && !writeRun())
            return 0;
        return count;
    }
    bool seek(off_t offset, int whence) {
        off_t target = offset;
        if (whence == SEEK_CUR) {
            target = position_ + offset;
        } else if (whence == SEEK_END) {
            if (!writeRun() || fseeko(stream_, offset, SEEK_END) != 0)
                return failWith(errno);
            target = ftello(stream_);
        }
        if (target < 0)
            return failWith(EINVAL);
        position_ = target;
        return true;
    }
    off_t tell() const { return position_; }
    bool flush() { return writeRun() && (std::fflush(stream_) == 0 || failWith(errno)); }
    bool close() {
        const bool written = writeRun();
        std::FILE* stream = stream_;
        stream_ = nullptr;
        return std::fclose(stream) == 0 ? written : failWith(errno);
    }

private:
    static constexpr size_t kRunBytes = 1 << 16;

    // Writes the gathered run where it belongs; false after a failure.
    bool writeRun() {
        if (failed_)
            return false;
        if (run_.empty())
            return true;
        if (fseeko(stream_, runStart_, SEEK_SET) != 0 || std::fwrite(run_.data(), 1, run_.size(), stream_) != run_.size())
            return failWith(errno);
        run_.clear();
        return true;
    }
    bool failWith(int error) {
        errno = error;
        failOn("write", target_);
        failed_ = true;
        return false;
    }

    std::FILE* stream_;
    std::string target_;
    // The offset of the next read or write.
    off_t position_ = 0;
    // Bytes written from runStart_ on that the file does not have yet.
    std::string run_;
    off_t runStart_ = 0;
    bool failed_ = false;
};

HookedFile* hooked(SAFile file) { return reinterpret_cast<HookedFile*>(file); }

SAFile openHooked(const char* name, const char* access) {
    ExportFiles& files = exportFiles();
    const String target(name);
    const bool creates = std::strchr(access, 'w') != nullptr;
    const bool updates = std::strchr(access, '+') != nullptr;
    String opened = files.replacement.findTemporary(target);
    if (creates) {
        try {
            opened = files.replacement.temporaryFor(target);
        } catch (const toolkit::FileReplaceError& failure) {
            files.fail(failure.what());
            return nullptr;
        }
    } else if (opened.isEmpty()) {
        // The export replaces files whole, never in place.
        if (updates) {
            files.fail(std::string("Cannot change ") + name + " in place");
            return nullptr;
        }
        opened = target;
    }
    // Shapelib never appends; a file is read and written where it seeks.
    std::FILE* stream = std::strchr(access, 'a') ? nullptr : std::fopen(opened.c_str(), access);
    if (!stream) {
        if (creates || updates)
            failOn("open", name);
        return nullptr;
    }
    return reinterpret_cast<SAFile>(new HookedFile(stream, name));
}

SAOffset readHooked(void* data, SAOffset size, SAOffset count, SAFile file) {
    return hooked(file)->read(data, size, count);
}

SAOffset writeHooked(void* data, SAOffset size, SAOffset count, SAFile file) {
    // Shapelib writes an empty code page as one item of no bytes.
    if (size == 0 || count == 0)
        return count;
    return hooked(file)->write(data, size, count);
}

SAOffset seekHooked(SAFile file, SAOffset offset, int whence) {
    return hooked(file)->seek(off_t(offset), whence) ? 0 : -1;
}

SAOffset tellHooked(SAFile file) { return SAOffset(hooked(file)->tell()); }

int flushHooked(SAFile file) { return hooked(file)->flush() ? 0 : EOF; }

int closeHooked(SAFile file) {
    std::unique_ptr<HookedFile> owned(hooked(file));
    return owned->close() ? 0 : EOF;
}

// A file shapelib removes is one it was writing: its temporary file goes.
// The final files of an earlier export are only ever replaced.
int removeHooked(const char* name) {
    exportFiles().replacement.drop(String(name));
    return 0;
}

void errorHooked(const char* message) { exportFiles().libraryError = message; }

SAHooks exportHooks() {
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = openHooked;
    hooks.FRead = readHooked;
    hooks.FWrite = writeHooked;
    hooks.FSeek = seekHooked;
    hooks.FTell = tellHooked;
    hooks.FFlush = flushHooked;
    hooks.FClose = closeHooked;
    hooks.Remove = removeHooked;
    hooks.Error = errorHooked;
    return hooks;
}

// Writes a whole file of the export (under its temporary name).
void writeExportFile(const String& path, const std::string& bytes) {
    const String temporary = exportFiles().replacement.temporaryFor(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        throwWriteFailure("create", path);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        const int error = errno;
        std::fclose(file);
        errno = error;
        throwWriteFailure("write", path);
    }
    if (std::fclose(file) != 0)
        throwWriteFailure("write", path);
}

// ---- Tables ---------------------------------------------------------------------

} // namespace

// A dBASE table of the export; every failure throws TwxException naming
// the table.
class ExportTable {
public:
    // Creates the table (with its ".cpg").
    ExportTable(const String& path, const String& codePageName) : path_(path) {
        SAHooks hooks = exportHooks();
        handle_ = DBFCreateLL(path.c_str(), codePageName.c_str(), &hooks);
        if (!handle_)
            fail("create");
    }
    // The export's copy of an existing table, open to add records; null
    // when it does not read as a table.
    static std::unique_ptr<ExportTable> openCopy(const String& path) {
        SAHooks hooks = exportHooks();
        DBFHandle handle = DBFOpenLL(path.c_str(), "rb+", &hooks);
        return handle ? std::unique_ptr<ExportTable>(new ExportTable(path, handle)) : nullptr;
    }
    ~ExportTable() {
        if (handle_)
            DBFClose(handle_);
    }
    ExportTable(const ExportTable&) = delete;
    ExportTable& operator=(const ExportTable&) = delete;

    DBFHandle handle() const { return handle_; }

    // The new field's index: a refused field would shift every column
    // after it.
    int addField(const char* name, DBFFieldType type, int width) {
        const int index = DBFAddField(handle_, name, type, width, 0);
        if (index < 0)
            fail((std::string("add the field \"") + name + "\" to").c_str());
        return index;
    }
    template <size_t N>
    void addFields(const FieldSpec (&fields)[N]) {
        for (const FieldSpec& field : fields)
            addField(field.name, FTString, field.width);
    }
    int fieldWidth(int field) const {
        int width = kTextWidth;
        DBFGetFieldInfo(handle_, field, nullptr, &width, nullptr);
        return width;
    }
    void writeBytes(int record, int field, const char* bytes) {
        if (!DBFWriteStringAttribute(handle_, record, field, bytes))
            failAt(record, field);
    }
    void writeBytes(int record, int field, const std::string& bytes) { writeBytes(record, field, bytes.c_str()); }
    void writeInteger(int record, int field, int value) {
        if (!DBFWriteIntegerAttribute(handle_, record, field, value))
            failAt(record, field);
    }
    // Writes what is held back and closes the table.
    void close() {
        DBFHandle handle = handle_;
        handle_ = nullptr;
        DBFClose(handle);
        throwKeptFailure();
    }

private:
    ExportTable(const String& path, DBFHandle handle) : path_(path), handle_(handle) {}

    [[noreturn]] void fail(const char* step) { throwStepFailure(std::string(step) + " the table", path_); }
    [[noreturn]] void failAt(int record, int field) {
        throwStepFailure(String::format("write field %d of record %d of the table", field, record).toStdString(),
                         path_);
    }

    String path_;
    DBFHandle handle_ = nullptr;
};

// The folder's field lookup table as this export extends it: the copy of
// an earlier export's table (or a new one), open from the first form field
// named until the form tables are written, and the names it holds by form,
// so that a field name is found without reading the table again.
class FieldLookupTable {
public:
    // Opens the export's copy of the folder's table at lookupPath, or makes
    // a new one (then added to files) when the folder has none this export
    // can use.
    FieldLookupTable(const String& lookupPath, const String& codePageName, StringVec& files);
    // The highest number n of the form's names that are prefix, "_" and n
    // (a name of prefix alone counts as 0); -1 when none starts with prefix.
    int highestNumber(const String& cleanedFormId, const std::string& prefix) const;
    // Records the DBF name of a field of the form: its group id, name,
    // display name and allowed values.
    void add(const std::string& name, const String& cleanedFormId, const TwxSchemaField& field, const String& groupId);
    // Writes what is held back and closes the table.
    void close() { table_->close(); }

private:
    // Indexes a record as the table reads it back.
    void remember(int record);

    std::unique_ptr<ExportTable> table_;
    // The older table has no "group" and "vv" fields.
    bool sixFields_ = true;
    // The "schema" of a record -> the "name"s recorded for it.
    std::unordered_map<std::string, std::vector<std::string>> namesByForm_;
};

namespace {

[[noreturn]] void throwEncodingFailure(const String& text, int32_t codecId) {
    const toolkit::Codec* codec = toolkit::findCodec(codecId);
    const std::string lines = std::string(toolkit::translate("The application is not able to export the string ")) +
                              "\"" + text.toStdString() + "\"." + "\n" +
                              toolkit::translate(" It is not a valid %s encoded string.") + "\n" +
                              toolkit::translate(" Please modify your Character Encoding preference and try again.");
    const String message = String::format(lines.c_str(), codec ? codec->name : "UNKNOWN");
    throw common::AdHocException(message.c_str());
}

// The text's bytes in the codec, cut at a character boundary to fit
// maxBytes: the text's own bytes when it is UTF-8 that fits (most texts),
// else the bytes put in buffer.
const char* bytesWithin(const String& text, int32_t codecId, size_t maxBytes, std::string& buffer) {
    if (codecId == toolkit::kCodecUtf8 && text.byteLength() <= maxBytes)
        return text.c_str();
    buffer = toolkit::encodeFromUtf8Within(text.toStdString(), codecId, maxBytes);
    return buffer.c_str();
}

// Writes the text in the codec, cut to the field at a character boundary;
// throws when the codec cannot hold it.
void writeText(ExportTable& table, const String& text, int record, int field, int32_t codecId) {
    const size_t width = size_t(table.fieldWidth(field));
    std::string buffer;
    if (codecId == toolkit::kCodecUtf8) {
        table.writeBytes(record, field, bytesWithin(text, codecId, width, buffer));
        return;
    }
    const std::string utf8 = text.toStdString();
    unsigned failures = 0;
    buffer = toolkit::encodeFromUtf8(utf8, codecId, &failures);
    if (failures != 0 || !toolkit::findCodec(codecId))
        throwEncodingFailure(text, codecId);
    // The whole encoding is what a cut to the field gives when it fits and
    // the text is short enough for the cut to keep it whole (a character
    // takes at most four bytes in UTF-8, at least one in any set).
    if (buffer.size() > width || utf8.size() > 4 * width)
        buffer = toolkit::encodeFromUtf8Within(utf8, codecId, width);
    table.writeBytes(record, field, buffer);
}

// A shapefile (".shp" and ".shx") of the export.
class ExportShapes {
public:
    ExportShapes(const String& basePath, int shapeType) : basePath_(basePath) {
        SAHooks hooks = exportHooks();
        handle_ = SHPCreateLL(basePath.c_str(), shapeType, &hooks);
        if (!handle_)
            throwStepFailure("create the shapefile", basePath + ".shp");
    }
    ~ExportShapes() {
        if (handle_)
            SHPClose(handle_);
    }
    ExportShapes(const ExportShapes&) = delete;
    ExportShapes& operator=(const ExportShapes&) = delete;

    void write(SHPObject* shape, int record) {
        const int written = shape ? SHPWriteObject(handle_, -1, shape) : -1;
        SHPDestroyObject(shape);
        if (written < 0)
            throwStepFailure(String::format("write shape %d of", record).toStdString(), basePath_ + ".shp");
    }
    void close() {
        SHPHandle handle = handle_;
        handle_ = nullptr;
        SHPClose(handle);
        throwKeptFailure();
    }

private:
    String basePath_;
    SHPHandle handle_ = nullptr;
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
    failureReason.clear();
    sourceStore = &store;
    config->codePageName = codePageNameForCodec(config->encoding);
    const String basePath = basePathOf(*config);

    std::unique_ptr<TwixieCollection> markups(
        store.provider().selectTwixies(twx::BasicTwixieComparer::instance(), nullptr));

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

    toolkit::FileSetReplacement replacement;
    replacement.setStepHook(fileStepHook);
    ExportFiles exportIo{replacement, std::string(), std::string()};
    const ExportFilesScope scope(exportIo);
    try {
        if (!writeFiles(store, *markups, *points, *polygons, *polylines))
            return false;
        replacement.commit();
    } catch (const twx::TwxException& failure) {
        reportFailure(basePath, failure.what());
        return false;
    } catch (const toolkit::FileReplaceError& failure) {
        reportFailure(basePath, failure.what());
        return false;
    }
    // The store itself beside the sets, once they are in place; it is
    // replaced whole by its own converter.
    if (!config->flat) {
        twx::TwxExporter::Opts storeOptions;
        store.writeWith(config->folder.text(), String(), storeOptions);
    }
    return true;
}

bool ShpConverter::writeFiles(twx::TwxStore& store, const TwixieCollection& markups, const TwixieCollection& points,
                              const TwixieCollection& polygons, const TwixieCollection& polylines) {
    const String basePath = basePathOf(*config);
    if (!config->flat) {
        writeFormTables(store);
        writeBaseDbf(basePath, markups);
        writePrj(basePath, store.getCoordSys().toSrsText());
    }
    const std::pair<const TwixieCollection*, int> sets[] = {
        {&points, SHPT_POINTZ}, {&polygons, SHPT_POLYGONZ}, {&polylines, SHPT_ARCZ}};
    bool anyShapes = false;
    for (const auto& [list, shapeType] : sets) {
        if (!list->isEmpty()) {
            writeBaseShapes(*list, basePath, shapeType);
            anyShapes = true;
        }
    }
    if (config->flat && !anyShapes) {
        failureReason = toolkit::translate("there are no markups with a shape to write");
        return false;
    }

    if (!config->flat)
        writeResourceFile(basePath, markups);
    writeManifest(basePath);
    return true;
}

void ShpConverter::reportFailure(const String& basePath, const char* reason) {
    failureReason = String(reason);
    const String message = String::format(toolkit::translate("The shapefile set %s could not be written: %s"),
                                          basePath.c_str(), reason);
    logger("createShapefiles")->error(message, __func__, __LINE__);
}

// ---- Base table -----------------------------------------------------------------

namespace {

void writeBaseRecord(const ShpConverter::ExportConfig& config, const Twixie& markup, ExportTable& table, int record) {
    const int32_t codec = config.encoding;
    writeText(table, markup.getDescription(), record, 0, codec);
    writeText(table, typeText(markup), record, 1, codec);
    writeText(table, markup.getSnippet(), record, 2, codec);
    const String* firstTag = markup.tags().isEmpty() ? nullptr : markup.tags().itemAt(0);
    writeText(table, firstTag ? *firstTag : String(), record, 3, codec);
    writeText(table, twx::nowTimestamp(), record, 4, codec);
    if (!config.sourcePath.text().isEmpty())
        writeText(table, config.sourcePath.text(), record, 5, codec);
    static const String kAuthorSchema(twx::schema_ids::kAuthor);
    if (markup.usesSchema(kAuthorSchema, true)) {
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

void ShpConverter::writeBaseDbf(const String& basePath, const TwixieCollection& markups) {
    const String path = basePath + ".dbf";
    ExportTable table(path, config->codePageName);
    table.addFields(kBaseFields);
    int record = 0;
    for (const Twixie* markup : markups)
        writeBaseRecord(*config, *markup, table, record++);
    table.close();
    files.add(path);
}

// ---- Shapefile sets ---------------------------------------------------------------

namespace {

// The coordinates of one shape, kept from shape to shape so that their
// room is made once.
struct ShapeCoords {
    std::vector<double> x, y, z;
};

// The markup's shape; a polygon's ring is closed, as shapefile readers
// require, also when the markup holds it open.
SHPObject* shapeOf(const Twixie& markup, int shapeType, ShapeCoords& coords) {
    const twx::TwxCoordCollection& coordinates = markup.getGeometry().coordinates();
    std::vector<double>& x = coords.x;
    std::vector<double>& y = coords.y;
    std::vector<double>& z = coords.z;
    x.clear();
    y.clear();
    z.clear();
    for (const twx::TwxCoord* coord : coordinates) {
        x.push_back(coord->x);
        y.push_back(coord->y);
        z.push_back(coord->z);
    }
    if (shapeType == SHPT_POLYGONZ && !coordinates.isEmpty() &&
        !coordinates.at(coordinates.count() - 1).equals(coordinates.at(0))) {
        x.push_back(x.front());
        y.push_back(y.front());
        z.push_back(z.front());
    }
    const int partStart = 0;
    return SHPCreateObject(shapeType, -1, 1, &partStart, nullptr, static_cast<int>(x.size()), x.data(), y.data(),
                           z.data(), nullptr);
}

} // namespace

void ShpConverter::writeBaseShapes(const TwixieCollection& markups, const String& basePath, int shapeType) {
    const String setPath = basePath + setSuffix(shapeType);
    ExportShapes shapes(setPath, shapeType);
    ExportTable table(setPath + ".dbf", config->codePageName);
    if (config->flat) {
        for (int i = 0; i < kFlatFieldCount; ++i)
            table.addField(kBaseFields[i].name, FTString, kBaseFields[i].width);
    } else {
        table.addField("TUID", FTString, kIdWidth);
    }

    String srsText;
    int record = 0;
    ShapeCoords coords;
    for (const Twixie* markup : markups) {
        if (record == 0)
            srsText = markup->getCoordSys().toSrsText();
        shapes.write(shapeOf(*markup, shapeType, coords), record);
        if (config->flat)
            writeBaseRecord(*config, *markup, table, record);
        else
            writeText(table, markup->getId().toText(), record, 0, config->encoding);
        ++record;
    }
    shapes.close();
    table.close();
    if (!srsText.isEmpty())
        writePrj(setPath, srsText);
    files.add(setPath + ".shp");
    files.add(setPath + ".dbf");
    files.add(setPath + ".shx");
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

// Adds a column for each field of the schema, then of its groups, depth
// first; group is empty for the form's own fields.
void addFormColumns(ShpConverter& converter, ExportTable& table, const TwxSchema& schema, const String& group,
                    const String& cleanedFormId, StringVec& takenNames, std::vector<FormColumn>& columns) {
    for (const TwxSchemaField& field : orderedFields(schema)) {
        const String name = converter.makeFieldName(field, cleanedFormId, ShpConverter::cleanName(schema.id), takenNames);
        const bool numeric = isNumericField(field);
        table.addField(name.c_str(), numeric ? FTInteger : FTString, numeric ? kNumericWidth : kTextWidth);
        columns.push_back({group, field, numeric});
    }
    for (const TwxSchema* inner : schema.groups())
        addFormColumns(converter, table, *inner, inner->id, cleanedFormId, takenNames, columns);
}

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
    const String tablePath = basePathOf(*config) + "-tab-" + cleanedId + ".dbf";
    ExportTable table(tablePath, config->codePageName);

    // Columns: the form's fields, then each group's (groups within groups
    // depth first), then the markup id.
    std::vector<FormColumn> columns;
    StringVec takenNames;
    takenNames.add(String("TUID"));
    addFormColumns(*this, table, form, String(), cleanedId, takenNames, columns);
    const int idField = table.addField("TUID", FTString, kIdWidth);

    // Values in the export encoding: the code page named in the ".cpg",
    // else the encoding itself, as the base tables are written.
    int32_t valueCodec = codecIdForCodePage(config->codePageName);
    if (valueCodec == 0)
        valueCodec = config->encoding;

    int record = 0;
    std::string buffer;
    for (const Twixie* markup : *users) {
        std::unique_ptr<twx::TwxCollection<twx::TwxSchemaData>> records(markup->getSchemaDataFor(formRef));
        for (const twx::TwxSchemaData* data : *records) {
            for (size_t i = 0; i < columns.size(); ++i) {
                String value;
                data->getValueOr(columns[i].group, columns[i].field.name, value);
                const int field = static_cast<int>(i);
                if (columns[i].numeric)
                    table.writeInteger(record, field, std::atoi(value.c_str()));
                else
                    table.writeBytes(record, field, bytesWithin(value, valueCodec, kTextWidth, buffer));
            }
            writeText(table, markup->getId().toText(), record, idField, config->encoding);
            ++record;
        }
    }
    table.close();
    files.add(tablePath);
}

namespace {

// The export's copy of the folder's field lookup table, open to add
// records, or null when the folder has none that this export can use. The
// copy is written whole with the rest of the export.
std::unique_ptr<ExportTable> openLookupCopy(const String& lookupPath, bool& sixFields) {
    toolkit::FileSetReplacement& replacement = exportFiles().replacement;
    if (replacement.findTemporary(lookupPath).isEmpty()) {
        std::string bytes;
        if (!toolkit::readWholeFile(lookupPath, bytes))
            return nullptr;
        writeExportFile(lookupPath, bytes);
    }
    std::unique_ptr<ExportTable> lookup = ExportTable::openCopy(lookupPath);
    if (lookup && fieldsMatch(lookup->handle(), kOldLookupFields, 4)) {
        sixFields = false;
        return lookup;
    }
    if (lookup && fieldsMatch(lookup->handle(), kLookupFields, 6))
        return lookup;
    // Another table of that name is replaced by a new one.
    lookup.reset();
    replacement.drop(lookupPath);
    return nullptr;
}

} // namespace

FieldLookupTable::FieldLookupTable(const String& lookupPath, const String& codePageName, StringVec& files) {
    table_ = openLookupCopy(lookupPath, sixFields_);
    if (!table_) {
        table_ = std::make_unique<ExportTable>(lookupPath, codePageName);
        table_->addFields(kLookupFields);
        files.add(lookupPath);
    }
    const int records = DBFGetRecordCount(table_->handle());
    for (int i = 0; i < records; ++i)
        remember(i);
}

void FieldLookupTable::remember(int record) {
    const DBFHandle handle = table_->handle();
    // The reads share one buffer: the form id is copied before the name is
    // read. A record the table cannot read (a file cut short) names none.
    const char* formId = DBFReadStringAttribute(handle, record, 1);
    if (!formId)
        return;
    std::string form = formId;
    if (const char* name = DBFReadStringAttribute(handle, record, 0))
        namesByForm_[std::move(form)].push_back(name);
}

int FieldLookupTable::highestNumber(const String& cleanedFormId, const std::string& prefix) const {
    int highest = -1;
    const auto names = namesByForm_.find(cleanedFormId.toStdString());
    if (names == namesByForm_.end())
        return highest;
    for (const std::string& existing : names->second) {
        if (existing.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string after = existing.size() > prefix.size() + 1 ? existing.substr(prefix.size() + 1) : "";
        highest = std::max(highest, std::atoi(after.c_str()));
    }
    return highest;
}

void FieldLookupTable::add(const std::string& name, const String& cleanedFormId, const TwxSchemaField& field,
                           const String& groupId) {
    const int record = DBFGetRecordCount(table_->handle());
    table_->writeBytes(record, 0, name);
    table_->writeBytes(record, 1, cutUtf8(cleanedFormId.toStdString(), kTextWidth));
    const std::string values[] = {groupId.toStdString(), field.name.toStdString(), field.displayName.toStdString(),
                                  field.values.toStdString()};
    const int first = sixFields_ ? 0 : 1;
    const int last = sixFields_ ? 4 : 3;
    for (int i = first; i < last; ++i)
        table_->writeBytes(record, 2 + i - first, cutUtf8(values[i], kTextWidth));
    remember(record);
}

String ShpConverter::makeFieldName(const TwxSchemaField& field, const String& cleanedFormId, const String& groupId,
                                   StringVec& takenNames) {
    if (!exportLookup_)
        exportLookup_ = std::make_unique<FieldLookupTable>(joinPath(config->folder.text(), kLookupName),
                                                           config->codePageName, files);

    const std::string candidate = fieldNameCandidate(field.name.toStdString());
    std::string name;
    if (candidate.size() <= kFieldNameBytes - 1 && !candidate.empty() && !isTaken(takenNames, candidate)) {
        name = candidate;
    } else {
        const std::string prefix = fieldNamePrefix(candidate.empty() ? std::string("field") : candidate);
        int number = exportLookup_->highestNumber(cleanedFormId, prefix) + 1;
        name = numberedName(prefix, number);
        while (isTaken(takenNames, name))
            name = numberedName(prefix, ++number);
    }
    takenNames.add(String(upperAscii(name)));
    exportLookup_->add(name, cleanedFormId, field, groupId);
    return String(name);
}

void ShpConverter::writeFormTables(twx::TwxStore& store) {
    // The lookup table goes with the converter's state however the step
    // ends, while the export's files are still open to it.
    struct LookupRelease {
        std::unique_ptr<FieldLookupTable>& lookup;
        ~LookupRelease() { lookup.reset(); }
    } release{exportLookup_};
    std::unique_ptr<twx::TwxCollection<String>> formIds(store.schemas().keys());
    for (const String* id : *formIds) {
        if (const TwxSchema* form = store.schemas().find(*id))
            writeFormTable(*form);
    }
    if (exportLookup_)
        exportLookup_->close();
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

void writeResourceRecord(ShpConverter& converter, const twx::TwxResource& resource, ExportTable& table, int record,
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
            writeExportFile(joinPath(folder, fileName), bytes);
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

void ShpConverter::writeResourceFile(const String& basePath, const TwixieCollection& markups) {
    const String tablePath = basePath + "-resource.dbf";
    ExportTable table(tablePath, config->codePageName);
    table.addFields(kResourceFields);
    const String folder = config->folder.text();
    const int32_t codec = config->encoding;
    StringVec written;
    int record = 0;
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
    table.close();
    files.add(tablePath);
}

// ---- Coordinate systems and manifest -----------------------------------------------

void ShpConverter::writePrj(const String& path, const String& srsText) {
    const String prjPath = path + ".prj";
    // The sets share their system: it is parsed once.
    auto known = prjTexts_.find(srsText.toStdString());
    if (known == prjTexts_.end())
        known = prjTexts_.emplace(srsText.toStdString(), geokit::CoordSys(srsText).toEsriWkt().toStdString()).first;
    writeExportFile(prjPath, known->second);
    files.add(prjPath);
}

void ShpConverter::writeManifest(const String& basePath) {
    const String manifestPath = basePath + ".shm";
    files.prepend(manifestPath);
    std::string text;
    for (uint32_t i = 0; i < files.count(); ++i)
        text += fileNameOf(files[i]).toStdString() + "\r\n";
    writeExportFile(manifestPath, text);
}

} // namespace vantorel::shpkit
