// Package manifests found in package folders (which hold what other people
// sent): the bytes are written as "manifest.kvx" in a package folder of a
// scratch folder and read. Every "{folder}" in the input becomes the package
// folder's path first, so that inputs can name the files made beside the
// manifest (map.pdf, layer.kml, markups.twx) and the one made outside it
// (../outside.twx).
//
// Properties: a manifest taken as valid names existing files, and its PDF,
// KML and TWX lie inside the package folder; whatever texts were read, once
// they are written again the file is well-formed XML (libxml2) and reads
// back to the same texts.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "testsupport/TempFolder.h"
#include "twx/PackageManifest.h"

#include <libxml/parser.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vantorel::twx;
using vantorel::fuzz::require;
using vantorel::fuzz::requireSame;
using vantorel::toolkit::String;

namespace {

std::string withFolder(std::string text, const std::string& folder) {
    const std::string token = "{folder}";
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + folder.size()))
        text.replace(at, token.size(), folder);
    return text;
}

bool isRegularFile(const String& text) {
    std::error_code error;
    return std::filesystem::is_regular_file(text.toStdString(), error);
}

bool liesInside(const String& text, const std::string& realFolder) {
    if (text.isEmpty())
        return true;
    std::error_code error;
    const std::string real = std::filesystem::canonical(text.toStdString(), error).string();
    return !error && real.rfind(realFolder + "/", 0) == 0;
}

void checkValidRecord(const PackageManifest& record, const std::string& manifest, const std::string& folder) {
    require(record.path.toStdString() == manifest, "a valid record holds the manifest's path");
    require(isRegularFile(record.archive) && isRegularFile(record.twx), "the archive and the store exist");
    require(record.pdf.isEmpty() || isRegularFile(record.pdf), "a named PDF exists");
    require(record.kml.isEmpty() || isRegularFile(record.kml), "a named KML file exists");
    const std::string realFolder = std::filesystem::canonical(folder).string();
    require(liesInside(record.pdf, realFolder) && liesInside(record.kml, realFolder) &&
                liesInside(record.twx, realFolder),
            "the unpacked files of a valid manifest lie in its folder");
}

void checkWrittenAgain(const PackageManifest& record, const vantorel::testing::TempFolder& scratch) {
    const std::string copyFolder = scratch.pathOf("copy");
    std::filesystem::create_directories(copyFolder);
    if (!writePackageManifest(String(copyFolder), record.archive, record.pdf, record.kml, record.twx))
        return;
    const std::string copy = copyFolder + "/manifest.kvx";
    const std::string bytes = vantorel::testing::readFile(copy);
    require(bytes.size() < size_t(INT_MAX), "the manifest fits libxml2");
    xmlDocPtr tree = xmlReadMemory(bytes.data(), int(bytes.size()), "manifest.kvx", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    require(tree != nullptr, "a written manifest is well-formed XML");
    xmlFreeDoc(tree);
    PackageManifest again;
    readPackageManifest(again, String(copy));
    requireSame(record.archive.toStdString(), again.archive.toStdString(), "the archive text reads back");
    requireSame(record.pdf.toStdString(), again.pdf.toStdString(), "the PDF text reads back");
    requireSame(record.kml.toStdString(), again.kml.toStdString(), "the KML text reads back");
    requireSame(record.twx.toStdString(), again.twx.toStdString(), "the TWX text reads back");
}

} // namespace

VANTOREL_FUZZ_TARGET(TwxPackageManifest) {
    const vantorel::testing::TempFolder scratch("vantorel-fuzz");
    const std::string folder = scratch.pathOf("package");
    scratch.write("package/map.pdf", "pdf");
    scratch.write("package/layer.kml", "kml");
    scratch.write("package/markups.twx", "twx");
    scratch.write("outside.twx", "twx");
    const std::string manifest =
        scratch.write("package/manifest.kvx", withFolder(vantorel::fuzz::asText(data, size), folder));

    PackageManifest record;
    readPackageManifest(record, String(manifest));
    if (record.valid)
        checkValidRecord(record, manifest, folder);
    checkWrittenAgain(record, scratch);
    return 0;
}
