/*
 * Pins down the small XML file that names a package's archive, map, KML and store: the bytes the
 * writer produces, what the reader takes or refuses, and the probes for writable folders. Tests of
 * the file itself start from PackageFixture, which lays out real files, because a record is valid
 * only if the files it names exist. A text goes through the writer or is put down raw, is read
 * into a record, and the record's flag and texts are compared. Folder listings then show that
 * failed writes and probes leave nothing behind. Two guard classes change process or file state
 * for one scope and put it back in their destructors.
 */
#include "twx/PackageManifest.h"

#include "testsupport/Command.h"
#include "testsupport/NestedXml.h"
#include "testsupport/TempFolder.h"
#include "toolkit/xml/XmlDoc.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::twx {
namespace {

using toolkit::String;
using vantorel::testing::nestedElements;
using vantorel::testing::readFile;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::TempFolder;
namespace fs = std::filesystem;

// Ends with its own line break, so the hand-built texts below can append the root element
// directly.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The file a manifest with these four texts must be, byte for byte.
std::string manifestText(const std::string& archive, const std::string& pdf, const std::string& kml,
                         const std::string& twx) {
    // Empty texts still give an open and close pair, as in <pdf></pdf>, so the root has four
    // children whichever texts are given.
    return std::string(kDeclaration) + "<manifest>\n" + "  <archive>" + archive + "</archive>\n" + "  <pdf>" + pdf +
           "</pdf>\n" + "  <kml>" + kml + "</kml>\n" + "  <twx>" + twx + "</twx>\n" + "</manifest>\n";
}

// Plain names in a set, so the order in which the directory is listed does not matter; a leftover
// temporary or probe file shows up as an extra name.
std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

void expectWellFormed(const std::string& path) {
    const auto result = runCommand("xmllint --noout " + shellQuoted(path) + " 2>&1");
    // 127 is the shell's status for a command it cannot find, so a machine without xmllint is told
    // apart from a bad file. The assertion leaves this helper only; the calling test goes on.
    ASSERT_NE(127, result.status) << vantorel::testing::missingTool("xmllint");
    EXPECT_TRUE(result.ok()) << result.output;
}

// A package folder as the launcher leaves it: the archive beside the
// folder (the user's own .twz), the map, KML and store inside it.
struct PackageFixture {
    // Must stay the first member: the initialisers below run in order of declaration and use it.
    // Its destructor also runs last.
    TempFolder scratch{"twx-manifest"};
    // This is only the path. Nothing creates the folder in a step of its own; it comes into being
    // when the files below are written into it.
    std::string folder = scratch.pathOf("package");
    std::string archive = scratch.write("sent.twz", "zip");
    std::string pdf = scratch.write("package/map.pdf", "pdf");
    std::string kml = scratch.write("package/layer.kml", "kml");
    std::string twx = scratch.write("package/markups.twx", "twx");
    std::string manifest = folder + "/manifest.kvx";

