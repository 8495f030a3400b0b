/*
 * Turns GDAL's C-style results into the strings and flags the parser works with, and limits
 * changes to GDAL's per-thread state to a scope. The readings take a reference the caller owns and
 * give an empty string or false where GDAL has no value. The two guard types change state in the
 * constructor and undo it in the destructor, so nested ones must end in reverse order, on the
 * thread that made them.
 */
#include "geokit/CoordSysGdal.h"

#include <cpl_conv.h>
#include <cpl_error.h>

#include <libintl.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vantorel::geokit {

const char* tr(const char* text) { return dgettext("vantorelSDK", text); }

const char* const kPdfText = "PDF";

const String& model3dText() {
    // Looked up once, on the first call: a later change of language leaves the text as it is.
    static const String text(tr("3D Model"));
    return text;
}

const char* notValidText() {
    static const char* const text = tr("The coordinate system is not valid.");
    return text;
}

const char* unknownProjErrorText() {
    static const char* const text = tr("There was an unknown proj.4 error.");
    return text;
}

// Works on ASCII letters whatever the locale, so UTF-8 bytes above 127 pass unchanged; null gives
// an empty string.
std::string upperAscii(const char* text) {
    std::string out(text ? text : "");
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

bool equalsNoCase(const String& a, const String& b) { return upperAscii(a.c_str()) == upperAscii(b.c_str()); }

bool isPageText(const String& text) { return equalsNoCase(text, kPdfText) || equalsNoCase(text, model3dText()); }

String attr(const OGRSpatialReference& srs, const char* path) {
    const char* value = srs.GetAttrValue(path);
    return value ? String(value) : String();
}

String systemName(const OGRSpatialReference& srs) {
    if (srs.IsProjected())
        return attr(srs, "PROJCS");
    if (srs.IsGeographic())
        return attr(srs, "GEOGCS");
    return attr(srs, "LOCAL_CS");
}

bool hasTowgs84(const OGRSpatialReference& srs) {
    double shift[7];
    return srs.GetTOWGS84(shift, 7) == OGRERR_NONE;
}

void dropTowgs84(OGRSpatialReference& srs) {
    OGR_SRSNode* datum = srs.GetAttrNode("DATUM");
    // A missing datum and a missing clause both give -1, and nothing is removed.
    const int shift = datum ? datum->FindChild("TOWGS84") : -1;
    if (shift >= 0)
        datum->DestroyChild(shift);
}

namespace {

// Sorted byte-wise for the binary search.
const char* const kAuthalicProjections[] = {
    "Azimuthal_Equidistant", "Eckert_IV",    "Eckert_VI",   "Equirectangular", "Gnomonic",
    "Miller_Cylindrical",    "Mollweide",    "Orthographic", "Stereographic",  "VanDerGrinten",
};

} // namespace

bool isAuthalicProjection(const char* name) {
    if (!name)
        return false;
    // The match is exact in case, and a new name must go in at its strcmp place: "Eckert_IV"
    // precedes "Eckert_VI" since 'I' < 'V'.
    return std::binary_search(std::begin(kAuthalicProjections), std::end(kAuthalicProjections), name,
                              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

std::unique_ptr<OGRSpatialReference> newSrs() {
    auto srs = std::make_unique<OGRSpatialReference>();
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

String exportWkt(const OGRSpatialReference& srs, bool pretty) {
    char* wkt = nullptr;
    if (pretty)
        srs.exportToPrettyWkt(&wkt);
    else
        srs.exportToWkt(&wkt);
    // A null result becomes empty text.
    String out(wkt ? wkt : "");
    CPLFree(wkt);
    return out;
}

ThreadGdalOption::ThreadGdalOption(const char* name, const char* value) : name_(name) {
    const char* previous = CPLGetThreadLocalConfigOption(name, nullptr);
    had_ = previous != nullptr;
    // Copied before the set below, which may free GDAL's own string.
    previous_ = previous ? previous : "";
    CPLSetThreadLocalConfigOption(name, value);
}

// Null unsets the thread's value, so a global setting applies again.
ThreadGdalOption::~ThreadGdalOption() { CPLSetThreadLocalConfigOption(name_, had_ ? previous_.c_str() : nullptr); }

QuietGdal::QuietGdal() {
    // Clears older messages, so that one read later comes from calls made since.
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
}

QuietGdal::~QuietGdal() { CPLPopErrorHandler(); }

} // namespace vantorel::geokit
