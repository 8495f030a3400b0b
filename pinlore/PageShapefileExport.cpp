/*
 * Turns the annotations of one page into shapefile sets with attribute tables and a text manifest.
 * exportFrontPageMarkups checks the page and asks for a path, then exportPageMarkups derives the
 * base name and the encoding and runs the loop. Each markup passes from dictionary entries to a
 * page-point shape, to longitude and latitude, to converted attribute values, and last to a shape
 * with its table record. A ShapefileExportContext holds the open handles throughout and makes a
 * set when the first markup of its shape type arrives. The manifest is written while the handles
 * are still open, because it reads from them which sets exist.
 */
#include "pinlore/PageShapefileExport.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Atom.h"
#include "host/Error.h"
#include "host/FileSys.h"
#include "pinlore/MarkupMenus.h"
#include "pinlore/PlotwiseCalls.h"
#include "platform/dialogs/Dialogs.h"
#include "toolkit/RegistrySettings.h"
#include "toolkit/codecs/Codec.h"
#include "toolkit/UtfSeq.h"

#include <shapefil.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace vantorel::pinlore {

namespace {

// Well-known text for a geographic system in degrees on the WGS 84 datum, matching the exported
// coordinates. The unit factor is pi / 180, the radians in one degree.
constexpr const char* kProjectionText =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]";

// Fields of the attribute table, in order (all text, 0 decimals).
enum MarkupField { Comment, Type, Subject, Category, ExportDate, FileName, AuthName, AuthTitle, AuthOrg, AuthUnit,
                   AuthEmail };
struct FieldSpec {
    const char* name;
    int width;
};
// A MarkupField value serves as the column index when a record is written, so this array and the
// enum must keep the same order: Comment is 0 and "comment" is the first column. A new column goes
// in at the same position in both.
constexpr std::array<FieldSpec, 11> kMarkupFields = {{{"comment", 254},
                                                       {"type", 64},
                                                       {"subject", 64},
                                                       {"category", 64},
                                                       {"export_date", 64},
                                                       {"file_name", 64},
                                                       {"auth_name", 64},
                                                       {"auth_title", 64},
                                                       {"auth_org", 64},
                                                       {"auth_unit", 64},
                                                       {"auth_email", 64}}};

// A value that the chosen encoding cannot hold: stops the export.
class UnconvertibleValue : public std::runtime_error {
public:
    explicit UnconvertibleValue(const std::string& value) : std::runtime_error(value) {}
};

// A shape file and its table, open side by side; shape n belongs to record n.
struct ShapefileSet {
    const char* suffix;
    SHPHandle shapes = nullptr;
    DBFHandle table = nullptr;
    bool created() const { return shapes && table; }
};

// One export: the base path, the three sets (made on first use) and the
// encoding of the attribute values.
class ShapefileExportContext {
public:
    ShapefileExportContext(std::string base, std::int32_t encodingId)
        : base_(std::move(base)), encodingId_(encodingId) {}
    ~ShapefileExportContext() { close(); }
    ShapefileExportContext(const ShapefileExportContext&) = delete;
    ShapefileExportContext& operator=(const ShapefileExportContext&) = delete;

    const std::string& base() const { return base_; }
    std::int32_t encodingId() const { return encodingId_; }
    // The set of a type, made now when it was not; null when it cannot be.
    ShapefileSet* setFor(MarkupShapeType type);
    const ShapefileSet& set(int index) const { return sets_[index]; }
    void close();

private:
    bool createShapefileSet(ShapefileSet& set, MarkupShapeType type);

    std::string base_;
    std::int32_t encodingId_;
    // Indexed by shapeSetIndex, so the suffixes must stay in its order. With the base "plan" an
    // Arc gets index 1 and the files "plan-arc.shp", "plan-arc.dbf" and so on.
    std::array<ShapefileSet, 3> sets_ = {{{"-point"}, {"-arc"}, {"-polygon"}}};
    std::array<bool, 3> tried_ = {false, false, false};
};