    PackageManifest read() const {
        // A fresh record each time, so nothing from an earlier read can make a refused file look
        // accepted. The tests about reused records call readPackageManifest themselves.
        PackageManifest record;
        readPackageManifest(record, String(manifest));
        return record;
    }
    // Puts the text down as it stands, past the writer, so that files the writer would never
    // produce can be tried on the reader.
    void writeManifest(const std::string& text) const { scratch.write("package/manifest.kvx", text); }
};

TEST(PackageManifest, WritesTheExactFileThatXmllintAccepts) {
    PackageFixture package;
    EXPECT_EQ("manifest.kvx", manifestFileName().toStdString());
    // Map and KML are optional: their empty texts are written as empty elements, not left out.
    ASSERT_TRUE(writePackageManifest(String(package.folder), String(package.archive), String(), String(),
                                     String(package.twx)));
    const std::string written = readFile(package.manifest);
    EXPECT_EQ(manifestText(package.archive, "", "", package.twx), written);
    expectWellFormed(package.manifest);

    // Escaping: each text is XML character data; the folder may end in '/'.
    ASSERT_TRUE(writePackageManifest(String(package.folder + "/"), "/a&b/<c>.twz", "/q\"uote's.pdf", "/t\tab.kml",
                                     "/\xC3\xA9t\xC3\xA9.twx"));
    // The tab becomes &#9; because a raw one would be condensed as white space on reading, while
    // the accented letters stay plain UTF-8 bytes.
    EXPECT_EQ(manifestText("/a&amp;b/&lt;c&gt;.twz", "/q&quot;uote&apos;s.pdf", "/t&#9;ab.kml",
                           "/\xC3\xA9t\xC3\xA9.twx"),
              readFile(package.manifest));
    expectWellFormed(package.manifest);
    // After two writes the listing has gained just the manifest, so the second replaced the first
    // and no working file stayed behind.
    EXPECT_EQ((std::set<std::string>{"layer.kml", "manifest.kvx", "map.pdf", "markups.twx"}),
              entriesOf(package.folder));
}

TEST(PackageManifest, WritingAndReadingGiveTheTextsBack) {
    PackageFixture package;
    // The file is really created under this odd name, since the record read back below must be
    // valid.
    const std::string oddPdf = package.scratch.write("package/maps & plans.pdf", "pdf");
    ASSERT_TRUE(writePackageManifest(String(package.folder), String(package.archive), String(oddPdf),
                                     String(package.kml), String(package.twx)));
    EXPECT_NE(std::string::npos, readFile(package.manifest).find("maps &amp; plans.pdf"));

    const PackageManifest record = package.read();
    EXPECT_TRUE(record.valid);
    EXPECT_EQ(package.manifest, record.path.toStdString());
    EXPECT_EQ(package.archive, record.archive.toStdString());
    EXPECT_EQ(oddPdf, record.pdf.toStdString());
    EXPECT_EQ(package.kml, record.kml.toStdString());
    EXPECT_EQ(package.twx, record.twx.toStdString());

    // A copy is an equal record; save writes the same file again.
    PackageManifest copy = record;
    // Self-assignment must keep the flag and the texts; the save further down also depends on the
    // path surviving both copies.
    copy = copy;
    EXPECT_TRUE(copy.valid);
    EXPECT_EQ(record.pdf, copy.pdf);
    const std::string before = readFile(package.manifest);
    ASSERT_TRUE(copy.save());
    EXPECT_EQ(before, readFile(package.manifest));
}

TEST(PackageManifest, SaveWritesIntoTheFolderOfItsPath) {
    PackageFixture package;
    PackageManifest record;
    record.path = String(package.manifest);
    // This archive is never created: saving does not check that the files named exist, only
    // reading does.
    record.archive = String(package.scratch.pathOf("chosen.twz"));
    record.twx = String(package.twx);
    ASSERT_TRUE(record.save());
    EXPECT_EQ(manifestText(package.scratch.pathOf("chosen.twz"), "", "", package.twx), readFile(package.manifest));

    // A record that was never read has no folder: nothing is written into
    // the current one.
    PackageManifest unread;
    unread.archive = "x.twz";
    EXPECT_FALSE(unread.save());
}

TEST(PackageManifest, ReaderTakesWhatTheWriterDoesNotProduce) {
    PackageFixture package;
    const std::string a = package.archive, p = package.pdf, k = package.kml, t = package.twx;
    // Each text has exactly four elements under the root, the number the reader insists on (three
    // and five are refused in ReaderRefusals). The last one reaches four with two archives, a
    // readme and a twx, which shows that the pdf and kml elements may be absent.
    const std::vector<std::string> accepted = {
        manifestText(a, p, k, t),
        manifestText(a, "", "", t),
        std::string(kDeclaration) + "<manifest><twx>" + t + "</twx><kml>" + k + "</kml><pdf>" + p +
            "</pdf><archive>" + a + "</archive></manifest>",
        "\n\n<manifest>\n\n\t<archive>\n   " + a + "  </archive>  <pdf/>\n<kml></kml>\r\n<twx>" + t +
            "</twx>\n</manifest>",
        // A later element of a name wins; the unknown one is skipped.
        std::string(kDeclaration) + "<manifest><archive>/missing.twz</archive><archive>" + a +
            "</archive><readme>hi</readme><twx>" + t + "</twx></manifest>",
    };
    for (const std::string& text : accepted) {
        package.writeManifest(text);
        const PackageManifest record = package.read();
        EXPECT_TRUE(record.valid) << text;
        EXPECT_EQ(a, record.archive.toStdString()) << text;
        EXPECT_EQ(t, record.twx.toStdString()) << text;
    }

    // UTF-16, little-endian without a byte-order mark and big-endian with one.
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<manifest><archive>" + a +
                             "</archive><pdf>" + p + "</pdf><kml/><twx>" + t + "</twx></manifest>";
    // The little-endian text starts directly with '<' and a zero byte, so its encoding has to be
    // recognised from that pattern.
    std::string little, big = "\xFE\xFF";
    for (char c : utf8) {  // the paths are ASCII here
        little += c;
        // Appended as a char on purpose: the string literal "\0" would count as empty and add
        // nothing. For '<' (0x3C) the loop adds 3C 00 to little and 00 3C to big.
        little += '\0';
        big += '\0';
        big += c;
    }
    for (const std::string& text : {little, big}) {
        package.writeManifest(text);
        const PackageManifest record = package.read();
        EXPECT_TRUE(record.valid);
        EXPECT_EQ(p, record.pdf.toStdString());
        EXPECT_EQ("", record.kml.toStdString());
    }
}

TEST(PackageManifest, TextsReadBackWithTheirWhiteSpaceCondensed) {
    PackageFixture package;
    // Spaces written as they are condense; a tab travels as a reference.
    ASSERT_TRUE(writePackageManifest(String(package.folder), "  /a   b  c ", String(), "/k\tl", "x"));
    const PackageManifest record = package.read();
    EXPECT_FALSE(record.valid);  // no such files
    // Outer blanks are dropped and inner runs shrink to one space. The texts are filled in even
    // though the record is not valid.
    EXPECT_EQ("/a b c", record.archive.toStdString());
    EXPECT_EQ("/k\tl", record.kml.toStdString());
    EXPECT_EQ("x", record.twx.toStdString());
}

TEST(PackageManifest, ReaderRefusals) {
    PackageFixture package;
    const std::string a = package.archive, p = package.pdf, k = package.kml, t = package.twx;
    // This file exists, so the cases naming it, directly, through ".." or through the link, are
    // refused for where it lies and not because it is missing.
    const std::string outsideFile = package.scratch.write("elsewhere.twx", "twx");
    fs::create_symlink(outsideFile, package.folder + "/linked.twx");
    fs::create_directory(package.folder + "/folder.twx");
    // Four good elements, so that a case wrapping them fails for its root or its extra child
    // alone.
    const std::string body = "<archive>" + a + "</archive><pdf>" + p + "</pdf><kml>" + k + "</kml><twx>" + t + "</twx>";
    struct Case {
        const char* what;
        std::string text;
    };
    // The cases stay close to an accepted manifest. The one climbing out begins with the package
    // folder's path and names an existing file, so comparing the start of the text would not be
    // enough to refuse it; the relative one names a file that is in the folder.
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"no markup", "just text"},
        {"wrong root", "<package>" + body + "</package>"},
        {"root of another case", "<Manifest>" + body + "</Manifest>"},
        {"three children", "<manifest><archive>" + a + "</archive><pdf/><twx>" + t + "</twx></manifest>"},
        {"a fifth element", "<manifest>" + body + "<extra/></manifest>"},
        {"a comment as fifth child", "<manifest>" + body + "<!-- note --></manifest>"},
        {"no twx element", "<manifest><archive>" + a + "</archive><pdf/><kml/><store>" + t + "</store></manifest>"},
        {"empty archive", manifestText("", p, k, t)},
        {"missing archive", manifestText(a + ".gone", p, k, t)},
        {"missing twx", manifestText(a, p, k, t + ".gone")},
        {"missing pdf", manifestText(a, p + ".gone", k, t)},
        {"missing kml", manifestText(a, p, k + ".gone", t)},
        {"archive is a folder", manifestText(package.folder, p, k, t)},
        {"twx is a folder", manifestText(a, p, k, package.folder + "/folder.twx")},
        {"twx text in a CDATA section", "<manifest><archive>" + a + "</archive><pdf/><kml/><twx><![CDATA[" + t +
                                            "]]></twx></manifest>"},
        // The unpacked files must lie in the package folder.
        {"twx outside the folder", manifestText(a, p, k, outsideFile)},
        {"twx climbing out", manifestText(a, p, k, package.folder + "/../elsewhere.twx")},
        {"twx through a link out", manifestText(a, p, k, package.folder + "/linked.twx")},
        {"relative twx", manifestText(a, p, k, "markups.twx")},
        {"pdf outside the folder", manifestText(a, "/etc/hostname", k, t)},
        {"kml outside the folder", manifestText(a, p, outsideFile, t)},
        // Nested deeper than any reader takes, though its texts are right.
        {"nested too deep", manifestText(a, p, k, t + nestedElements("x", toolkit::kMaxXmlDepth))},
    };
    for (const Case& c : cases) {
        package.writeManifest(c.text);
        const PackageManifest record = package.read();
        EXPECT_FALSE(record.valid) << c.what;
        // With the path left empty, save on such a record has no folder to write into and fails,
        // like the unread record above.
        EXPECT_TRUE(record.path.isEmpty()) << c.what;
    }
    PackageManifest record;
    readPackageManifest(record, String(package.folder + "/none.kvx"));
    EXPECT_FALSE(record.valid);

    // A record that was valid is no longer valid after a refused read.
    package.writeManifest(manifestText(a, p, k, t));
    // The same record is passed to both reads, because the point is what the second leaves in it.
    readPackageManifest(record, String(package.manifest));
    ASSERT_TRUE(record.valid);
    package.writeManifest(manifestText(a, p, k, t + ".gone"));
    readPackageManifest(record, String(package.manifest));
    EXPECT_FALSE(record.valid);
    // The refused file's texts replace the earlier ones, so a caller has to look at the flag
    // before using them.
    EXPECT_EQ(t + ".gone", record.twx.toStdString());
}

