// A stamp through a package and back, driven by a hostrun script over geo
// and pinlore: a Bench Mark placed on a copy of the sample map and exported
// to a package carries its picture in the package, the style of its
// markup naming that member (in the package's store and its KML copy, as
// unzip and ogrinfo read them), and no default icon that nothing uses; the
// package imported into a fresh copy of the map gives the Bench Mark again,
// with the placed stamp's appearance, not the default icon.
#include "pinlore/tests/HostrunSampleMap.h"

#include "testsupport/Command.h"
#include "testsupport/QpdfJson.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace hr = pinlore_hostrun_test;
using child_scenario::inChild;
using child_scenario::Problems;
using geo_module_test::Session;
using geo_module_test::World;
using vantorel::testing::CommandResult;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;

// For each stamp annotation of the first page: its name, its size (whole
// points) and a digest of its normal appearance: the stream's decoded bytes
// and everything its dictionary reaches (resources, pictures), without the
// box and matrix that place it.
const char* const kAppearanceDigests =
    "import hashlib\n"
    "def walk(v, h, depth):\n"
    "    if depth > 12: return\n"
    "    if isinstance(v, str) and v.endswith(' R'):\n"
    "        e = objs['obj:' + v]\n"
    "        if 'stream' in e:\n"
    "            h.update(e['stream'].get('data', '').encode())\n"
    "            walk(e['stream']['dict'], h, depth + 1)\n"
    "        else:\n"
    "            walk(e['value'], h, depth + 1)\n"
    "    elif isinstance(v, dict):\n"
    "        for k in sorted(v):\n"
    "            if k not in ('/BBox', '/Matrix', '/Length'):\n"
    "                h.update(k.encode())\n"
    "                walk(v[k], h, depth + 1)\n"
    "    elif isinstance(v, list):\n"
    "        for x in v: walk(x, h, depth + 1)\n"
    "    else:\n"
    "        h.update(str(v).encode())\n"
    "for a in deref(page.get('/Annots', [])):\n"
    "    a = deref(a)\n"
    "    if a.get('/Subtype') != '/Stamp': continue\n"
    "    r = [float(x) for x in deref(a['/Rect'])]\n"
    "    h = hashlib.sha256()\n"
    "    walk(deref(a['/AP'])['/N'], h, 0)\n"
    "    print(a.get('/Name'), round(r[2] - r[0]), round(r[3] - r[1]), h.hexdigest())\n";

TEST(StampPackageHostrun, AStampGoesThroughAPackageAndComesBackAsTheStamp) {
    inChild([](Problems& problems) {
        const Session session(World(), problems);
        hr::linkPinlore(session, problems);
        hr::copySampleMap(session, problems);
        problems.check("fresh map copied", runCommand("cp " + shellQuoted(VANTOREL_SAMPLE_MAP) + " " +
                                                      shellQuoted(session.folder.pathOf("fresh.pdf")))
                                               .ok());
        session.folder.write("out/.keep", "");
        const std::string script = session.folder.write("stamp.hostrun", "open $SCRIPT_DIR/map.pdf\n"
                                                                         "menu PDFS:Stamp:Benchmark\n"
                                                                         "click 200 150\n"
                                                                         "save-as $SCRIPT_DIR/placed.pdf\n"
                                                                         "choose $SCRIPT_DIR/out/stamp.twz\n"
                                                                         "menu PXRW:KrlqExpData\n"
                                                                         "answer OK in \"Select Annotation Types\"\n"
                                                                         "close\n"
                                                                         "open $SCRIPT_DIR/fresh.pdf\n"
                                                                         "choose $SCRIPT_DIR/out/stamp.twz\n"
                                                                         "menu PXRW:KrlqImportData\n"
                                                                         "answer OK in Features\n"
                                                                         "show docs\n"
                                                                         "save-as $SCRIPT_DIR/imported.pdf\n");
        const CommandResult run = hr::runHostScript(session, script);
        problems.equal("exit status\n" + run.output, run.status, 0);
        const std::string package = session.folder.pathOf("out/stamp.twz");

        // The package's members: the stamp's picture (a JPEG), no default
        // icon; the store's and the KML copy's style name the picture.
        const std::string picture = "GeoStamps/SurveyMarks.pdf/Bench Mark";
        const CommandResult listed = runCommand("unzip -l " + shellQuoted(package) + " 2>&1");
        problems.check("unzip lists the stamp's picture\n" + listed.output,
                       listed.ok() && listed.output.find("   " + picture + "\n") != std::string::npos);
        problems.check("no default icon in the package\n" + listed.output,
                       listed.output.find("__defaulticon.png") == std::string::npos);
        // A JPEG begins with the start-of-image marker.
        const CommandResult jpeg = runCommand("unzip -p " + shellQuoted(package) + " " + shellQuoted(picture) +
                                              " | od -An -tx1 -N3 2>&1");
        problems.check("the picture is a JPEG\n" + jpeg.output, jpeg.output.find("ff d8 ff") != std::string::npos);
        for (const char* member : {"stamp.twx", "stamp.kml"}) {
            const CommandResult text = runCommand("unzip -p " + shellQuoted(package) + " " + member + " 2>&1");
            problems.check(std::string("the style in ") + member + " names the picture\n" + text.output.substr(0, 4000),
                           text.output.find("<href>" + picture + "</href>") != std::string::npos);
        }
        const CommandResult kml =
            runCommand("ogrinfo -ro -al " + shellQuoted("/vsizip/{" + package + "}/stamp.kml") + " 2>&1");
        problems.check("ogrinfo reads the Bench Mark with the stamp's style\n" + kml.output,
                       kml.ok() && kml.output.find("Feature Count: 1\n") != std::string::npos &&
                           kml.output.find("Name (String) = Bench Mark\n") != std::string::npos &&
                           kml.output.find("Style = @" + picture + "\n") != std::string::npos);

        // The imported markup is a Bench Mark stamp of the placed one's
        // size and appearance (its appearance stream and resources).
        problems.check("the Bench Mark imported\n" + run.output,
                       run.output.find("annotation 1 subject \"Bench Mark\"") != std::string::npos);
        const auto stampsOf = [&](const char* pdf) {
            const CommandResult read = vantorel::testing::qpdfJson(session.folder.pathOf(pdf), kAppearanceDigests,
                                                                   "--json-stream-data=inline --decode-level=generalized");
            problems.check(std::string("qpdf reads ") + pdf + "\n" + read.output, read.ok());
            return read.output;
        };
        const std::string placed = stampsOf("placed.pdf");
        const std::string imported = stampsOf("imported.pdf");
        problems.check("one Benchmark stamp, 200 x 80, on each page\n" + placed + imported,
                       placed.rfind("/Benchmark 200 80 ", 0) == 0 && imported.rfind("/Benchmark 200 80 ", 0) == 0);
        problems.equal("the imported stamp looks as the placed one", imported, placed);
    });
}

} // namespace
