// The cursor's conversions: for a page of map frames of several kinds (UTM
// 33N, the British grid, a geographic system, a neatline that is not a
// rectangle, a 3-D transform) and points inside, on the edges of and
// outside them, the map frame under each point and every conversion a
// cursor position goes through. The points converted into other systems
// are checked against GDAL's conversions from the frames' codes. The rest, printed with 17 significant
// digits, is compared with the text the conversions gave when it was
// written (tests/data/mapframe-results.txt), which keeps what no oracle
// gives: which frame lies under each point, which conversions succeed, the
// page-to-world arithmetic of each frame's own matrix and the way back to
// the page. That text was written by the code, so it holds its behaviour
// then; a sample was checked by hand against the frames' definitions (the
// notch's point under no frame, the geographic frame first where two
// overlap, the far point refused by some systems and taken round the
// earth by others, heights through the 3-D terms, points on the right and
// top bounds outside the frame). A difference fails the test and leaves
// the text of this run beside the test program, to compare by hand.

#include "geokit/CoordSys.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "geokit/MapframeOpts.h"
#include "geokit/tests/GeoDocDoubles.h"
#include "testsupport/KeptText.h"
#include "testsupport/PointOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vantorel::geokit::CoordSys;
using vantorel::geokit::Mapframe;
using vantorel::geokit::MapframeOpts;
using vantorel::geokit::testing::MemDoc;
using vantorel::geokit::testing::MemPage;
using vantorel::toolkit::String;
using yanal::Point;

const char* const kKeptResults = VANTOREL_TEST_DATA_DIR "/mapframe-results.txt";

// One map frame of the page: its system, neatline and the page-to-world
// transform's coefficients a, b, c, d, e, f and the height terms g, h, i,
// j, k, l (identity height terms for a flat map).
struct KeptFrame {
    const char* name;
    const char* system;
    std::vector<Point> neatline;
    double matrix[12];
    bool is3D;
    bool worldIsGeographic;
    // The code of the system's geographic part, for the oracle.
    const char* geographicCode;
};

// 30 m of ground per page point, y upwards, like a map written at 72 dpi.
const KeptFrame kFrames[] = {
    {"utm33n", "EPSG:32633", {{10, 10}, {210, 10}, {210, 160}, {10, 160}},
     {30, 0, 0, 30, 500010 - 300, 5295520 - 300, 0, 0, 0, 0, 1, 0}, false, false, "EPSG:4326"},
    {"britishgrid", "EPSG:27700", {{300, 10}, {500, 10}, {500, 160}, {300, 160}},
     {30, 0, 0, 30, 530010 - 9000, 180020 - 300, 0, 0, 0, 0, 1, 0}, false, false, "EPSG:4277"},
    // OSGB 36 latitude and longitude: a geographic system with a shift to
    // WGS 84; 1e-4 degree per page point.
    {"osgb36geographic", "EPSG:4277", {{10, 200}, {210, 200}, {210, 350}, {10, 350}},
     {1e-4, 0, 0, 1e-4, -1.5 - 1e-3, 52 - 2e-2, 0, 0, 0, 0, 1, 0}, false, false, "EPSG:4277"},
    // A neatline with a notch: (350, 260) is inside its bounds but not in it.
    // It overlaps the geographic frame, which comes first in order.
    {"notchedutm32n", "EPSG:32632", {{200, 200}, {500, 200}, {500, 350}, {400, 350}, {400, 250}, {300, 250},
                                     {300, 350}, {200, 350}},
     {25, 2, -2, 25, 650000 - 5000, 5400000 - 5000, 0, 0, 0, 0, 1, 0}, false, false, "EPSG:4326"},
    // Heights take part: z' = 0.5 x - 0.25 y + 2 z + 100.
    {"utm33n3d", "EPSG:32633", {{10, 400}, {210, 400}, {210, 550}, {10, 550}},
     {30, 0, 0, 30, 500010, 5295520 - 12000, 0.5, -0.25, 0, 0, 2, 100}, true, false, "EPSG:4326"},
    // A projected system whose world points the frame takes as geographic.
    {"worldgeographic", "EPSG:32633", {{300, 400}, {500, 400}, {500, 550}, {300, 550}},
     {1e-4, 0, 0, 1e-4, 15 - 3e-2, 47.8 - 4e-2, 0, 0, 0, 0, 1, 0}, false, true, "EPSG:4326"},
};