TEST(PackageManifest, WriterRefusesCharactersXmlCannotCarryAndLeavesTheFile) {
    PackageFixture package;
    ASSERT_TRUE(writePackageManifest(String(package.folder), String(package.archive), String(), String(),
                                     String(package.twx)));
    const std::string before = readFile(package.manifest);
    // Three control characters, then U+FFFE and U+FFFF as UTF-8 (EF BF BE and EF BF BF). XML 1.0
    // forbids them even as character references, so escaping cannot help and the write has to
    // fail.
    for (const std::string& text : {std::string("/a\x01.twx"), std::string("/a\x1F.twx"), std::string("/a\x0B.twx"),
                                   std::string("/a\xEF\xBF\xBE.twx"), std::string("/a\xEF\xBF\xBF.twx")}) {
        EXPECT_FALSE(writePackageManifest(String(package.folder), String(package.archive), String(), String(),
                                          String(text)))
            << text;
        EXPECT_EQ(before, readFile(package.manifest));
    }
    toolkit::XmlElement parent("manifest");
    EXPECT_FALSE(appendTextElement(parent, "", "x"));
    EXPECT_FALSE(appendTextElement(parent, "pdf", "\x02"));
    // A refused name or text must not leave a half-made child in the parent.
    EXPECT_EQ(0u, parent.childCount());
    ASSERT_TRUE(appendTextElement(parent, "pdf", ""));
    EXPECT_EQ("<manifest>\n  <pdf></pdf>\n</manifest>", parent.toString(0).toStdString());
}