int shapeSetIndex(MarkupShapeType type) {
    switch (type) {
    case MarkupShapeType::Point:
        return 0;
    case MarkupShapeType::Arc:
        return 1;
    default:
        return 2;
    }
}

// shapelib writes this name into the ".cpg": "UTF-8" for id 4, else the
// codec's own name.
std::string codePageName(std::int32_t encodingId) {
    if (encodingId == toolkit::kCodecUtf8)
        return "UTF-8";
    const toolkit::Codec* codec = toolkit::findCodec(encodingId);
    return codec ? codec->name : "UTF-8";
}

void writeProjectionFile(const std::string& setName) {
    if (std::FILE* file = std::fopen((setName + ".prj").c_str(), "wb")) {
        std::fputs(kProjectionText, file);
        std::fputs("\n", file);
        std::fclose(file);
    }
}

// Makes the table first, then the shape file, and undoes the first when the second fails, so the
// caller finds either both handles or none.
bool ShapefileExportContext::createShapefileSet(ShapefileSet& set, MarkupShapeType type) {
    const std::string name = base_ + set.suffix;
    set.table = DBFCreateEx(name.c_str(), codePageName(encodingId_).c_str());
    if (!set.table)
        return false;
    set.shapes = SHPCreate(name.c_str(), static_cast<int>(type));
    if (!set.shapes) {
        DBFClose(set.table);
        set.table = nullptr;
        return false;
    }
    for (const FieldSpec& field : kMarkupFields)
        DBFAddField(set.table, field.name, FTString, field.width, 0);
    writeProjectionFile(name);
    return true;
}

// The first call for a type makes its set and later calls return the same one. A failed attempt is
// remembered in tried_ and not repeated: writeMarkupShape then drops the markups of that type
// while the other sets carry on.
ShapefileSet* ShapefileExportContext::setFor(MarkupShapeType type) {
    const int index = shapeSetIndex(type);
    if (!tried_[index]) {
        tried_[index] = true;
        createShapefileSet(sets_[index], type);
    }
    return sets_[index].created() ? &sets_[index] : nullptr;
}

// Can be called more than once, because the handles are cleared; the destructor relies on this.
// Clearing them also turns created() false, so code that asks which sets exist has to run before
// this.
void ShapefileExportContext::close() {
    for (ShapefileSet& set : sets_) {
        if (set.shapes)
            SHPClose(set.shapes);
        if (set.table)
            DBFClose(set.table);
        set.shapes = nullptr;
        set.table = nullptr;
    }
}

std::string annotNameEntry(host::CosObj dict, const char* key) {
    if (!host::cosDictKnown(dict, key))
        return std::string();
    const host::CosObj value = host::cosDictGet(dict, key);
    return host::cosType(value) == host::CosType::Name ? host::atomToString(host::cosNameValue(value))
                                                       : std::string();
}

// A text string's UTF-8; nullopt when the key is missing or not a string.
std::optional<std::string> annotTextEntry(host::CosObj dict, const char* key) {
    if (!host::cosDictKnown(dict, key))
        return std::nullopt;
    const host::CosObj value = host::cosDictGet(dict, key);
    if (host::cosType(value) != host::CosType::String)
        return std::nullopt;
    return host::pdTextStringToUtf8(host::cosStringValue(value));
}

// The numbers of an array entry as fixed values; nullopt when it is missing.
std::optional<std::vector<host::Fixed>> annotFixedNumbers(host::CosObj dict, const char* key) {
    if (!host::cosDictKnown(dict, key))
        return std::nullopt;
    const host::CosObj array = host::cosDictGet(dict, key);
    if (host::cosType(array) != host::CosType::Array)
        return std::nullopt;
    std::vector<host::Fixed> numbers;
    for (std::size_t i = 0; i < host::cosArrayLength(array); ++i)
        numbers.push_back(host::cosFixedValue(host::cosArrayGet(array, i)));
    return numbers;
}

// Reads x, y, x, y; a last number without a partner is dropped, so 5 numbers give 2 points.
// Testing i + 1 rather than size() - 1 keeps an empty list from wrapping below zero.
std::vector<host::FixedPoint> fixedPairsOf(const std::vector<host::Fixed>& numbers) {
    std::vector<host::FixedPoint> points;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2)
        points.push_back({numbers[i], numbers[i + 1]});
    return points;
}