std::unique_ptr<MapframeOpts> optsOf(const KeptFrame& frame) {
    yanal::Polygon neatline;
    for (const Point& p : frame.neatline)
        neatline.add(p);
    auto* pageToWorld = new yanal::Transform();
    double* coefficients[12] = {&pageToWorld->a, &pageToWorld->b, &pageToWorld->c, &pageToWorld->d,
                                &pageToWorld->e, &pageToWorld->f, &pageToWorld->g, &pageToWorld->h,
                                &pageToWorld->i, &pageToWorld->j, &pageToWorld->k, &pageToWorld->l};
    for (int i = 0; i < 12; ++i)
        *coefficients[i] = frame.matrix[i];
    // Registration points: the neatline's corners in the world.
    yanal::Polygon world;
    for (const Point& p : frame.neatline)
        world.add(pageToWorld->apply(p));
    const String wkt = CoordSys(frame.system).toWkt(false);
    auto opts = std::make_unique<MapframeOpts>(wkt, String(), wkt, neatline, world, neatline, pageToWorld,
                                               new vantorel::toolkit::Uuid(), frame.worldIsGeographic, 2);
    opts->is3D = frame.is3D;
    return opts;
}

class Printer {
public:
    void number(double value) {
        char text[40];
        std::snprintf(text, sizeof text, " %.17g", value);
        out_ << text;
    }
    void point(const Point& p) {
        number(p.x);
        number(p.y);
        number(p.z);
    }
    // A conversion: its name, whether it succeeded and the point.
    void result(const char* name, bool ok, const Point& p) {
        out_ << "  " << name << ' ' << (ok ? "ok" : "failed");
        point(p);
        out_ << '\n';
    }
    // A conversion into another system, whose point cs2cs checks:
    // its name and whether it succeeded.
    void outcome(const char* name, bool ok) { out_ << "  " << name << ' ' << (ok ? "ok" : "failed") << '\n'; }
    std::ostringstream& out() { return out_; }

private:
    std::ostringstream out_;
};

// Every conversion of the page point through the frame, heights missing and
// given.
void printConversions(Printer& printer, const Mapframe& frame, const Point& page) {
    static const CoordSys wgs84 = CoordSys::wgs84();
    static const CoordSys webMercator("EPSG:3857");
    static const CoordSys etrs89("EPSG:4258");
    const CoordSys geographic = frame.coordSys().isProjected() ? frame.coordSys().geographic() : frame.coordSys();
    for (const double z : {HUGE_VAL, 250.0}) {
        printer.out() << " page";
        printer.point(Point(page.x, page.y, z));
        printer.out() << '\n';
        printer.result("pageToMapframe", true, frame.pageToMapframe(page.x, page.y, z));
        Point world = frame.pageToMapframe(page.x, page.y, z);
        const bool toGeographic = frame.worldToGeographic(&world, 1);
        printer.result("worldToGeographic", toGeographic, world);

        struct Target {
            const char* name;
            const CoordSys& system;
        };
        const Target targets[] = {{"wgs84", wgs84}, {"geographic", geographic}, {"webmercator", webMercator},
                                  {"etrs89", etrs89}};
        Point toWgs84;
        for (const Target& target : targets) {
            Point out;
            const bool ok = frame.pageToWorld(target.system, out, page.x, page.y, z);
            if (&target.system == &wgs84)
                toWgs84 = out;
            printer.outcome((std::string("pageToWorld ") + target.name).c_str(), ok);
            Point back(NAN, NAN, NAN);
            const bool returned = ok && frame.worldToPage(target.system, back, out.x, out.y, out.z);
            printer.result((std::string("worldToPage ") + target.name).c_str(), returned, back);
        }
        Point inPlace(page.x, page.y, z);
        const int counted = frame.pageToWorldPoint(wgs84, inPlace);
        printer.outcome("pageToWorldPoint wgs84", counted == 1);
        // In place, the same point as pageToWorld's.
        EXPECT_TRUE(counted != 1 || (inPlace.x == toWgs84.x && inPlace.y == toWgs84.y)) << page.x << " " << page.y;
    }
}

// The page height of the probe far off every map and the earth's area.
constexpr double kFarProbeY = 1e7;

// The page points of a frame: its bounds' centre, every corner of its
// neatline, the middle of each bound, points just inside and just outside
// each bound, and one so far off that no system converts it.
std::vector<Point> probesOf(const KeptFrame& frame) {
    double left = HUGE_VAL, right = -HUGE_VAL, bottom = HUGE_VAL, top = -HUGE_VAL;
    for (const Point& p : frame.neatline) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    const double midX = (left + right) / 2, midY = (bottom + top) / 2;
    std::vector<Point> probes = {{midX, midY}};
    for (const Point& p : frame.neatline)
        probes.emplace_back(p.x, p.y);
    probes.insert(probes.end(), {{left, midY}, {right, midY}, {midX, bottom}, {midX, top},
                                 {left - 0.5, midY}, {right + 0.5, midY}, {midX, bottom - 0.5},
                                 {midX, top + 0.5}, {std::nextafter(right, left), midY},
                                 {midX, std::nextafter(top, bottom)}, {midX, kFarProbeY}});
    return probes;
}

