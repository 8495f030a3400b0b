// Georegistration of a plain page end to end in the host's program on the geo
// module, as a person does it: a copy of the sample map's page without its
// georeference is opened, the product submenu's "Map Frames..." item opens
// the map frame manager, New opens the georegistration window, the map's
// system is found in the coordinate system selector, four registration
// points are picked with the point-select tool at the corners of the map's
// neatline and given the world coordinates gdalinfo reads there in the
// sample map, and OK makes the map frame. The coordinate displays over the
// copy then read what they read over the sample map itself at the points the
// sample tour visits.
#include "plugin/Settings.h"
#include "plugin/tests/gui/GeoModuleSession.h"

#include "host/Atom.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "testsupport/Command.h"
#include "testsupport/QpdfJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using geo_module_test::inChild;
using geo_module_test::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

// The points the sample tour reads the displays at (page points on the map).
const std::vector<std::pair<std::string, std::string>> kTourPoints = {
    {"100.5", "100.5"}, {"290.5", "200.5"}, {"200.5", "150.5"}, {"60.5", "245.5"}, {"345.5", "60.5"}};

// What gdalinfo reads of the sample map: its geotransform (one pixel is one
// point at 72 dpi), its height and the world corners of its neatline.
struct SampleGeoreference {
    double originX = 0, originY = 0, pixelX = 0, pixelY = 0;
    int height = 0;
    std::vector<std::pair<double, double>> corners;

    // The page point (y upward) of a world point.
    std::pair<double, double> pagePoint(double x, double y) const {
        return {(x - originX) / pixelX, height - (y - originY) / pixelY};
    }
};

std::istringstream classicStream(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    return in;
}

// The text after `head` up to the end of its line; empty when absent.
std::string lineAfter(const std::string& text, const std::string& head) {
    const std::size_t at = text.find(head);
    if (at == std::string::npos)
        return "";
    const std::size_t from = at + head.size();
    return text.substr(from, text.find('\n', from) - from);
}

SampleGeoreference readGeoreference(const std::string& gdalinfo, Problems& problems) {
    SampleGeoreference sample;
    char skip = 0;
    int width = 0;
    classicStream(lineAfter(gdalinfo, "Size is ")) >> width >> skip >> sample.height;
    classicStream(lineAfter(gdalinfo, "Origin = (")) >> sample.originX >> skip >> sample.originY;
    classicStream(lineAfter(gdalinfo, "Pixel Size = (")) >> sample.pixelX >> skip >> sample.pixelY;
    // "NEATLINE=POLYGON ((x y,x y,...))": the first four vertices.
    std::istringstream ring = classicStream(lineAfter(gdalinfo, "NEATLINE=POLYGON (("));
    for (int i = 0; i < 4; ++i) {
        double x = 0, y = 0;
        if (ring >> x >> y) {
            sample.corners.emplace_back(x, y);
            ring >> skip;
        }
    }
    problems.check("gdalinfo reads the sample map's geotransform and neatline\n" + gdalinfo,
                   width > 0 && sample.height > 0 && sample.pixelX != 0 && sample.pixelY != 0 &&
                       sample.corners.size() == 4);
    return sample;
}

// A number as a script types it: no exponent, no trailing zeros.
std::string typed(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(15);
    out << value;
    return out.str();
}

// The sample map saved at path with its page's viewports taken off: a plain
// page with the same picture.
void writePlainCopy(const std::string& path) {
    host::IFileSys& fileSys = host::defaultFileSys();
    host::Path source = host::pathFromText(fileSys, VANTOREL_SAMPLE_MAP);
    const host::PDDoc doc = host::pdDocOpen(source);
    fileSys.releasePath(source);
    const host::PDPage page = host::pdDocAcquirePage(doc, 0);
    host::cosDictRemove(host::pdPageCosObj(page), "VP");
    host::pdPageRelease(page);
    host::Path target = host::pathFromText(fileSys, path);
    host::pdDocSave(doc, target);
    fileSys.releasePath(target);
    host::pdDocClose(doc);
}

// The script's readings: at each tour point, the cursor moved there at zoom
// 2 as in the tour, and the windows listed after a marker line.
std::string readingsScript() {
    std::string script = "zoom 2\n";
    for (std::size_t i = 0; i < kTourPoints.size(); ++i)
        script += "echo READING " + std::to_string(i) + "\nmove " + kTourPoints[i].first + " " +
                  kTourPoints[i].second + "\nshow windows\n";
    return script;
}