// The value in the context's encoding; throws UnconvertibleValue.
std::string encodedValue(const std::string& utf8, const ShapefileExportContext& context) {
    if (context.encodingId() == toolkit::kCodecUtf8)
        return utf8;
    const toolkit::EncodedText encoded(context.encodingId(), toolkit::kCodecUtf8, utf8.data(), utf8.size());
    if (encoded.failures() > 0 || (encoded.length() == 0 && !utf8.empty()))
        throw UnconvertibleValue(utf8);
    // The last unit of the result is left out: 6 bytes with a unit size of 1 give 5, and with a
    // unit size of 2 give 4.
    std::string bytes(reinterpret_cast<const char*>(encoded.bytes()), encoded.length() - encoded.unitSize());
    // A table's text ends at its first zero byte, so a set of 16-bit or
    // 32-bit units cannot hold the value whole.
    if (bytes.find('\0') != std::string::npos)
        throw UnconvertibleValue(utf8);
    return bytes;
}

using FieldValues = std::vector<std::pair<MarkupField, std::string>>;

// Local time with its offset from UTC. tm_year counts from 1900 and tm_mon from 0, so both are
// shifted. tm_gmtoff is in seconds: 19800 gives 330 minutes and -12600 gives -210.
std::string exportDateText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    host::PDDate date;
    date.valid = true;
    date.year = local.tm_year + 1900, date.month = local.tm_mon + 1, date.day = local.tm_mday;
    date.hour = local.tm_hour, date.minute = local.tm_min, date.second = local.tm_sec;
    date.utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    return host::pdDateToText(date);
}

// The attribute values of a markup, cut to their fields at character
// boundaries and converted, before anything of the record is written, so
// that a value that cannot be converted leaves no half record behind.
FieldValues markupAttributes(const ShapefileExportContext& context, host::CosObj annotation, host::PDDoc doc) {
    FieldValues values;
    const std::string subtype = annotNameEntry(annotation, "Subtype");
    // Only a name over 64 bytes is cut: 64 bytes pass whole, while 65 are cut with a limit of 63.
    // The file name below follows the same rule; the other entries use their limit regardless.
    if (!subtype.empty())
        values.emplace_back(Type, subtype.size() > 64 ? toolkit::utf8::prefix(subtype, 63) : subtype);
    if (const auto subject = annotTextEntry(annotation, "Subj"))
        values.emplace_back(Subject, toolkit::utf8::prefix(*subject, 63));
    if (const auto category = annotTextEntry(annotation, "Category"))
        values.emplace_back(Category, toolkit::utf8::prefix(*category, 63));
    if (const auto contents = annotTextEntry(annotation, "Contents"))
        values.emplace_back(Comment, toolkit::utf8::prefix(*contents, 253));
    const std::string fileName = documentFileName(doc);
    if (!fileName.empty())
        values.emplace_back(FileName, fileName.size() > 64 ? toolkit::utf8::prefix(fileName, 63) : fileName);
    values.emplace_back(ExportDate, exportDateText());
    const std::pair<MarkupField, int> identity[] = {{AuthName, host::IdentityName},
                                                    {AuthTitle, host::IdentityTitle},
                                                    {AuthOrg, host::IdentityCorporation},
                                                    {AuthUnit, host::IdentityDepartment},
                                                    {AuthEmail, host::IdentityEmail}};
    // These columns describe the identity set in the host that runs the export, not the author
    // recorded in the markup.
    for (const auto& [field, item] : identity)
        values.emplace_back(field, toolkit::utf8::prefix(host::avAppIdentity(item), 63));
    // Cutting comes first because it needs UTF-8 character boundaries; after this loop the bytes
    // may be in another encoding.
    for (auto& value : values)
        value.second = encodedValue(value.second, context);
    return values;
}

