/*
 * Checks how RoPdf opens a PDF, reports failures, replaces its document and gives references back,
 * using files that qpdf writes at run time. The tests take their paths from one fixture object
 * built on first use. They compare what RoPdf reports with the host's own reference counts, page
 * count and error texts, so a lost or extra reference shows up as a wrong number.
 */
#include "pdfgeo/RoPdf.h"

#include "host/Error.h"
#include "host/PDDoc.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

namespace toolkit = vantorel::toolkit;
namespace vt = vantorel::testing;
using namespace vantorel::pdflkit;

namespace {

// A one-page PDF written by qpdf, and its truncated, garbage and
// password-protected variants, in one folder per test program.
class RoPdfFiles {
public:
    RoPdfFiles() : folder_("pdfgeo") {
        good = folder_.pathOf("good.pdf");
        // The 2>&1 puts qpdf's messages into the captured output, so the exception below can quote
        // them.
        const vt::CommandResult made =
            vt::runCommand("qpdf --empty --pages " + vt::shellQuoted(onePageSource()) + " -- " +
                                vt::shellQuoted(good) + " 2>&1");
        if (!made.ok())
            throw std::runtime_error("qpdf could not write the fixture: " + made.output);
        const std::string bytes = vt::readFile(good);
        // The first half keeps the PDF header but loses the end of the file, where the trailer and
        // the position of the cross-reference data stand.
        truncated = folder_.write("truncated.pdf", bytes.substr(0, bytes.size() / 2));
        garbage = folder_.write("garbage.pdf", "this is not a PDF at all\n");
        password = folder_.pathOf("password.pdf");
        // The user password "secret" is not empty, so the file cannot be opened without a
        // password. The 256 is the key length in bits.
        const vt::CommandResult locked = vt::runCommand(
            "qpdf " + vt::shellQuoted(good) + " --encrypt secret owner 256 -- " +
            vt::shellQuoted(password) + " 2>&1");
        if (!locked.ok())
            throw std::runtime_error("qpdf could not encrypt the fixture: " + locked.output);
        // Only the path is made; nothing is written there.
        missing = folder_.pathOf("absent.pdf");
    }

    std::string good, truncated, garbage, password, missing;

private:
    // A hand-written page whose cross-reference table qpdf rebuilds.
    std::string onePageSource() {
        return folder_.write("source.pdf",
                             "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                             "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                             "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >> endobj\n"
                             "trailer << /Root 1 0 R /Size 4 >>\n%%EOF\n");
    }

    vt::TempFolder folder_;
};

const RoPdfFiles& files() {
    // Built on the first call. If the constructor throws, the object stays unbuilt and the next
    // call tries again, so each test that needs the files reports the failure itself.
    static const RoPdfFiles made;
    return made;
}

std::string hostText(std::int32_t code) { return host::errorText(code); }

} // namespace

TEST(RoPdf, OpensAFileAndOwnsIt) {
    RoPdf pdf{toolkit::String(files().good)};
    ASSERT_TRUE(pdf.document()) << (pdf.errorMessage() ? pdf.errorMessage() : "");
    EXPECT_EQ(pdf.errorMessage(), nullptr);
    EXPECT_EQ(pdf.pathText().toStdString(), files().good);
    // The single reference is the one RoPdf holds.
    EXPECT_EQ(host::pdDocReferences(pdf.document()), 1);
    EXPECT_EQ(host::pdDocPageCount(pdf.document()), 1);
}

TEST(RoPdf, FailuresCarryTheHostErrorTextAndKeepThePath) {
    struct Case {
        const char* name;
        std::string path;
        std::int32_t error;
    } cases[] = {
        {"missing", files().missing, host::errors::FileNotFound},
        {"truncated", files().truncated, host::errors::DocumentDamaged},
        {"garbage", files().garbage, host::errors::DocumentDamaged},
        {"password", files().password, host::errors::DocumentOpen},
    };
    for (const Case& c : cases) {
        RoPdf pdf{toolkit::String(c.path)};
        EXPECT_FALSE(pdf.document()) << c.name;
        // Must stop the test on null, because the checks below build a std::string from this
        // pointer.
        ASSERT_NE(pdf.errorMessage(), nullptr) << c.name;
        // The host's text of the code, possibly followed by its detail.
        EXPECT_EQ(std::string(pdf.errorMessage()).rfind(hostText(c.error), 0), 0u)
            << c.name << ": " << pdf.errorMessage();
        // The text and its terminating zero fit in 256 bytes.
        EXPECT_LT(std::string(pdf.errorMessage()).size(), 256u) << c.name;
        EXPECT_EQ(pdf.pathText().toStdString(), c.path) << c.name;
    }
}

TEST(RoPdf, ReopenLetsGoOfTheOldDocumentAndClearsTheError) {
    RoPdf pdf{toolkit::String(files().missing)};
    ASSERT_NE(pdf.errorMessage(), nullptr);
    EXPECT_TRUE(pdf.reopen(toolkit::String(files().good)));
    EXPECT_EQ(pdf.errorMessage(), nullptr);
    EXPECT_EQ(pdf.pathText().toStdString(), files().good);

    const host::PDDoc first = pdf.document();
    host::pdDocAcquire(first);  // keep it alive to watch its count
    // One reference is RoPdf's and one is the test's.
    EXPECT_EQ(host::pdDocReferences(first), 2);
    EXPECT_FALSE(pdf.reopen(toolkit::String(files().garbage)));
    // Only the test's reference is left: a failed reopen has still let go of the old document and
    // does not fall back to it.
    EXPECT_EQ(host::pdDocReferences(first), 1);
    EXPECT_NE(pdf.errorMessage(), nullptr);
    host::pdDocRelease(first);
}

TEST(RoPdf, OnAnOpenDocumentHoldsOneReferenceAndGivesTheDisplayPath) {
    RoPdf opener{toolkit::String(files().good)};
    const host::PDDoc doc = opener.document();
    ASSERT_TRUE(doc);
    const int before = host::pdDocReferences(doc);
    {
        // This constructor adds a reference of its own instead of taking over the caller's, and
        // the end of the block gives it back. The opener's document therefore outlives this
        // object.
        RoPdf onOpen(doc);
        EXPECT_EQ(onOpen.document(), doc);
        EXPECT_EQ(host::pdDocReferences(doc), before + 1);
        EXPECT_EQ(onOpen.pathText().toStdString(), files().good);
        EXPECT_EQ(onOpen.errorMessage(), nullptr);
    }
    EXPECT_EQ(host::pdDocReferences(doc), before);
    EXPECT_EQ(documentPath(doc).toStdString(), files().good);
    EXPECT_EQ(host::pdDocReferences(doc), before);
}
