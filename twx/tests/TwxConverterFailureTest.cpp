// Every converter's public import and export calls answer a failure as
// false with a message the user can read, whatever their steps throw, and a
// failed export leaves no file behind.

#include "testsupport/TempFolder.h"
#include "twx/GpxTwxConverter.h"
#include "twx/ShapeImpExp.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::Path;
using toolkit::String;
using vantorel::testing::TempFolder;

// Puts one point named "p" into the collection "f", so that each export in the cases has exactly
// one markup to write.
void addPoint(TwxStore& store) {
    Twixie* twixie = Twixie::create(&store, true);
    twixie->setName("p");
    twixie->setGeometry(new TwxPoint(1, 2, 0));
    store.provider().getOrCreateCollection("f")->append(twixie);
}

// An export of a store with one markup to target through the converter.
bool exportTo(TwxExporter& converter, const char* format, const std::string& target, std::string& message) {
    // The store is made here and not taken from the case, so the store a case hands to an export
    // lambda stays unused.
    TwxStore store;
    addPoint(store);
    TwxExporter::Opts options = TwxExporter::Opts::forTarget(format, String(target.c_str()), Path());
    options.includeResources = false;
    const bool written = converter.exportStore(options, store);
    // The text is copied out whatever the result was, because the options end with this function
    // and a failure's message would go with them.
    message = options.message.c_str();
    return written;
}

bool importFrom(TwxImporter& converter, TwxStore& store, const std::string& source, std::string& message) {
    TwxImporter::Opts options{Path(String(source.c_str()))};
    const bool read = converter.importStore(options, store);
    message = options.message.c_str();
    return read;
}

// Each case runs one public call that must fail and names a text its message has to hold. Exports
// to TWX, KML and TWZ and the import of a missing shapefile set must name the path concerned,
// while others are known by the opening words of their message.
TEST(TwxConverterFailures, publicCallsAnswerFalseWithAMessageInsteadOfThrowing) {
    TempFolder folder;
    // A regular file where the targets want a folder: nothing can be made
    // below it.
    const std::string blocker = folder.write("blocker", "a file, not a folder");
    // The parent of this path is a regular file, so creating anything under it fails for a
    // privileged user too, which a folder without write permission would not ensure.
    const std::string below = blocker + "/out";
    // The length is given because the text starts with a NUL, at which a plain C string would end
    // as empty. It counts 2 raw bytes, 5 for <twx> and 10 for <Document>, 17 in all.
    const std::string garbage = folder.write("garbage.bin", std::string("\x00\xff<twx><Document>", 17));

    struct Case {
        const char* name;
        std::function<bool(TwxStore&, std::string&)> call;
        // A text the message holds.
        std::string expected;
    };
    // The lambdas capture the paths and the folder by reference, so the table must not outlive
    // this test body.
    const Case cases[] = {
        {"TWX export below a file",
         [&](TwxStore&, std::string& m) {
             TwxXmlConverter c;
             return exportTo(c, "twx", below + ".twx", m);
         },
         below + ".twx"},
        {"KML export below a file",
         [&](TwxStore&, std::string& m) {
             TwxKmlConverter c;
             return exportTo(c, "kml", below + ".kml", m);
         },
         below + ".kml"},
        {"TWZ export below a file",
         [&](TwxStore&, std::string& m) {
             TwxTwzConverter c;
             return exportTo(c, "TWZ", below + ".twz", m);
         },
         below + ".twz"},
        {"shapefile export below a file",
         [&](TwxStore&, std::string& m) {
             shpkit::ShapeImpExp c;
             return exportTo(c, "shp", below + ".shp", m);
         },
         "The shapefile set"},
        {"TWX import of garbage",
         [&](TwxStore& s, std::string& m) {
             TwxXmlConverter c;
             return importFrom(c, s, garbage, m);
         },
         "The application failed to load: "},
        {"KML import of garbage",
         [&](TwxStore& s, std::string& m) {
             TwxKmlConverter c;
             return importFrom(c, s, garbage, m);
         },
         "The application failed to load: "},
        {"TWZ import of garbage",
         [&](TwxStore& s, std::string& m) {
             TwxTwzConverter c;
             return importFrom(c, s, garbage, m);
         },
         garbage},
        {"GPX import into a store whose GPX form lacks the symbol field",
         [&](TwxStore& s, std::string& m) {
             // The form exists under the GPX id before the import and has been given no fields, so
             // the waypoint's <sym> value has no field to go to.
             s.createSchema(schema_ids::kGpx, "", true);
             // This input is written only when the case runs, which is why in.gpx appears in the
             // listing at the end.
             const std::string gpx = folder.write("in.gpx", "<gpx><wpt lat='1' lon='2'><sym>Flag</sym></wpt></gpx>");
             GpxTwxConverter c;
             return importFrom(c, s, gpx, m);
         },
         "The GPX file could not be imported: "},
        {"shapefile import of a missing set",
         [&](TwxStore& s, std::string& m) {
             shpkit::ShapeImpExp c;
             // The path is only named and nothing is written there, so none.shm must not turn up
             // in the final listing.
             return importFrom(c, s, folder.pathOf("none.shm"), m);
         },
         folder.pathOf("none.shm")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps the field-less GPX schema of one case out of the next.
        TwxStore store;
        std::string message;
        // Starting from true makes a call that throws fail the check for false as well, since the
        // assignment never happens.
        bool answer = true;
        EXPECT_NO_THROW(answer = c.call(store, message));
        EXPECT_FALSE(answer);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
    // No export left a file or a temporary one behind.
    std::error_code error;
    std::vector<std::string> names;
    // If the folder cannot be opened, the error code keeps the constructor from throwing and the
    // loop sees no entries, so the comparison below fails on an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path(), error))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before they are compared with
    // a fixed list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocker", "garbage.bin", "in.gpx"}));
}

} // namespace
} // namespace vantorel::twx
