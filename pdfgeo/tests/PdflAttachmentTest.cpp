// Attachments of a geo document: files attached by qpdf are listed and
// extracted as qpdf shows them; names from the PDF never leave the chosen
// folder; hand-written name trees cover what qpdf does not write.
#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoDocAttachment.h"
#include "pdfgeo/SafeFileName.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::testing::readFile;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::TempFolder;

// These follow the catalog in writeCatalogPdf, so they become objects 2 and 3, which is what
// "/Pages 2 0 R", "/Kids [3 0 R]" and "/Parent 2 0 R" rely on. Reordering them breaks the
// references.
const std::vector<std::string> kPageObjects = {
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
};

// Uses lstat, so a symbolic link counts as an entry even when its target is missing.
bool entryExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::unique_ptr<PdflGeoDoc> openDoc(const std::string& path) {
    // The options hold only a pointer into the caller's string, which must stay alive until the
    // constructor returns. The check below is not fatal, so a document with an error is still
    // handed back.
    PdflGeoDocOpts opts;
    opts.path = path.c_str();
    auto doc = std::make_unique<PdflGeoDoc>(opts);
    EXPECT_EQ(doc->errorText(), nullptr) << doc->errorText();
    return doc;
}

// A PDF of one page whose catalog has the given extra entries.
std::string writeCatalogPdf(const TempFolder& folder, const std::string& name, const std::string& catalogEntries,
                            const std::vector<std::string>& extra = {}) {
    // The catalog must come first to be object 1. With the two page objects after it, the first
    // extra object is number 4 and the second number 5, the numbers the hand-written name trees
    // refer to.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>"};
    objects.insert(objects.end(), kPageObjects.begin(), kPageObjects.end());
    objects.insert(objects.end(), extra.begin(), extra.end());
    return pdfgeo_test::writePdf(folder, name, objects);
}

// Hostile and plain attachment names, each with its own content.
class QpdfAttachments : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vantorel::testing::toolAvailable("qpdf")) << vantorel::testing::missingTool("qpdf");
        const std::string base = writeCatalogPdf(folder_, "base.pdf", "");
        // One command collects all attachments. Each option group has to be closed by its own "--"
        // before the input and output paths follow.
        std::string command = "qpdf";
        int index = 0;
        for (const std::string& key : keys_) {
            // The content names its key, so a mix-up between two attachments shows up as wrong
            // bytes. The index is raised only in the description below, which keeps "content0" and
            // "about 0" on the same key.
            const std::string file = folder_.write("content" + std::to_string(index), "bytes of " + key);
            command += " --add-attachment " + shellQuoted(file) + " --key=" + shellQuoted(key) +
                       " --description=" + shellQuoted("about " + std::to_string(index++)) + " --";
        }
        pdf_ = folder_.pathOf("attached.pdf");
        ASSERT_TRUE(runCommand(command + " " + shellQuoted(base) + " " + shellQuoted(pdf_)).ok()) << command;
    }

    // What qpdf shows: the key of each "key -> n,g" line.
    std::set<std::string> listedByQpdf() const {
        // A set, because the order in which qpdf lists the keys is not part of the comparison.
        std::set<std::string> keys;
        std::istringstream lines(runCommand("qpdf --list-attachments " + shellQuoted(pdf_)).output);
        for (std::string line; std::getline(lines, line);) {
            // Searches from the right, so a key that itself contains " -> " would still be cut at
            // the last arrow.
            const std::size_t arrow = line.rfind(" -> ");
            if (arrow != std::string::npos)
                keys.insert(line.substr(0, arrow));
        }
        return keys;
    }

    std::string shownByQpdf(const std::string& key) const {
        const auto shown = runCommand("qpdf --show-attachment=" + shellQuoted(key) + " " + shellQuoted(pdf_));
        EXPECT_TRUE(shown.ok()) << key;
        return shown.output;
    }

    TempFolder folder_{"pdfl-attachment"};
    // The position in this list links a key to its content file and description. Two keys,
    // "../../x" and "/abs/x", reduce to the same plain name x, which the numbering test needs.
    const std::vector<std::string> keys_ = {"K", "../../x", "/abs/x", "a\\b"};
    std::string pdf_;
};