// The georegistration of the open plain page, as a person does it.
std::string georegistrationScript(const SampleGeoreference& sample) {
    std::string script = "zoom 1\n"
                         "menu PXRW:KRLQMapFrames\n"
                         "expect \"ran PXRW:KRLQMapFrames\"\n"
                         "answer New in \"Map frame Manager\"\n"
                         "press GeoRegistration \"Map Coordinates\"\n"
                         "fill \"Coordinate System Selector\" 1 \"WGS 84 / UTM zone 33N\"\n"
                         "answer \"WGS 84 / UTM zone 33N\"\n"
                         "answer OK\n"
                         "press GeoRegistration \"Registration Points\"\n";
    for (const auto& [x, y] : sample.corners) {
        const auto [pageX, pageY] = sample.pagePoint(x, y);
        script += "press \"Registration Points\" Add\n"
                  "answer \"Easting / Northing\" in \"Select a point\"\n"
                  "press \"Select a point\" \"Select Point\"\n"
                  "click " + typed(pageX) + " " + typed(pageY) + "\n"
                  "type " + typed(x) + " in \"Select a point\"\n"
                  "fill \"Select a point\" 2 " + typed(y) + "\n"
                  "press \"Select a point\" OK\n";
    }
    script += "press \"Registration Points\" OK\n"
              "press GeoRegistration OK\n"
              "show windows\n"
              "expect \"window \\\"Map frame Manager\\\"\"\n"
              "show windows\n"
              "expect \"label \\\"WGS 84 / UTM zone 33N\\\"\"\n";
    return script;
}

// The labels of the untitled windows (the coordinate displays) in the
// listing that follows the reading's marker.
std::string displayTexts(const std::string& output, std::size_t reading) {
    const std::string marker = "echo READING " + std::to_string(reading) + "\n";
    std::size_t at = output.find(marker);
    if (at == std::string::npos)
        return "";
    at = output.find("> show windows\n", at);
    const std::size_t end = at == std::string::npos ? at : output.find("\n> ", at + 1);
    std::istringstream listing(output.substr(at, end == std::string::npos ? std::string::npos : end - at));
    std::string texts;
    bool inDisplay = false;
    for (std::string line; std::getline(listing, line);) {
        if (line.rfind("  window ", 0) == 0)
            inDisplay = line.rfind("  window \"\" at ", 0) == 0;
        else if (inDisplay && line.rfind("    label ", 0) == 0)
            texts += line.substr(4) + "\n";
    }
    return texts;
}

std::string runHostScript(const Session& session, const std::string& name, const std::string& script,
                          Problems& problems) {
    const std::string path = session.folder.write(name, script);
    const vantorel::testing::CommandResult run = geo_module_test::runHostScript(session, path);
    problems.equal(name + " exit status\n" + run.output, run.status, 0);
    return run.output;
}

// What the saved copy holds: a PDF qpdf finds sound, whose georeference
// gdalinfo reads as the registered system with the sample map's geometry:
// the same origin and pixel size within a tenth of a metre.
void checkSavedCopy(const std::string& path, const SampleGeoreference& sample, Problems& problems) {
    const vantorel::testing::CommandResult check = runCommand("qpdf --check " + shellQuoted(path) + " 2>&1");
    problems.check("qpdf finds the saved copy sound\n" + check.output, check.ok());
    const vantorel::testing::CommandResult info = runCommand("gdalinfo " + shellQuoted(path) + " 2>&1");
    problems.check("gdalinfo reads the registered system in the saved copy\n" + info.output,
                   info.ok() && info.output.find("PROJCRS[\"WGS 84 / UTM zone 33N\"") != std::string::npos);
    const SampleGeoreference saved = readGeoreference(info.output, problems);
    constexpr double kMetres = 0.1;
    problems.check("the saved copy's geotransform is the sample map's\n" + info.output,
                   std::fabs(saved.originX - sample.originX) < kMetres &&
                       std::fabs(saved.originY - sample.originY) < kMetres &&
                       std::fabs(saved.pixelX - sample.pixelX) < kMetres / 1000 &&
                       std::fabs(saved.pixelY - sample.pixelY) < kMetres / 1000 && saved.height == sample.height);
}