// Restores a resource limit and the signal it raises when the test ends.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // an error the writer can report. This comes before the limit is lowered.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        // Only the soft limit changes. Lowering the hard one could not be undone by an ordinary
        // user, and the destructor would fail to restore it.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        // The limit goes back first, so the signal's old action never returns while the small
        // limit is still in force.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(PackageManifest, AFailedWriteLeavesTheOldManifestWhole) {
    PackageFixture package;
    ASSERT_TRUE(writePackageManifest(String(package.folder), String(package.archive), String(), String(),
                                     String(package.twx)));
    const std::string before = readFile(package.manifest);
    {
        // Files may grow to 64 bytes only: the new manifest cannot be whole.
        const FileSizeLimit limit(64);
        EXPECT_FALSE(writePackageManifest(String(package.folder), String(package.archive), String(package.pdf),
                                          String(package.kml), String(package.twx)));
    }
    // A writer that truncated the old file before writing would fail here, and one that left its
    // partial file beside it would fail the listing below.
    EXPECT_EQ(before, readFile(package.manifest));
    EXPECT_EQ((std::set<std::string>{"layer.kml", "manifest.kvx", "map.pdf", "markups.twx"}),
              entriesOf(package.folder));

    // The writer must not create a missing folder.
    EXPECT_FALSE(writePackageManifest(String(package.scratch.pathOf("no-such-folder")), "a", "", "", "t"));
    EXPECT_FALSE(fs::exists(package.scratch.pathOf("no-such-folder")));
}

