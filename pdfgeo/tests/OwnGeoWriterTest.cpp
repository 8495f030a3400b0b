// The save pass for 3-D map frames: a new one becomes an entry of the
// page's "PXRW:GEO" array linked to the 3-D annotation that names it, which
// qpdf finds sound and our reader reads back into an equal map frame; one
// read from the page and georegistered since is rewritten in place, one
// the page dropped leaves the array, and one left alone stays as it was.
#include "pdfgeo/OwnGeoWriter.h"

#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/MapframeWriter.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoMapframe.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/tests/HostDocFiles.h"
#include "pdfgeo/tests/MapframeOptsFixture.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"
#include "testsupport/QpdfJson.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Named, not anonymous: the test sources are compiled together.
namespace own_geo_writer_test {

using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::acrokit::PdflGeoMapframe;
using vantorel::acrokit::PdflGeoPage;
using vantorel::acrokit::PdflMapframeOpts;
using vantorel::acrokit::writeGeoregisteredMapframes;
using vantorel::geokit::Mapframe;
using pdfgeo_test::modelMatrix;
using pdfgeo_test::openHost;
using pdfgeo_test::optsForPath;
using pdfgeo_test::registrationOf;
using pdfgeo_test::saveHost;
using vantorel::testing::CommandResult;
using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::testing::TempFolder;
using vantorel::testing::toolAvailable;
using vantorel::toolkit::String;
using vantorel::toolkit::Uuid;
using yanal::Point;

// The identifiers the page's two 3-D annotations name themselves by, the
// first in the dashed form, the second without dashes.
const Uuid kFirstModel("0123456789ABCDEF0123456789ABCDEF", false);
const Uuid kSecondModel("FEDCBA9876543210FEDCBA9876543210", false);

// A stored entry of a UTM 33N model linked to the first annotation, with a
// key of its own that a rewrite keeps.
const std::string kStoredEntry =
    "/PXRW:GEO [<< /Version 1 /Type (3D GEO) /WKT (EPSG:32633) /CTM [2 0 0 2 500000 4000000 0 0 0 0 1 0] "
    "/Extents [0 0 0 10 10 5] /Description (Quarry) /Custom (kept) "
    "/PXRW:Info << /UUID (0123456789ABCDEF0123456789ABCDEF) /Annot 4 0 R >> >>]";

// A page with two 3-D annotations (objects 4 and 5) whose info records name
// the two models; pageEntries: further entries of the page dictionary.
std::string writeModelPage(const TempFolder& folder, const std::string& name, const std::string& pageEntries = "") {
    return pdfgeo_test::writePdf(
        folder, name,
        pdfgeo_test::onePageObjects(
            "[0 0 612 792]", "/Annots [4 0 R 5 0 R] " + pageEntries,
            {pdfgeo_test::threeDAnnotation("100 200 300 400", kFirstModel.text(0).c_str(), 6),
             pdfgeo_test::threeDAnnotation("320 200 500 400", kSecondModel.text(1).c_str(), 7),
             pdfgeo_test::threeDStream(), pdfgeo_test::threeDStream()}));
}

void expectQpdfCheck(const std::string& pdf) {
    const CommandResult check = runCommand("qpdf --check " + shellQuoted(pdf) + " 2>&1");
    EXPECT_TRUE(check.ok()) << check.output;
}

// The first page's "PXRW:GEO" entries as qpdf's JSON shows them, one line
// each: "Type", "Version", the number of "CTM" numbers, the CTM's
// translation (e, f, l), "Elevation Units" ("-" without), the "Rect" of
// the annotation the info record's "Annot" refers to, its "UUID", and the
// entry's keys; "none" without the array.
std::string savedEntries(const std::string& pdf) {
    static const char* script =
        "if '/PXRW:GEO' not in page:\n"
        "    print('none')\n"
        "for entry in deref(page.get('/PXRW:GEO', [])):\n"
        "    entry = deref(entry)\n"
        "    ctm = deref(entry['/CTM'])\n"
        "    info = deref(entry['/PXRW:Info'])\n"
        "    print(text(entry['/Type']), entry['/Version'], len(ctm), '%.6f %.6f %.6f' % (ctm[4], ctm[5], ctm[11]),\n"
        "          text(entry.get('/Elevation Units', '-')), deref(deref(info['/Annot'])['/Rect']),\n"
        "          text(info['/UUID']),\n"
        "          ' '.join(sorted(entry.keys())))\n";
    EXPECT_TRUE(toolAvailable("qpdf")) << missingTool("qpdf");
    const CommandResult result = vantorel::testing::qpdfJson(pdf, script);
    EXPECT_TRUE(result.ok()) << result.output;
    return result.output;
}

std::vector<double> ctmOf(const Mapframe& mapframe) {
    const yanal::Transform& m = mapframe.pageToWorldTransform();
    return {m.a, m.b, m.c, m.d, m.e, m.f, m.g, m.h, m.i, m.j, m.k, m.l};
}

// The read map frame equals the written one: system, matrix, registration,
// name, display system, identifier, and the annotation's rectangle as its
// outline.
void expectEqualFrames(const Mapframe& read, const Mapframe& written, const std::vector<Point>& rect) {
    ASSERT_TRUE(read.isValid()) << read.errorText();
    EXPECT_TRUE(read.is3D());
    EXPECT_TRUE(read.coordSys().isSame(written.coordSys())) << read.coordSys().toWkt(false).c_str();
    EXPECT_EQ(read.uuid(), written.uuid());
    EXPECT_EQ(read.name(), written.name());
    EXPECT_EQ(read.displayCoordSysText(), written.displayCoordSysText());
    const std::vector<double> readCtm = ctmOf(read);
    const std::vector<double> writtenCtm = ctmOf(written);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR(readCtm[i], writtenCtm[i], 1e-9 * std::max(1.0, std::fabs(writtenCtm[i]))) << "CTM " << i;
    ASSERT_EQ(read.pagePoints().count(), written.pagePoints().count());
    ASSERT_EQ(read.worldPoints().count(), written.worldPoints().count());
    for (size_t i = 0; i < read.pagePoints().count(); ++i) {
        const Point& r = read.worldPoints()[i];
        const Point& w = written.worldPoints()[i];
        EXPECT_EQ(read.pagePoints()[i].z, written.pagePoints()[i].z) << "model point " << i;
        EXPECT_NEAR(r.x, w.x, 1e-6) << "world point " << i;
        EXPECT_NEAR(r.y, w.y, 1e-6) << "world point " << i;
        EXPECT_NEAR(r.z, w.z, 1e-6) << "world point " << i;
    }
    ASSERT_EQ(read.outline().count(), rect.size());
    for (size_t i = 0; i < rect.size(); ++i) {
        EXPECT_EQ(read.outline()[i].x, rect[i].x) << "outline " << i;
        EXPECT_EQ(read.outline()[i].y, rect[i].y) << "outline " << i;
    }
}

const std::vector<Point> kFirstRect = {{100, 200}, {100, 400}, {300, 400}, {300, 200}};
const std::vector<Point> kSecondRect = {{320, 200}, {320, 400}, {500, 400}, {500, 200}};

// The same annotations and identifiers as savedEntries prints them.
const std::string kFirstAnnot = " [100, 200, 300, 400] ";
const std::string kSecondAnnot = " [320, 200, 500, 400] ";
const std::string kFirstId = kFirstModel.text(1).c_str();
const std::string kSecondId = kSecondModel.text(1).c_str();

// --- New map frames ------------------------------------------------------------------

TEST(OwnGeoWriterTest, NewThreeDFrameIsAnEntryReadBackEqual) {
    ASSERT_TRUE(toolAvailable(systemPython())) << missingTool(systemPython());
    struct Case {
        const char* name;
        const char* system;
        const char* display;
        yanal::Transform matrix;
        Uuid model;
        vantorel::toolkit::Unit worldUnit;
        // What qpdf shows of the saved entry ("none" when nothing was
        // written), and the outline the read map frame takes.
        std::string saved;
        const std::vector<Point>* rect;
    };
    const std::string keys = "/CTM /Description /Display /PXRW:Info /Registration /Type /Version /WKT";
    const Case cases[] = {
        {"utm metres, dashed identifier", "EPSG:32633", "MGRS:EPSG:4326", modelMatrix(2, 500000, 4000000, 100),
         kFirstModel, vantorel::toolkit::Unit::meter(),
         "3D GEO 1 12 500000.000000 4000000.000000 100.000000 -" + kFirstAnnot + kFirstId + " " + keys + "\n",
         &kFirstRect},
        // The entry holds the matrix in metres.
        {"US survey feet", "EPSG:2229", "EPSG:4326", modelMatrix(3, 6500000, 1800000, 300), kSecondModel,
         vantorel::toolkit::Unit::usSurveyFoot(),
         "3D GEO 1 12 1981203.962408 548641.097282 91.440183 -" + kSecondAnnot + kSecondId + " " + keys + "\n",
         &kSecondRect},
        {"geographic in feet", "EPSG:4326", "", modelMatrix(0.0001, 15, 45, 300), kFirstModel,
         vantorel::toolkit::Unit::foot(),
         "3D GEO 1 12 15.000000 45.000000 300.000000 FT" + kFirstAnnot + kFirstId +
             " /CTM /Description /Elevation Units /PXRW:Info /Registration /Type /Version /WKT\n",
         &kFirstRect},
        // No annotation of the page names the model: nothing to link to.
        {"no annotation", "EPSG:32633", "", modelMatrix(2, 500000, 4000000, 0),
         Uuid("00000000000000000000000000000007", false), vantorel::toolkit::Unit::meter(), "none\n", nullptr},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plain = writeModelPage(folder, std::string(c.name) + "-plain.pdf");
        const std::string saved = folder.pathOf(std::string(c.name) + ".pdf");
        host::PDDoc hostDoc = openHost(plain);
        std::unique_ptr<Mapframe> written;
        {
            PdflGeoDoc doc{PdflGeoDocOpts(hostDoc)};
            PdflGeoPage& page = *dynamic_cast<PdflGeoPage*>(doc.page(0));
            ASSERT_EQ(page.mapframeCount(), 0u);
            yanal::Polygon model;
            yanal::Polygon world;
            registrationOf(c.matrix, model, world);
            PdflMapframeOpts opts(c.system, c.display, String(), model, world, yanal::Polygon(),
                                  new yanal::Transform(c.matrix), new Uuid(c.model), false,
                                  vantorel::acrokit::kOwnGeoKind);
            opts.name = "Quarry model";
            Mapframe* added = page.addMapframe(opts);
            ASSERT_NE(added, nullptr);
            ASSERT_TRUE(added->isValid()) << added->errorText();
            added->setWorldUnit(c.worldUnit);
            host::pdDocClearFlags(hostDoc, host::DocNeedsSave);
            EXPECT_EQ(writeGeoregisteredMapframes(doc), c.rect ? 1 : 0);
            // What is not written leaves the document as clean as it was.
            EXPECT_EQ((host::pdDocFlags(hostDoc) & host::DocNeedsSave) != 0, c.rect != nullptr);
            // A second pass finds nothing left to write.
            EXPECT_EQ(writeGeoregisteredMapframes(doc), 0);
            written.reset(added->clone());
        }
        saveHost(hostDoc, saved);
        host::pdDocClose(hostDoc);

        expectQpdfCheck(saved);
        EXPECT_EQ(savedEntries(saved), c.saved);
        PdflGeoDoc reopened(optsForPath(saved));
        ASSERT_EQ(reopened.page(0)->mapframeCount(), c.rect ? 1u : 0u);
        if (!c.rect)
            continue;
        const Mapframe& read = reopened.page(0)->mapframe(0);
        expectEqualFrames(read, *written, *c.rect);
        EXPECT_EQ(read.worldUnit(), c.worldUnit) << read.worldUnit().name().c_str();
    }
}

// --- Map frames read from the page ----------------------------------------------------

TEST(OwnGeoWriterTest, StoredFrameIsRewrittenRemovedOrLeftAlone) {
    ASSERT_TRUE(toolAvailable(systemPython())) << missingTool(systemPython());
    enum class Change { None, Georegister, OtherModel, Remove };
    struct Case {
        const char* name;
        Change change;
        int written;
        std::string saved;
        const std::vector<Point>* rect;
    };
    const std::string storedKeys = "/CTM /Custom /Description /Extents /PXRW:Info /Type /Version /WKT";
    const std::string rewrittenKeys =
        "/CTM /Custom /Description /Extents /PXRW:Info /Registration /Type /Version /WKT";
    const Case cases[] = {
        {"left alone", Change::None, 0,
         "3D GEO 1 12 500000.000000 4000000.000000 0.000000 -" + kFirstAnnot + kFirstId + " " + storedKeys + "\n",
         &kFirstRect},
        // Rewritten in place: its own key and the model's extents stay.
        {"georegistered", Change::Georegister, 1,
         "3D GEO 1 12 400000.000000 6000000.000000 50.000000 -" + kFirstAnnot + kFirstId + " " + rewrittenKeys + "\n",
         &kFirstRect},
        // The registration chose the second model: the entry follows it.
        {"other model", Change::OtherModel, 1,
         "3D GEO 1 12 400000.000000 6000000.000000 50.000000 -" + kSecondAnnot + kSecondId + " " + rewrittenKeys + "\n",
         &kSecondRect},
        {"removed", Change::Remove, 1, "none\n", nullptr},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stored = writeModelPage(folder, std::string(c.name) + "-stored.pdf", kStoredEntry);
        const std::string saved = folder.pathOf(std::string(c.name) + ".pdf");
        host::PDDoc hostDoc = openHost(stored);
        std::unique_ptr<Mapframe> written;
        {
            PdflGeoDoc doc{PdflGeoDocOpts(hostDoc)};
            PdflGeoPage& page = *dynamic_cast<PdflGeoPage*>(doc.page(0));
            ASSERT_EQ(page.mapframeCount(), 1u);
            Mapframe& mapframe = page.mapframe(0);
            ASSERT_TRUE(mapframe.isValid()) << mapframe.errorText();
            if (c.change == Change::Georegister || c.change == Change::OtherModel) {
                vantorel::geokit::MapframeRegistration data;
                data.pageToWorld = modelMatrix(4, 400000, 6000000, 50);
                registrationOf(*data.pageToWorld, data.pagePoints, data.worldPoints);
                data.uuid = c.change == Change::OtherModel ? kSecondModel : kFirstModel;
                ASSERT_TRUE(mapframe.georegister("EPSG:32634", data, false)) << mapframe.errorText();
            }
            if (c.change == Change::Remove)
                ASSERT_TRUE(page.removeMapframeAt(0));
            else
                written.reset(mapframe.clone());
            EXPECT_EQ(writeGeoregisteredMapframes(doc), c.written);
            EXPECT_EQ(writeGeoregisteredMapframes(doc), 0);
        }
        saveHost(hostDoc, saved);
        host::pdDocClose(hostDoc);

        expectQpdfCheck(saved);
        EXPECT_EQ(savedEntries(saved), c.saved);
        PdflGeoDoc reopened(optsForPath(saved));
        ASSERT_EQ(reopened.page(0)->mapframeCount(), c.rect ? 1u : 0u);
        if (!c.rect)
            continue;
        const auto& read = dynamic_cast<const PdflGeoMapframe&>(reopened.page(0)->mapframe(0));
        expectEqualFrames(read, *written, *c.rect);
        EXPECT_EQ(read.bottomRight().z, 5.0);
    }
}

} // namespace own_geo_writer_test