// The saved map opened again: the properties window names the map frame by
// the description the georegistration gave it ("My Map Frame", the
// window's default).
void checkDescriptionKept(const Session& session, const std::string& map, Problems& problems) {
    const std::string listing = runHostScript(session, "reopen.hostrun",
                                              "open $SCRIPT_DIR/" + map +
                                                  "\n"
                                                  "menu PXRW:GeoProperties\n"
                                                  "show windows\n",
                                              problems);
    problems.check("the description is kept in " + map + "\n" + listing,
                   listing.find("item \"    Map Frame 1: My Map Frame\"") != std::string::npos);
}

TEST(GeoRegistrationHostrun, APlainPageGeoregisteredFromTheMenuReadsAsTheSampleMap) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        session.addModule(VANTOREL_TEST_PINLORE_MODULE, "pinlore.api", problems);
        const vantorel::testing::CommandResult info = runCommand("gdalinfo " + shellQuoted(VANTOREL_SAMPLE_MAP));
        problems.check("gdalinfo reads the sample map\n" + info.output, info.ok());
        const SampleGeoreference sample = readGeoreference(info.output, problems);

        const std::string plain = session.folder.pathOf("plain.pdf");
        writePlainCopy(plain);
        const vantorel::testing::CommandResult plainInfo = runCommand("gdalinfo " + shellQuoted(plain) + " 2>&1");
        problems.check("gdalinfo finds no georeference in the copy\n" + plainInfo.output,
                       plainInfo.ok() && plainInfo.output.find("Coordinate System is") == std::string::npos);
        // New map frames are made in the ISO 32000 encoding; its system is
        // chosen in the full selector.
        problems.check("georegistration format preference written",
                       vantorel::plugin::writeSetting(vantorel::plugin::kPreferencesKey, "georegistration_format",
                                                      int32_t(2)));
        problems.check("sample map copied",
                       runCommand("cp " + shellQuoted(VANTOREL_SAMPLE_MAP) + " " +
                                  shellQuoted(session.folder.pathOf("sample.pdf")))
                           .ok());

        const std::string reference = runHostScript(
            session, "sample.hostrun", "open $SCRIPT_DIR/sample.pdf\n" + readingsScript(), problems);
        const std::string registered =
            runHostScript(session, "georegister.hostrun",
                          "open $SCRIPT_DIR/plain.pdf\n" + georegistrationScript(sample) + readingsScript() +
                              "save-as $SCRIPT_DIR/georegistered.pdf\n",
                          problems);
        for (std::size_t i = 0; i < kTourPoints.size(); ++i) {
            const std::string expected = displayTexts(reference, i);
            problems.check("the sample map's displays read a place at reading " + std::to_string(i) + "\n" +
                               reference,
                           expected.find("Lon:") != std::string::npos && expected.find("-- --") == std::string::npos);
            problems.equal("the displays over the georegistered copy at reading " + std::to_string(i) + "\n" +
                               registered,
                           displayTexts(registered, i), expected);
        }
        checkSavedCopy(session.folder.pathOf("georegistered.pdf"), sample, problems);
        checkDescriptionKept(session, "georegistered.pdf", problems);
    });
}

// Registered in the system's own encoding (compatibility "OGC Preferred",
// which writes a UTM zone as HYX), saved and opened again: the description
// is the map frame's name there too.
TEST(GeoRegistrationHostrun, TheDescriptionIsKeptInTheOwnEncoding) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        session.addModule(VANTOREL_TEST_PINLORE_MODULE, "pinlore.api", problems);
        const vantorel::testing::CommandResult info = runCommand("gdalinfo " + shellQuoted(VANTOREL_SAMPLE_MAP));
        const SampleGeoreference sample = readGeoreference(info.output, problems);
        writePlainCopy(session.folder.pathOf("plain.pdf"));
        problems.check("georegistration format preference written",
                       vantorel::plugin::writeSetting(vantorel::plugin::kPreferencesKey, "georegistration_format",
                                                      int32_t(1)));
        runHostScript(session, "georegister.hostrun",
                      "open $SCRIPT_DIR/plain.pdf\n" + georegistrationScript(sample) +
                          "save-as $SCRIPT_DIR/own.pdf\n",
                      problems);
        const vantorel::testing::CommandResult described = vantorel::testing::qpdfJsonValue(
            session.folder.pathOf("own.pdf"), "[text(deref(d)['/Description']) for d in deref(page['/HYXDict'])]");
        problems.equal("the HYX dictionaries' descriptions\n" + described.output, described.output,
                       std::string("['My Map Frame']"));
        checkDescriptionKept(session, "own.pdf", problems);
    });
}

} // namespace