// Gives the folder or file its mode back when the test ends, so that the
// temporary folder can be removed.
class ModeGuard {
public:
    ModeGuard(std::string path, mode_t mode) : path_(std::move(path)) {
        // The keyword struct is needed because stat is also the name of the function called next.
        struct stat st {};
        stat(path_.c_str(), &st);
        // Drops the file type and keeps the permission bits: a folder's 040755 becomes 0755, which
        // chmod can take back.
        saved_ = st.st_mode & 07777;
        chmod(path_.c_str(), mode);
    }
    ~ModeGuard() { chmod(path_.c_str(), saved_); }

private:
    std::string path_;
    mode_t saved_ = 0700;
};

// The probes follow the read-only attribute (the owner's write bit), so a
// read-only folder or archive is refused for every user, root included.
TEST(PackageManifest, CanCreateFileInProbesAndLeavesNothing) {
    const TempFolder scratch("twx-manifest-probe");
    const std::string writable = scratch.pathOf("writable");
    const std::string readOnly = scratch.pathOf("read-only");
    const std::string plainFile = scratch.write("plain", "not a folder");
    fs::create_directory(writable);
    fs::create_directory(readOnly);
    // Declared after scratch, so it is destroyed first and the folder is writable again before the
    // temporary tree is removed.
    const ModeGuard guard(readOnly, 0555);

    EXPECT_TRUE(canCreateFileIn(String(writable)));
    EXPECT_TRUE(canCreateFileIn(String(writable + "/")));
    EXPECT_FALSE(canCreateFileIn(String(readOnly)));
    EXPECT_FALSE(canCreateFileIn(String(scratch.pathOf("missing"))));
    // Writable but not a folder: the probe file cannot be made in it.
    EXPECT_FALSE(canCreateFileIn(String(plainFile)));
    EXPECT_FALSE(canCreateFileIn(String()));
    EXPECT_TRUE(entriesOf(writable).empty());
    // Mode 0555 still allows listing, so this can be checked while the guard holds.
    EXPECT_TRUE(entriesOf(readOnly).empty());
    // The missing folder must not have been created by its probe either.
    EXPECT_EQ((std::set<std::string>{"plain", "read-only", "writable"}), entriesOf(scratch.path()));
}

TEST(PackageManifest, IsFolderWritableNeedsAWritableArchiveInAWritableFolder) {
    const TempFolder scratch("twx-manifest-probe");
    PackageManifest manifest;
    manifest.archive = String(scratch.write("sent.twz", "zip"));
    EXPECT_TRUE(isFolderWritable(manifest));
    EXPECT_EQ((std::set<std::string>{"sent.twz"}), entriesOf(scratch.path()));
    {
        // The folder stays writable here, so the refusal comes from the archive's own mode.
        const ModeGuard guard(manifest.archive.toStdString(), 0444);
        EXPECT_FALSE(isFolderWritable(manifest));
    }
    {
        const std::string folder = scratch.pathOf("locked");
        // The archive must be written before the guard locks its folder, and it stays writable
        // itself, so that here the folder alone is the reason for the refusal.
        const std::string archive = scratch.write("locked/sent.twz", "zip");
        const ModeGuard guard(folder, 0555);
        PackageManifest locked;
        locked.archive = String(archive);
        EXPECT_FALSE(isFolderWritable(locked));
    }
    PackageManifest missing;
    // The folder is writable but the archive does not exist, which is refused as well, as is the
    // record without an archive below.
    missing.archive = String(scratch.pathOf("gone.twz"));
    EXPECT_FALSE(isFolderWritable(missing));
    EXPECT_FALSE(isFolderWritable(PackageManifest()));
}

} // namespace
} // namespace vantorel::twx
