#pragma once
// Two adjacent map sheets for the linked-sheet search: sheet A is the UTM map
// of MapViewTest (500000..506000 E), sheet B the same raster one sheet east
// (506000..512000 E), both made by gdal_translate, so that A's page point
// (x, y) and B's page point (x - 600, y) are one UTM 33 N point. Copies of A
// carry one link annotation each, written through the host's Cos layer and
// checked with qpdf --check: the GoToR links to B in their forms, and the
// links the search must pass over.

#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "plugin/tests/support/MapHalves.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace viewtools_test {

// One link annotation on a copy of sheet A. action: "GoToR", "GoTo" or
// "URI"; file: the GoToR target as written (relative to A's folder);
// fileSpecDictionary: the target as a Filespec dictionary rather than a
// string; optionalContent: -1 none, else a group that is on (1) or off (0)
// in the default configuration.
struct SheetLink {
    std::string action = "GoToR";
    std::string file = "sheet-b.pdf";
    int page = 0;
    bool fileSpecDictionary = false;
    int optionalContent = -1;
};

namespace sheets_detail {

inline host::CosObj name(host::CosDoc doc, const char* text) {
    return host::cosNewName(doc, false, host::atomFromString(text));
}

inline host::CosObj numbers(host::CosDoc doc, std::initializer_list<int> values) {
    host::CosObj array = host::cosNewArray(doc, false);
    for (int value : values)
        host::cosArrayAppend(array, host::cosNewInteger(doc, false, value));
    return array;
}

inline host::CosObj linkAction(host::CosDoc doc, const SheetLink& link) {
    host::CosObj action = host::cosNewDict(doc, false);
    host::cosDictPut(action, "S", name(doc, link.action.c_str()));
    if (link.action == "URI") {
        host::cosDictPut(action, "URI", host::cosNewString(doc, false, "file:" + link.file));
        return action;
    }
    host::CosObj destination = numbers(doc, {link.page});
    host::cosArrayAppend(destination, name(doc, "Fit"));
    host::cosDictPut(action, "D", destination);
    if (link.action != "GoToR")
        return action;
    host::CosObj file = host::cosNewString(doc, false, link.file);
    if (link.fileSpecDictionary) {
        host::CosObj spec = host::cosNewDict(doc, false);
        host::cosDictPut(spec, "Type", name(doc, "Filespec"));
        host::cosDictPut(spec, "F", file);
        file = spec;
    }
    host::cosDictPut(action, "F", file);
    return action;
}

// A group listed in the catalog's optional-content properties, on or off.
inline host::CosObj contentGroup(host::CosDoc doc, bool on) {
    host::CosObj group = host::cosNewDict(doc, true);
    host::cosDictPut(group, "Type", name(doc, "OCG"));
    host::cosDictPut(group, "Name", host::cosNewString(doc, false, "Sheet links"));
    host::CosObj groups = host::cosNewArray(doc, false);
    host::cosArrayAppend(groups, group);
    host::CosObj config = host::cosNewDict(doc, false);
    host::CosObj off = host::cosNewArray(doc, false);
    if (!on)
        host::cosArrayAppend(off, group);
    host::cosDictPut(config, "OFF", off);
    host::CosObj properties = host::cosNewDict(doc, false);
    host::cosDictPut(properties, "OCGs", groups);
    host::cosDictPut(properties, "D", config);
    host::cosDictPut(host::cosDocRoot(doc), "OCProperties", properties);
    return group;
}

} // namespace sheets_detail

// Copies sheet A to target with the link over its whole page.
inline void writeSheetWithLink(const std::string& source, const std::string& target, const SheetLink& link) {
    using namespace sheets_detail;
    host::IFileSys& fileSys = host::defaultFileSys();
    host::Path sourcePath = host::pathFromText(fileSys, source);
    const host::PDDoc doc = host::pdDocOpen(sourcePath);
    fileSys.releasePath(sourcePath);
    const host::CosDoc cos = host::pdDocCosDoc(doc);
    host::CosObj annotation = host::cosNewDict(cos, true);
    host::cosDictPut(annotation, "Type", name(cos, "Annot"));
    host::cosDictPut(annotation, "Subtype", name(cos, "Link"));
    host::cosDictPut(annotation, "Rect", numbers(cos, {0, 0, 600, 400}));
    host::cosDictPut(annotation, "Border", numbers(cos, {0, 0, 0}));
    host::cosDictPut(annotation, "A", linkAction(cos, link));
    if (link.optionalContent >= 0)
        host::cosDictPut(annotation, "OC", contentGroup(cos, link.optionalContent == 1));
    const host::PDPage page = host::pdDocAcquirePage(doc, 0);
    host::pdPageAddAnnot(page, host::AnnotsEnd, host::pdAnnotFromCosObj(annotation));
    host::pdPageRelease(page);
    host::Path targetPath = host::pathFromText(fileSys, target);
    host::pdDocSave(doc, targetPath);
    fileSys.releasePath(targetPath);
    host::pdDocClose(doc);
}

// Sheet B beside sheet A (in A's folder), a FIFO named "fifo.pdf" there, and
// a checked copy of A for a link.
class LinkedSheetFiles {
public:
    explicit LinkedSheetFiles(const vantorel::testing::TempFolder& folder) : folder_(folder) {}

    // Sheet B and the FIFO; fails the test when a tool fails.
    void makeSheetB() const {
        const vantorel::testing::CommandResult made = vantorel::testing::makeGeoPdf(
            folder_.pathOf("sheet-b.pdf"),
            "-outsize 600 400 -bands 1 -a_srs EPSG:32633 -a_ullr 506000 5004000 512000 5000000", "-co DPI=72");
        ASSERT_TRUE(made.ok()) << made.output << vantorel::testing::missingTool("gdal_translate");
        ASSERT_EQ(::mkfifo(folder_.pathOf("fifo.pdf").c_str(), 0600), 0);
    }

    // A copy of sheet A named fileName with the link; qpdf --check must
    // find it clean.
    std::string sheetA(const std::string& sheetAPath, const std::string& fileName, const SheetLink& link) const {
        const std::string path = folder_.pathOf(fileName);
        writeSheetWithLink(sheetAPath, path, link);
        const vantorel::testing::CommandResult check =
            vantorel::testing::runCommand("qpdf --check " + vantorel::testing::shellQuoted(path) + " 2>&1");
        EXPECT_TRUE(check.ok()) << check.output << vantorel::testing::missingTool("qpdf");
        return path;
    }

private:
    const vantorel::testing::TempFolder& folder_;
};

// cs2cs's WGS 84 longitude and latitude of sheet B's page point.
inline yanal::Point wgs84OfSheetBPoint(double x, double y) { return plugin_test::cs2csWgs84OfMapPoint(x + 600, y); }

} // namespace viewtools_test
