// Small readers of TinyXML elements and of the texts the TWX readers share.

#include "toolkit/xml/TiXmlLoad.h"
#include "twx/TwxRef.h"
#include "twx/TwxResource.h"
#include "twx/TwxUuid.h"
#include "twx/TwxXmlConverter.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>

namespace vantorel::twx {

using toolkit::String;

namespace {

struct KindFolder {
    const char* kind;
    const char* folder;
};

// Resource kinds and the archive folder each kind's resources live in.
const KindFolder kKindFolders[] = {
    {resource_kinds::kPhoto, "Photo"}, {resource_kinds::kVideo, "Video"}, {resource_kinds::kAudio, "Audio"},
    {resource_kinds::kNote, "Note"},   {resource_kinds::kIcon, "Icon"},   {resource_kinds::kForm, "Forms"},
};

// resourceKindFolder cuts this prefix off with a literal 3, so a change of length must be made
// there too.
constexpr const char* kGeoPrefix = "Geo";

bool isKindWord(const String& text) {
    for (const KindFolder& entry : kKindFolders) {
        if (text == entry.kind)
            return true;
    }
    return false;
}

} // namespace

// The folder comes back without a trailing slash, and an unknown type gives an empty string. A
// type that starts with the geo prefix needs no table row: "GeoMap" gives "Map".
String resourceKindFolder(const String& contentType) {
    for (const KindFolder& entry : kKindFolders) {
        if (contentType == entry.kind)
            return String(entry.folder);
    }
    if (contentType.startsWith(kGeoPrefix))
        return contentType.substring(3);
    return String();
}

// Both arguments are rewritten in place. With an empty type, "GeoMap_1.tif" gets the type "GeoMap"
// from the text before the underscore, and the name becomes "Map/GeoMap_1.tif".
void normaliseLegacyResource(String& contentType, String& name) {
    if (contentType.isEmpty()) {
        bool namedByKind = name.startsWith(kGeoPrefix);
        for (const KindFolder& entry : kKindFolders)
            namedByKind = namedByKind || name.startsWith(entry.kind);
        if (namedByKind) {
            const int underscore = name.find('_');
            // Without an underscore the type stays empty, and the extension decides below.
            contentType = underscore < 0 ? String() : name.substring(0, unsigned(underscore));
        }
    }
    if (isKindWord(contentType) || contentType.startsWith(kGeoPrefix)) {
        const String folder = resourceKindFolder(contentType);
        // A name already in its folder is left alone, so a second pass does not prefix it again.
        if (!name.startsWith(folder + "/"))
            name = folder + "/" + name;
        return;
    }
    const int dot = name.rfind('.');
    const String extension = dot < 0 ? String() : name.substring(unsigned(dot + 1));
    if (extension == "xml" || extension == "xdp") {
        name = String("Forms/") + name;
        contentType = resource_kinds::kForm;
    } else if (extension == "pdf") {
        contentType = "pdf";
    }
}

// Only the id survives, rewritten in the spelling TwxUuid gives it; a reference without an id
// gives an empty string.
String normaliseReference(const String& text) {
    const TwxRef ref(text);
    if (ref.id().isEmpty())
        return String();
    return TwxRef::local(TwxUuid::fromText(ref.id()).toText()).toText();
}

// Joins the direct text children only: "a<b>x</b>c" gives "ac".
String elementText(const TiXmlElement& element) {
    String text;
    for (const TiXmlNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlText* part = child->ToText())
            text += part->Value();
    }
    return text;
}

String childText(const TiXmlElement& element, const char* name) {
    const TiXmlElement* child = element.FirstChildElement(name);
    return child ? elementText(*child) : String();
}

String attributeText(const TiXmlElement& element, const char* name) {
    return String(element.Attribute(name));
}

// Base 0 lets the prefix choose the radix: "0x1F" is 31, "010" is 8, and text without digits is 0.
// Values too large are capped at UINT32_MAX.
uint32_t prefixedUnsigned(const String& text) {
    // strtoull leaves errno untouched on success, so an older ERANGE would otherwise look like an
    // overflow.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 0);
    if (errno == ERANGE || value > UINT32_MAX)
        return UINT32_MAX;
    return uint32_t(value);
}

bool parseXmlKeepingSpace(TiXmlDocument& document, std::string_view bytes) {
    return toolkit::TiXmlLoad::fromBytes(document, bytes, TIXML_ENCODING_UTF8, toolkit::TiXmlWhiteSpace::Keep);
}

} // namespace vantorel::twx