TEST_F(QpdfAttachments, ListedAndExtractedAsQpdfShowsThem) {
    const auto doc = openDoc(pdf_);
    std::set<std::string> names;
    for (uint32_t i = 0; i < doc->attachmentCount(); ++i)
        names.insert(doc->attachment(i)->name().toStdString());
    EXPECT_EQ(names, listedByQpdf());
    // Two empty sets would also be equal, so the count proves that the four keys were really
    // listed.
    EXPECT_EQ(names.size(), keys_.size());

    for (std::size_t i = 0; i < keys_.size(); ++i) {
        SCOPED_TRACE(keys_[i]);
        // The lookup takes the name exactly as stored in the PDF, separators included; it is
        // reduced only when a file is written into a folder.
        auto* attachment = doc->attachmentByName(keys_[i].c_str());
        ASSERT_NE(attachment, nullptr);
        const std::string expected = shownByQpdf(keys_[i]);
        EXPECT_EQ(expected, "bytes of " + keys_[i]);
        // A path that does not end with '/' is the file itself.
        const std::string target = folder_.pathOf("file" + std::to_string(i) + ".bin");
        ASSERT_TRUE(attachment->extract(target.c_str(), ""));
        EXPECT_EQ(readFile(target), expected);
        // The number is the content's size in bytes: for key "K" the content is "bytes of K",
        // which gives 10.
        EXPECT_EQ(attachment->hostNumber(), static_cast<int>(expected.size()));
        EXPECT_EQ(attachment->storedDescription().toStdString(), "about " + std::to_string(i));
        // qpdf records the attached file's name as "UF".
        EXPECT_EQ(attachment->description().toStdString(), "content" + std::to_string(i));
    }
}