void writeMarkupShape(const MarkupGeoShape& shape, ShapefileExportContext& context, host::CosObj annotation,
                      host::PDDoc doc) {
    // Values come even before the set is asked for: when the first markup of a type has a value
    // that throws, no empty set is created for it.
    const FieldValues values = markupAttributes(context, annotation, doc);
    ShapefileSet* set = context.setFor(shape.type);
    if (!set)
        return;
    SHPObject* object = SHPCreateSimpleObject(static_cast<int>(shape.type), static_cast<int>(shape.longitudes.size()),
                                              shape.longitudes.data(), shape.latitudes.data(), nullptr);
    SHPWriteObject(set->shapes, -1, object);
    SHPDestroyObject(object);
    // The record count is the index of the next free record, and writing there appends it. With
    // two records present, the third shape, number 2, gets record 2. Position alone joins shapes
    // to attributes, so each shape needs exactly one record.
    const int record = DBFGetRecordCount(set->table);
    for (const auto& [field, text] : values)
        DBFWriteStringAttribute(set->table, record, field, text.c_str());
    if (values.empty())
        DBFWriteStringAttribute(set->table, record, Comment, "");
}

std::string afterLastPathSeparator(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void showTranslatedPrefix(const char* message, const std::string& detail) {
    const std::string text = geo::call<33>(message) + detail;
    geo::call<35>(text.c_str());
}

// The manifest lists itself, then the four files of each set made, in the
// order point, arc, polygon; CR LF line ends.
void writeShapefileManifest(const ShapefileExportContext& context) {
    const std::string path = context.base() + ".shm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        showTranslatedPrefix("The application cannot open the shapefile manifest file: ", path);
        return;
    }
    // Entries carry no folder, so they name files beside the manifest. With the base "/maps/plan"
    // and only a point set, the lines are plan.shm, plan-point.shp, plan-point.shx, plan-point.dbf
    // and plan-point.prj.
    const std::string name = afterLastPathSeparator(context.base());
    std::string text = name + ".shm\r\n";
    for (int i = 0; i < 3; ++i) {
        if (!context.set(i).created())
            continue;
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj"})
            text += name + context.set(i).suffix + extension + "\r\n";
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// The markups' shapes and records; an unconvertible value stops the loop,
// and the manifest then lists what was written so far.
void writePageShapefiles(ShapefileExportContext& context, host::PDPage page, host::AVDoc view) {
    std::optional<std::string> unconvertible;
    const host::PDDoc doc = host::pdPageDoc(page);
    const int pageNum = host::pdPageNumber(page);
    // Only an unconvertible value is handled here. Another exception, such as std::logic_error
    // from geo, leaves the function before the manifest is written, and the context's destructor
    // closes the sets.
    try {
        for (int i = 0; i < host::pdPageAnnotCount(page); ++i) {
            const host::PDAnnot annot = host::pdPageAnnot(page, i);
            if (!host::pdAnnotIsValid(annot))
                continue;
            const host::CosObj dict = host::pdAnnotCosObj(annot);
            // Both tests are needed: a dictionary may hold "RovUder" with a Subtype such as "Ink",
            // for which there is no shape.
            if (!isExportableMarkup(dict) || markupShapeKind(dict) == "Unsupported")
                continue;
            if (const std::optional<MarkupShape> shape = markupShape(dict))
                writeMarkupShape(pagePointsToGeo(*shape, view, pageNum), context, dict, doc);
        }
    } catch (const UnconvertibleValue& failure) {
        unconvertible = failure.what();
    }
    // The order matters: close() clears the handles that the manifest goes by, so closing first
    // would make it list itself alone. The message comes last, after the sets have been closed.
    writeShapefileManifest(context);
    context.close();
    if (unconvertible)
        showTranslatedPrefix("The application cannot convert this value to the shapefile encoding: ", *unconvertible);
}

std::int32_t exportEncodingId() {
    std::int32_t id = toolkit::kCodecUtf8;
    toolkit::readRegistryInt(id, u"Software\\PLOTWISE\\6.0\\Preferences", "host_encoding", toolkit::kCodecUtf8);
    return id == 0 ? toolkit::kCodecUtf8 : id;
}

// Answers at the first match and looks at the marking only, not at the shape kind. A page whose
// marked annotations are all of unsupported kinds passes, and its export makes a manifest that
// lists only itself.
bool hasExportableMarkup(host::PDPage page) {
    for (int i = 0; i < host::pdPageAnnotCount(page); ++i) {
        const host::PDAnnot annot = host::pdPageAnnot(page, i);
        if (host::pdAnnotIsValid(annot) && isExportableMarkup(host::pdAnnotCosObj(annot)))
            return true;
    }
    return false;
}

} // namespace

bool isExportableMarkup(host::CosObj annotation) {
    return host::cosDictKnown(annotation, "PXRW:RovUder") || host::cosDictKnown(annotation, "RovUder") ||
           annotNameEntry(annotation, "Subtype") == "Stamp";
}

std::string markupShapeKind(host::CosObj annotation) {
    const std::string subtype = annotNameEntry(annotation, "Subtype");
    for (const char* kind : {"Text", "Stamp", "Circle", "Square", "Line", "PolyLine", "Polygon"}) {
        if (subtype == kind)
            return subtype;
    }
    return "Unsupported";
}

std::optional<MarkupShape> markupShape(host::CosObj annotation) {
    const std::string kind = markupShapeKind(annotation);
    const char* key = kind == "Line" ? "L" : (kind == "PolyLine" || kind == "Polygon") ? "Vertices" : "Rect";
    if (kind == "Unsupported")
        return std::nullopt;
    const std::optional<std::vector<host::Fixed>> numbers = annotFixedNumbers(annotation, key);
    if (!numbers)
        return std::nullopt;
    MarkupShape shape;
    if (kind == "Stamp" || kind == "Circle" || kind == "Text" || kind == "Square") {
        if (numbers->size() < 4)
            return std::nullopt;
        const double r0 = host::fixedToDouble((*numbers)[0]), r1 = host::fixedToDouble((*numbers)[1]);
        const double r2 = host::fixedToDouble((*numbers)[2]), r3 = host::fixedToDouble((*numbers)[3]);
        if (kind == "Stamp" || kind == "Circle") {
            shape.type = MarkupShapeType::Point;
            // Averaging in double keeps the sum of two large fixed values from overflowing. Rect
            // [10 20 30 50] gives (20, 35).
            shape.vertices = {{host::fixedFromDouble((r0 + r2) / 2), host::fixedFromDouble((r1 + r3) / 2)}};
        } else {
            const host::Fixed left = (*numbers)[0], bottom = (*numbers)[1];
            const host::Fixed right = std::max(left, (*numbers)[2]), top = std::max(bottom, (*numbers)[3]);
            shape.type = MarkupShapeType::Polygon;
            // Up the left side, along the top, down the right side and back to the start:
            // clockwise in page points, the direction shapefiles use for outer rings. Rect [10 20
            // 30 50] gives (10,20), (10,50), (30,50), (30,20), (10,20).
            shape.vertices = {{left, bottom}, {left, top}, {right, top}, {right, bottom}, {left, bottom}};
        }
        return shape;
    }
    shape.vertices = fixedPairsOf(*numbers);
    shape.type = kind == "Polygon" ? MarkupShapeType::Polygon : MarkupShapeType::Arc;
    // A shapefile ring has to end where it starts, so three vertices become four. front() on an
    // empty list is undefined, hence the test.
    if (kind == "Polygon" && !shape.vertices.empty())
        shape.vertices.push_back(shape.vertices.front());
    return shape;
}

MarkupGeoShape pagePointsToGeo(const MarkupShape& shape, host::AVDoc view, int pageNum) {
    MarkupGeoShape geoShape;
    geoShape.type = shape.type;
    for (const host::FixedPoint& point : shape.vertices) {
        // geo answers longitude, latitude and height.
        double lonLat[3] = {0, 0, 0};
        // Whatever a failed call left in the array is discarded. The point is still added, which
        // keeps the vertex count and gives both lists the same length.
        if (!geo::call<8>(geo::clientId(), lonLat, view, pageNum, 0, point))
            lonLat[0] = lonLat[1] = 0;
        geoShape.longitudes.push_back(lonLat[0]);
        geoShape.latitudes.push_back(lonLat[1]);
    }
    return geoShape;
}

// For "/maps/a.b/plan..shm" the cut at the last dot leaves "/maps/a.b/plan." and the loop removes
// the other one. A dot before nameStart belongs to a folder and cuts nothing, and the loop stops
// at nameStart so that the folder part is not shortened.
std::string shapefileBasePath(const std::string& path) {
    const std::size_t folderEnd = path.find_last_of("/\\");
    const std::size_t nameStart = folderEnd == std::string::npos ? 0 : folderEnd + 1;
    const std::size_t dot = path.rfind('.');
    std::string base = dot != std::string::npos && dot >= nameStart ? path.substr(0, dot) : path;
    while (base.size() > nameStart && base.back() == '.')
        base.pop_back();
    return base;
}

std::string documentFileName(host::PDDoc doc) {
    std::string path;
    try {
        const host::File file = host::pdDocFile(doc);
        if (!file)
            return std::string();
        host::IFileSys& fileSys = host::fileFileSys(file);
        const host::Path hostPath = host::fileAcquirePath(file);
        path = fileSys.displayText(hostPath);
        fileSys.releasePath(hostPath);
    } catch (const host::Error&) {
        return std::string();
    }
    // Besides an overlong path, text that starts with the bytes FE FF, the big-endian UTF-16 byte
    // order mark, is refused, since the callers treat the name as UTF-8.
    if (path.size() > 257 || path.rfind("\xFE\xFF", 0) == 0)
        return std::string();
    return afterLastPathSeparator(path);
}

bool chooseManifestPath(const std::string& proposedName, std::string& path) {
    try {
        platform::FileDialogRequest request;
        request.kind = platform::FileDialogKind::Save;
        request.fileName = proposedName;
        request.filter = "Shapefile Manifest (*.shm)|*.shm";
        const platform::FileDialogAnswer answer = platform::showFileDialog(request);
        if (!answer.accepted || answer.paths.empty())
            return false;
        host::IFileSys& fileSys = host::defaultFileSys();
        const host::Path chosen = host::pathFromText(fileSys, answer.paths.front());
        path = fileSys.displayText(chosen);
        fileSys.releasePath(chosen);
        return true;
    } catch (const host::Error& error) {
        char text[256];
        showTranslatedMessage(host::errorText(error.code(), text, sizeof text));
        return false;
    }
}

// The chosen extension is dropped and built again: "/maps/plan.shm" gives the base "/maps/plan",
// to which the manifest adds ".shm" and the sets add their suffixes. The result is 0 even when a
// value stopped the export, so it does not tell the two apart.
int exportPageMarkups(const std::string& path, host::PDPage page, host::AVDoc view) {
    ShapefileExportContext context(shapefileBasePath(path), exportEncodingId());
    writePageShapefiles(context, page, view);
    return 0;
}

void exportFrontPageMarkups(host::AVDoc front) {
    const host::AVPageView pageView = host::avDocGetPageView(front);
    if (!pageView) {
        showTranslatedMessage("The application cannot find the page view for Pinlore export.");
        return;
    }
    const host::PDPage page = host::avPageViewGetPage(pageView);
    if (!page) {
        showTranslatedMessage("The application cannot find the page for Pinlore export.");
        return;
    }
    if (!hasExportableMarkup(page)) {
        showTranslatedMessage("There are no Pinlores to export on this page.");
        return;
    }
    // The proposed name carries the manifest's own extension: the dialog
    // filters "*.shm", and a name under another extension would hide what
    // it lists and save a manifest under a misleading name.
    const std::string name = documentFileName(host::avDocGetPDDoc(front));
    const std::size_t dot = name.rfind('.');
    std::string path;
    // "plan.pdf" is proposed as "plan.shm", and a name without a dot just gains the ending; a
    // document without a file name is proposed as ".shm".
    if (chooseManifestPath((dot == std::string::npos ? name : name.substr(0, dot)) + ".shm", path))
        exportPageMarkups(path, page, front);
}

} // namespace vantorel::pinlore
