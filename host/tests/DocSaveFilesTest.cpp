// What a document's save does to the file on disk: the user's permissions
// and links stay, crashed saves' leftovers go, a full disk is named.
#include "NotificationLog.h"
#include "PdfFixtures.h"

#include "host/Cos.h"
#include "host/Error.h"
#include "host/FileSys.h"
#include "host/FileSysImpl.h"
#include "host/PDDoc.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/SavedFileShapes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;
using namespace hosttest;
using vantorel::testing::SavedFileShape;
using vantorel::testing::TempFolder;

namespace {

// The document at path with a change, saved back to path.
void changeAndSave(const std::string& path, int userUnit) {
    PDDoc doc = openDoc(path);
    PDPage page = pdDocAcquirePage(doc, 0);
    cosDictPut(pdPageCosObj(page), "UserUnit", cosNewInteger(pdDocCosDoc(doc), false, userUnit));
    pdPageRelease(page);
    try {
        saveDoc(doc, path);
    } catch (...) {
        pdDocClose(doc);
        throw;
    }
    pdDocClose(doc);
}

std::string saveLeftover(long pid, const std::string& number) {
    return ".hst-save-" + std::to_string(pid) + "-" + number + ".tmp";
}

// Writes that open a save's temporary file write to /dev/full instead: the
// system answers them as a full disk does. Its paths are its own, so that
// a save through one of them comes here.
class FullDiskFileSys : public ForwardingFileSys {
public:
    FullDiskFileSys() : ForwardingFileSys(defaultFileSys()) {}
    Path createPathName(Atom pathType, TextObj spec) override {
        Path made = ForwardingFileSys::createPathName(pathType, spec);
        static_cast<PathImpl*>(made.impl)->fileSys = this;
        return made;
    }
    File open(Path path, unsigned mode) override {
        if (!(mode & OpenWrite) || displayText(path).find("/.hst-save-") == std::string::npos)
            return ForwardingFileSys::open(path, mode);
        Path full = pathFromText(target(), "/dev/full");
        File file = target().open(full, OpenWrite);
        target().releasePath(full);
        return file;
    }
};

} // namespace

TEST(DocSaveFiles, KeepsPermissionsLinksAndHardLinks) {
    const std::string pdf = readFile(writePagesPdf("shapes.pdf", 1));
    for (SavedFileShape shape : vantorel::testing::allSavedFileShapes()) {
        const TempFolder folder("host-save-shape");
        const auto file = vantorel::testing::makeShapedFile(folder, shape, pdf);
        changeAndSave(file.path, 7);
        const std::string saved = readFile(file.data);
        EXPECT_NE(saved, pdf) << savedFileShapeName(shape) << ": the file holding the document was not saved";
        EXPECT_EQ(vantorel::testing::checkReplaced(file, saved), "") << savedFileShapeName(shape);
        bool ok = false;
        const std::string json = tool("qpdf --json=2 --json-key=qpdf " + file.path, ok);
        EXPECT_NE(json.find("\"/UserUnit\": 7"), std::string::npos) << savedFileShapeName(shape) << json;
    }
}

// A read-only document with a second hard link cannot be written into: it
// is replaced, as a read-only document always was, even for a process that
// file permissions bind.
TEST(DocSaveFiles, AReadOnlyHardLinkedDocumentIsReplaced) {
    const TempFolder folder("host-save-shape");
    const std::string pdf = readFile(writePagesPdf("readonly.pdf", 1));
    const std::string path = folder.write("map.pdf", pdf);
    ASSERT_EQ(::link(path.c_str(), folder.pathOf("partner.pdf").c_str()), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    vantorel::testing::ChildOpts opts;
    opts.obeyPermissions = true;
    EXPECT_EQ(vantorel::testing::runInChild(opts, [&] { return changeAndSave(path, 5), 0; }), 0);
    EXPECT_NE(readFile(path), pdf);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(vantorel::testing::namesBelow(folder.path()), (std::set<std::string>{"map.pdf", "partner.pdf"}));
}

// The leftovers of saves that ended without finishing go; those of saves
// that may still be running (this process's, or locked), links and other
// names stay.
TEST(DocSaveFiles, RemovesTheLeftoversOfEndedSavesOnly) {
    const TempFolder folder("host-save-leftover");
    const std::string path = folder.write("doc.pdf", readFile(writePagesPdf("leftover.pdf", 1)));
    const long ended = vantorel::testing::endedProcessId();
    const std::string removed = saveLeftover(ended, "3");
    const std::string locked = saveLeftover(ended, "4");
    const std::string link = saveLeftover(ended, "5");
    const std::set<std::string> kept = {"doc.pdf",
                                        link,
                                        locked,
                                        saveLeftover(long(::getpid()), "999"),
                                        saveLeftover(ended, "x"),
                                        saveLeftover(ended, "6") + ".bak",
                                        ".hst-save-" + std::to_string(ended) + ".tmp"};
    folder.write(removed, "left by a crash");
    for (const std::string& name : kept) {
        if (name != "doc.pdf" && name != link)
            folder.write(name, "other");
    }
    ASSERT_EQ(::symlink(folder.pathOf(locked).c_str(), folder.pathOf(link).c_str()), 0);
    const int lock = ::open(folder.pathOf(locked).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    changeAndSave(path, 2);
    ::close(lock);
    EXPECT_EQ(vantorel::testing::namesBelow(folder.path()), kept);
    EXPECT_EQ(readFile(folder.pathOf(locked)), "other") << "nothing written through the link";
}

// A full disk is named as such, with the document's file, both in the
// raised error and in the notification after the save; the file stays.
TEST(DocSaveFiles, AFullDiskNamesTheFile) {
    const TempFolder folder("host-save-full");
    const std::string old = readFile(writePagesPdf("full.pdf", 1));
    const std::string target = folder.write("map.pdf", old);
    FullDiskFileSys full;
    PDDoc doc = openDoc(target);
    Path path = pathFromText(full, target);
    NotificationLog log({notify::DocSaved});
    try {
        pdDocSave(doc, path);
        ADD_FAILURE() << "saved onto a full disk";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), errors::DiskFull) << e.what();
        EXPECT_EQ(std::string(e.what()), "The disk is full. " + target);
    }
    full.releasePath(path);
    pdDocClose(doc);
    ASSERT_EQ(log.seen.size(), 1u);
    EXPECT_EQ(log.seen[0].error, errors::DiskFull);
    EXPECT_EQ(log.seen[0].path, target);
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(vantorel::testing::namesBelow(folder.path()), std::set<std::string>{"map.pdf"});
}