// The page of every kept frame, its frames in kFrames' order.
class MapframeKeptResults : public ::testing::Test {
protected:
    void SetUp() override {
        for (const KeptFrame& kept : kFrames) {
            Mapframe* frame = page_->addMapframe(*optsOf(kept));
            ASSERT_NE(frame, nullptr) << kept.name;
            ASSERT_EQ(frame->errorText(), nullptr) << kept.name << ": " << frame->errorText();
            frames_.push_back(frame);
        }
    }

    MemDoc doc_{vantorel::geokit::GeoDocOpts("memdoc", "")};
    MemPage* page_ = doc_.addPage();
    std::vector<const Mapframe*> frames_;
};

} // namespace

// Every probe of every frame taken to WGS 84, the frame's geographic
// system, Web Mercator and ETRS89: where GDAL takes the frame's
// world point from the frame's code. A point the frame converts, GDAL
// converts too.
TEST_F(MapframeKeptResults, ConversionsAgreeWithProj) {
    const std::vector<const Mapframe*>& frames = frames_;
    struct Ours {
        std::string what;
        bool ok;
        Point world;
        double tolerance;
    };
    std::vector<vantorel::testing::TransformJob> jobs;
    std::vector<std::vector<Ours>> ours;
    for (size_t f = 0; f < frames.size(); ++f) {
        const Mapframe& frame = *frames[f];
        // The world point is converted from the frame's system even where
        // the frame takes its world points as geographic: that flag counts
        // for worldToGeographic and for choosing the datum, not here.
        const double z = kFrames[f].is3D ? 250.0 : HUGE_VAL;
        for (const char* targetCode : {"EPSG:4326", kFrames[f].geographicCode, "EPSG:3857", "EPSG:4258"}) {
            const CoordSys target(targetCode);
            // GDAL converts from the frame's code, not from our reading of it.
            vantorel::testing::TransformJob job{kFrames[f].system, targetCode, {},
                                                vantorel::testing::TransformJob::Tool::gdal};
            std::vector<Ours> results;
            for (const Point& probe : probesOf(kFrames[f])) {
                const Point world = frame.pageToMapframe(probe.x, probe.y, z);
                job.points.push_back({world.x, world.y, 0});
                Ours result{std::string(kFrames[f].name) + " at " + std::to_string(probe.x) + " " +
                                std::to_string(probe.y) + " to " + targetCode,
                            false, Point(),
                            // A tenth of a millimetre, in metres or degrees.
                            target.isGeographic() ? 1e-9 : 1e-4};
                result.ok = frame.pageToWorld(target, result.world, probe.x, probe.y, z);
                // Far outside the area of a datum other than WGS 84's, PROJ
                // converts without the datum's shift, which we apply
                // everywhere: no oracle for that point.
                result.ok &= !(probe.y == kFarProbeY && std::string(kFrames[f].geographicCode) != "EPSG:4326");
                results.push_back(result);
            }
            jobs.push_back(job);
            ours.push_back(results);
        }
    }
    const std::vector<vantorel::testing::OraclePoints> answers = vantorel::testing::transformEach(jobs);
    for (size_t j = 0; j < jobs.size(); ++j) {
        ASSERT_TRUE(answers[j].ok()) << answers[j].failure;
        for (size_t i = 0; i < ours[j].size(); ++i) {
            const Ours& mine = ours[j][i];
            const vantorel::testing::OraclePoint& proj = answers[j].points[i];
            SCOPED_TRACE(mine.what);
            if (!mine.ok)
                continue;
            ASSERT_TRUE(proj.ok);
            EXPECT_NEAR(mine.world.x, proj.x, mine.tolerance);
            EXPECT_NEAR(mine.world.y, proj.y, mine.tolerance);
        }
    }
}

TEST_F(MapframeKeptResults, CursorConversionsGiveTheKeptValues) {
    const std::vector<const Mapframe*>& frames = frames_;
    const MemPage* page = page_;

    Printer printer;
    // The map frame under every probe of every frame: its name, or "none".
    for (const KeptFrame& kept : kFrames) {
        for (const Point& probe : probesOf(kept)) {
            const Mapframe* found = page->mapframeAtPoint(probe.x, probe.y);
            std::string name = "none";
            for (size_t i = 0; i < frames.size(); ++i) {
                if (frames[i] == found)
                    name = kFrames[i].name;
            }
            printer.out() << "at";
            printer.number(probe.x);
            printer.number(probe.y);
            printer.out() << ' ' << name << '\n';
        }
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        printer.out() << "frame " << kFrames[i].name << '\n';
        for (const Point& probe : probesOf(kFrames[i]))
            printConversions(printer, *frames[i], probe);
    }

    const std::string difference = vantorel::testing::keptTextDifference(
        printer.out().str(), kKeptResults, VANTOREL_TEST_BINARY_DIR "/mapframe-results.actual.txt");
    EXPECT_TRUE(difference.empty()) << difference;
}
