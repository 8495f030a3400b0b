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

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace vantorel::ruskel::testing {

using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using toolkit::String;

namespace {

void addMarkup(twx::TwxStore& store) {
    auto* twixie = new twx::Twixie(&store, true);
    twixie->setName("gate");
    twixie->setGeometry(new twx::TwxPoint(15.0, 46.0));
    store.provider().getOrCreateCollection("survey")->append(twixie);
}

} // namespace

void RuskelFixture::SetUp() {
    std::filesystem::create_directories(home_.pathOf("bin"));
    setOpenerStatus(0);
    twx::TwxStore store;
    addMarkup(store);
    twx::TwxXmlConverter converter;
    std::unique_ptr<twx::TwxResource> document(converter.exportToResource(store));
    ASSERT_TRUE(document);
    twxDocument_ = home_.write("fixtures/document.twx",
                               std::string(reinterpret_cast<const char*>(document->data()), document->size()));
}

void RuskelFixture::TearDown() {
    twx::clearExporterRegistry();
    twx::clearImporterRegistry();
}

void RuskelFixture::setOpenerStatus(int status) {
    const std::string script = home_.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " +
                                                               shellQuoted(home_.pathOf("opened.txt")) +
                                                               "\nexit " + std::to_string(status) + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::vector<std::string> RuskelFixture::opened() const {
    std::vector<std::string> lines;
    std::ifstream in(home_.pathOf("opened.txt"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> RuskelFixture::workingFolders() const {
    std::vector<std::string> folders;
    if (!std::filesystem::exists(root()))
        return folders;
    for (const auto& entry : std::filesystem::directory_iterator(root()))
        if (entry.is_directory())
            folders.push_back(entry.path().string());
    std::sort(folders.begin(), folders.end());
    return folders;
}

void RuskelFixture::writeGettextConfig(const std::string& directory, const std::string& locale,
                                       const std::string& domain) {
    home_.write("data/Vantorel Technologies/Vantorel Suite/ruskel.xml",
                "<ruskel><gettext><directory>" + directory + "</directory><locale>" + locale +
                    "</locale><domain>" + domain + "</domain></gettext></ruskel>\n");
}

LauncherRun RuskelFixture::run(const std::vector<std::string>& arguments, const std::string& extra) const {
    const auto result = runCommand(launcherCommand(arguments, extra, false) + " 2>&1");
    return LauncherRun{result.status, result.output};
}

std::string RuskelFixture::launcherCommand(const std::vector<std::string>& arguments, const std::string& extra,
                                           bool display) const {
    std::string command = display ? "env -u WAYLAND_DISPLAY" : "env -u DISPLAY -u WAYLAND_DISPLAY";
    command += " -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8";
    command += " HOME=" + shellQuoted(home_.path()) + " XDG_DATA_HOME=" + shellQuoted(home_.pathOf("data")) +
               " XDG_CONFIG_HOME=" + shellQuoted(home_.pathOf("config")) +
               " VANTOREL_PREFIX=" + shellQuoted(home_.pathOf("prefix")) + " PATH=" +
               shellQuoted(home_.pathOf("bin")) + ":\"$PATH\" " + extra + " " + VANTOREL_RUSKEL_PROGRAM;
    for (const std::string& argument : arguments)
        command += " " + shellQuoted(argument);
    return command;
}

std::string RuskelFixture::storePackage(const std::string& name, const std::string& mapPdf) {
    twx::TwxStore store;
    addMarkup(store);
    const std::string path = home_.pathOf("packages/" + name);
    std::filesystem::create_directories(home_.pathOf("packages"));
    twx::TwxExporter::Opts options = twx::TwxExporter::Opts::forTarget("TWZ", String(path), toolkit::Path());
    twx::TwxTwzConverter converter;
    EXPECT_TRUE(converter.exportStore(options, store));
    if (!mapPdf.empty()) {
        const auto added = runCommand("python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], \"a\").write("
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
    return "    z.write(" + shellQuoted(twxDocument_) + ", " + shellQuoted(name) + ")\n";
}

std::vector<std::string> boxesIn(const std::string& output) {
    std::vector<std::string> boxes;
    const std::string opening = "message box \"Vantorel Collaboration Launcher\": ";
    const std::string closing = " -> OK\n";
    for (size_t at = output.find(opening); at != std::string::npos; at = output.find(opening, at)) {
        at += opening.size();
        const size_t end = output.find(closing, at);
        if (end == std::string::npos)
            break;
        boxes.push_back(output.substr(at, end - at));
        at = end;
    }
    return boxes;
}

} // namespace vantorel::ruskel::testing
