// Files from outside whose elements nest far deeper than any reader takes
// (small files: the markup compresses to a few hundred bytes in a package)
// are refused by every import with the reason in its message, never read
// into a crash.

#include "testsupport/NestedXml.h"
#include "testsupport/TempFolder.h"
#include "toolkit/xml/XmlDepth.h"
#include "twx/GpxTwxConverter.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxStore.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"
#include "twx/tests/TwxZipFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace vantorel::twx {
namespace {

using toolkit::Path;
using toolkit::String;
using vantorel::testing::nestedElements;

// One depth serves every case, so a difference between cases comes from the format or the kind of
// element, not from how deep the nest goes.
constexpr size_t kDeep = 100000;

TEST(TwxDeepXml, importsRefuseDocumentsNestedTooDeepWithTheReason) {
    const vantorel::testing::TempFolder folder("twxdeep");
    // The nest of unknown elements sits inside a placemark, while the folder cases below nest
    // Folder itself under Document. Depth is thus tried both within a feature and in the folder
    // tree.
    const std::string deepTwx = "<twx version='1.2'><Document><Folder><Placemark>" + nestedElements("a", kDeep) +
                                "</Placemark></Folder></Document></twx>";
    const std::string twxFile = folder.write("deep.twx", deepTwx);
    const std::string package = folder.pathOf("deep.twz");
    testing::makeZip(package, "    z.write('" + twxFile + "', 'deep.twx')\n");
    struct Case {
        const char* name;
        std::string file;
        // A factory rather than an object, so each case starts with a fresh converter, and one
        // whose constructor throws is caught by the check in the loop too.
        std::function<std::unique_ptr<TwxImporter>()> converter;
    };
    const Case cases[] = {
        {"TWX", twxFile, [] { return std::make_unique<TwxXmlConverter>(); }},
        {"TWX, folders nested",
         folder.write("folders.twx", "<twx><Document>" + nestedElements("Folder", kDeep) + "</Document></twx>"),
         [] { return std::make_unique<TwxXmlConverter>(); }},
        {"KML",
         folder.write("deep.kml", "<kml><Document>" + nestedElements("Folder", kDeep) + "</Document></kml>"),
         [] { return std::make_unique<TwxKmlConverter>(); }},
        {"GPX", folder.write("deep.gpx", "<gpx><wpt lat='1' lon='2'>" + nestedElements("a", kDeep) + "</wpt></gpx>"),
         [] { return std::make_unique<GpxTwxConverter>(); }},
        {"TWZ package", package, [] { return std::make_unique<TwxTwzConverter>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwxStore store;
        TwxImporter::Opts options{Path(String(c.file.c_str()))};
        // Starts as true so that only a returned false passes the check below. An import that
        // throws leaves it true and fails both expectations.
        bool read = true;
        EXPECT_NO_THROW(read = c.converter()->importStore(options, store));
        EXPECT_FALSE(read);
        // The reason is searched for, not compared whole, so an importer may put words of its own
        // around it.
        EXPECT_NE(std::string(options.message.c_str()).find(toolkit::xmlTooDeepMessage()), std::string::npos)
            << options.message.c_str();
    }
}

} // namespace
} // namespace vantorel::twx