TEST_F(QpdfAttachments, NamesStayInsideTheFolderAndTakenNamesAreNumbered) {
    const auto doc = openDoc(pdf_);
    // Deep enough that "../../x" would land in a folder of the test.
    const std::string folder = folder_.pathOf("deep/er/out") + "/";
    // The order of the cases matters. "../../x" takes the name x first, so "/abs/x" has to become
    // "x (2)", and the second extraction of "K" finds its own earlier file and becomes "K (2)".
    const struct {
        const char* key;
        const char* file;
    } cases[] = {
        {"K", "K"}, {"../../x", "x"}, {"/abs/x", "x (2)"}, {"a\\b", "b"}, {"K", "K (2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto* attachment = doc->attachmentByName(c.key);
        ASSERT_NE(attachment, nullptr);
        // The folder does not exist before the first extraction.
        ASSERT_TRUE(attachment->extract(folder.c_str(), ""));
        EXPECT_EQ(readFile(folder + c.file), shownByQpdf(c.key));
    }
    // Two steps up from deep/er/out is deep, so the unreduced name "../../x" would have created
    // deep/x.
    EXPECT_FALSE(entryExists(folder_.pathOf("deep/x")));
    EXPECT_FALSE(entryExists("/abs/x"));
    // On a POSIX system the backslash is an ordinary character, so an unreduced name would appear
    // as one file called a\b in the folder.
    EXPECT_FALSE(entryExists(folder_.pathOf("deep/er/out/a\\b")));
    // The prefix goes before the reduced name.
    ASSERT_TRUE(doc->attachmentByName("../../x")->extract(folder.c_str(), "p_"));
    // No number is added although x is already taken, because the name that has to be free is the
    // one with the prefix.
    EXPECT_EQ(readFile(folder + "p_x"), "bytes of ../../x");
}

TEST_F(QpdfAttachments, ExtractionReplacesALongerFileWhole) {
    const auto doc = openDoc(pdf_);
    // The old content is 4096 bytes and the new one 10, so writing without truncation would leave
    // a tail of Z. A target that names a file is replaced, unlike a taken name in a folder, which
    // gets a number.
    const std::string target = folder_.write("existing.bin", std::string(4096, 'Z'));
    ASSERT_TRUE(doc->attachmentByName("K")->extract(target.c_str(), ""));
    EXPECT_EQ(readFile(target), "bytes of K");
}

TEST(SafeFileName, KeepsOnlyAPlainLastComponent) {
    // Both kinds of slash separate components on every platform. A last component that is empty,
    // "." or ".." gives an empty result, while a leading dot alone is no reason to drop a name.
    const struct {
        const char* untrusted;
        const char* safe;
    } cases[] = {
        {"plain.txt", "plain.txt"}, {"../../x", "x"}, {"/abs/x", "x"}, {"a\\b", "b"},
        {"..\\..\\win.ini", "win.ini"}, {"", ""}, {".", ""}, {"..", ""}, {"dir/", ""},
        {"a/..", ""}, {"a\\.", ""}, {".hidden", ".hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vantorel::pdflkit::safeFileName(c.untrusted).toStdString(), c.safe) << c.untrusted;
}

TEST(PdflAttachments, RefusedNamesAndMissingDataFailWithALogLine) {
    TempFolder folder("pdfl-attachment");
    // The root logger is shared by the whole process, so its level is saved here and put back once
    // the capture has stopped; otherwise later tests would run with everything logged.
    auto* root = vantorel::toolkit::Logger::root();
    const int32_t savedLevel = root->level();
    root->setLevel(vantorel::toolkit::kLogEverything);
    vantorel::toolkit::LogCapture log;
    log.start();
    const auto doc = openDoc(writeCatalogPdf(folder, "plain.pdf", ""));
    // Not embedded: the host has no data to write.
    auto* added = doc->addAttachment("..", "never embedded");
    // The document has no map frame, yet the attachment is still created and listed; only a log
    // line tells of the problem.
    ASSERT_NE(added, nullptr);
    // A folder target needs a file name from the attachment, and ".." reduces to nothing, so the
    // extraction is refused before any data matters.
    EXPECT_FALSE(added->extract(folder.pathOf("out/").c_str(), ""));
    // A target that names a file does not use the attachment's name, so this call gets past the
    // name check and fails for want of data.
    EXPECT_FALSE(added->extract(folder.pathOf("new.bin").c_str(), ""));
    doc->removeAttachment(added);
    EXPECT_EQ(doc->attachmentCount(), 0u);
    const std::string logged = log.stop();
    root->setLevel(savedLevel);
    EXPECT_NE(logged.find("refuses the attachment's file name"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Unable to add an attachment to a non-geo-registered document."), std::string::npos);
    EXPECT_NE(logged.find("Unable to remove an attachment from a non-geo-registered document."),
              std::string::npos);
}

TEST(PdflAttachments, OnlyTheRootNamesArrayIsRead) {
    TempFolder folder("pdfl-attachment");
    const std::string spec = "<< /Type /Filespec /F (k.txt) /UF (k.txt) /EF << /F 5 0 R >> >>";
    const std::string data = pdfgeo_test::streamObject("/Type /EmbeddedFile", "kid data");
    // In the odd array only the pair of k and object 4 counts: n has a number, z a null and last
    // has no value at all. The other two trees list nothing, though the first holds a well-formed
    // entry one level down.
    const struct {
        const char* what;
        std::string tree;
        std::vector<std::string> names;
    } cases[] = {
        {"entries only under Kids", "<< /Kids [ << /Limits [(k) (k)] /Names [(k) 4 0 R] >> ] >>", {}},
        // An odd array, a value that is no dictionary and a null value.
        {"an odd Names array", "<< /Names [(k) 4 0 R (n) 12 (z) null (last)] >>", {"k"}},
        {"Names that is no array", "<< /Names (k) >>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            writeCatalogPdf(folder, "tree.pdf", "/Names << /EmbeddedFiles " + c.tree + " >>", {spec, data});
        const auto doc = openDoc(path);
        // A vector rather than a set, so a name listed twice or in another order would fail the
        // comparison.
        std::vector<std::string> names;
        for (uint32_t i = 0; i < doc->attachmentCount(); ++i)
            names.push_back(doc->attachment(i)->name().toStdString());
        EXPECT_EQ(names, c.names);
    }
}

} // namespace
