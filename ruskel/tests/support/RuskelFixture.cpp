/*
 * Makes the inputs that launcher tests work on: a TWX document, packages and a configuration file,
 * placed below the fixture's private home. SetUp exports a one-markup store to a document and
 * keeps its path in twxDocument_, which twxEntry later names in the Python statements handed to
 * pythonPackage. storePackage does not use that document: it fills a fresh store and exports it
 * straight to a package.
 */
#include "ruskel/tests/support/RuskelFixture.h"

#include "toolkit/files/Path.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxConverter.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"
#include "twx/tests/TwxZipFixture.h"

#include <filesystem>
#include <memory>

namespace vantorel::ruskel::testing {

using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using toolkit::String;

namespace {

void addMarkup(twx::TwxStore& store) {
    auto* twixie = new twx::Twixie(&store, true);
    twixie->setName("gate");
    twixie->setGeometry(new twx::TwxPoint(15.0, 46.0));
    store.provider().getOrCreateCollection("survey")->append(twixie);
}

} // namespace

RuskelFixture::RuskelFixture() : home_(VANTOREL_RUSKEL_PROGRAM) {}

void RuskelFixture::SetUp() {
    twx::TwxStore store;
    addMarkup(store);
    twx::TwxXmlConverter converter;
    std::unique_ptr<twx::TwxResource> document(converter.exportToResource(store));
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with twxDocument_
    // still empty. TearDown runs all the same.
    ASSERT_TRUE(document);
    twxDocument_ = home_.write("fixtures/document.twx",
                               std::string(reinterpret_cast<const char*>(document->data()), document->size()));
}

void RuskelFixture::TearDown() {
    twx::clearExporterRegistry();
    twx::clearImporterRegistry();
}

void RuskelFixture::writeGettextConfig(const std::string& directory, const std::string& locale,
                                       const std::string& domain) {
    // The values go into the XML unescaped, so a '<' or '&' in one would be read as markup.
    home_.write("data/Vantorel Technologies/Vantorel Suite/ruskel.xml",
                "<ruskel><gettext><directory>" + directory + "</directory><locale>" + locale +
                    "</locale><domain>" + domain + "</domain></gettext></ruskel>\n");
}

std::string RuskelFixture::storePackage(const std::string& name, const std::string& mapPdf) {
    twx::TwxStore store;
    addMarkup(store);
    const std::string path = home_.pathOf("packages/" + name);
    // The folder must exist before the package is written. Creating it again for a second package
    // is no error.
    std::filesystem::create_directories(home_.pathOf("packages"));
    twx::TwxExporter::Opts options = twx::TwxExporter::Opts::forTarget("TWZ", String(path), toolkit::Path());
    twx::TwxTwzConverter converter;
    EXPECT_TRUE(converter.exportStore(options, store));
    if (!mapPdf.empty()) {
        // Mode "a" adds the entry to the archive just exported and keeps its others. The paths
        // travel as program arguments, so they need no quoting for Python.
        const auto added = runCommand(systemPython() + " -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], \"a\").write("
                                      "sys.argv[2], \"map.pdf\")' " +
                                      shellQuoted(path) + " " + shellQuoted(mapPdf) + " 2>&1");
        EXPECT_TRUE(added.ok()) << added.output;
    }
    return path;
}

std::string RuskelFixture::pythonPackage(const std::string& name, const std::string& statements) {
    std::filesystem::create_directories(home_.pathOf("packages"));
    const std::string path = home_.pathOf("packages/" + name);
    twx::testing::makeZip(path, statements);
    return path;
}

std::string RuskelFixture::twxEntry(const std::string& name) {
    // The line is indented and uses the name z, so it belongs in a block where z is the open
    // archive. A path without quotes or backslashes reads the same as a shell word and as a Python
    // literal.
    return "    z.write(" + shellQuoted(twxDocument_) + ", " + shellQuoted(name) + ")\n";
}

} // namespace vantorel::ruskel::testing
