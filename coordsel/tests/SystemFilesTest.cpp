// System files: the lines a file gives (comments, line ends, marks, files
// that are no text), the Import rows and systems made of them, the one
// line a system is saved as, and appending that line to a file.

#include "coordsel/SystemFiles.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vantorel::coordsel {
namespace {

using vantorel::testing::gdalSrsInfo;
using vantorel::testing::gdalWkt1;
using vantorel::testing::readFile;

// ESRI's one-line WKT of a system, as GDAL's tool writes it.
std::string esriWkt(const std::string& definition) {
    // EXPECT and not ASSERT, since ASSERT only works in a function returning void. A failed run is
    // recorded with its output, and that output is still returned to the caller.
    const testing::CommandResult result = gdalSrsInfo("wkt_esri", definition, true);
    EXPECT_TRUE(result.ok()) << result.output;
    return result.output;
}

TEST(SystemFiles, FileIsCutIntoLinesThatKeepTheirEnds) {
    // Bytes that hold a NUL are built with an explicit length, since a plain literal would end at
    // the first one: "A\n\0B\n" is 5 bytes, and the UTF-16 text is 6, its mark and two units of
    // two bytes. A single NUL makes the whole file give no lines, even those before it. Only a "#"
    // in the first column starts a comment; after a space it belongs to the line.
    const struct {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\nB", {"A\n", "B"}},
        {"# comment\nA\r\n\n", {"A\r\n", "\n"}},
        {" # no comment\n#\n", {" # no comment\n"}},
        {"\xEF\xBB\xBF"
         "A\nB\n",
         {"A\n", "B\n"}},
        // No text: NUL bytes, as in images, programs and UTF-16.
        {std::string("A\n\0B\n", 5), {}},
        {std::string("\xFF\xFE"
                     "A\0\n\0",
                     6),
         {}},
    };
    const testing::TempFolder folder;
    for (const auto& c : cases)
        EXPECT_EQ(readSystemFileLines(folder.write("system.wkt", c.bytes)), c.lines) << c.bytes;
}

TEST(SystemFiles, FilesThatCannotBeReadGiveNoLines) {
    const testing::TempFolder folder;
    const std::string large = folder.write("large.wkt", "GEOGCS[\"a\"]\n");
    // truncate grows the file without writing 50 MiB of data; the added bytes read as NUL.
    ASSERT_EQ(truncate(large.c_str(), 50L * 1024 * 1024), 0);
    const std::string justAboveLimit = folder.write("above.wkt", "A\n");
    // One byte more than the limit. The cast comes before the addition, so the sum is made in
    // off_t.
    ASSERT_EQ(truncate(justAboveLimit.c_str(), off_t(kSystemFileSizeLimit) + 1), 0);
    // The list ends with a name that does not exist and with the folder itself, which is there but
    // holds no bytes to read as a file. Each gives an empty list and not an exception.
    for (const std::string& path : {large, justAboveLimit, folder.pathOf("missing.wkt"), folder.path()})
        EXPECT_TRUE(readSystemFileLines(path).empty()) << path;
}

TEST(SystemFiles, ImportRowStartsAtTheSystem) {
    // The row starts at the keyword and drops what stands before it as well as the line end.
    // PROJCS wins over GEOGCS even when it comes later, as in the third case. A line with neither
    // gives an empty row. The byte E9 alone is not valid UTF-8, so it is taken as Latin-1 and
    // comes out as C3 A9.
    const struct {
        std::string line;
        std::string row;
    } cases[] = {
        {"PROJCS[\"p\",GEOGCS[\"g\"]]\r\n", "PROJCS[\"p\",GEOGCS[\"g\"]]"},
        {"  x GEOGCS[\"g\"]\n", "GEOGCS[\"g\"]"},
        {"GEOGCS[\"g\"] PROJCS[\"p\"]", "PROJCS[\"p\"]"},
        {"\n", ""},
        {"nothing\n", ""},
        {"GEOGCS[\"R\xE9seau\"]", "GEOGCS[\"R\xC3\xA9seau\"]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(importRowText(c.line).utf8_string(), c.row) << c.line;
}

TEST(SystemFiles, ImportedEsriSystemIsGdalsOgcWkt) {
    for (const char* code : {"EPSG:32618", "EPSG:4230", "EPSG:27700"}) {
        const std::string esri = esriWkt(code);
        // The expected text is GDAL's reading of the same ESRI text, not of the EPSG code: ESRI's
        // form spells names differently, so WKT made from the code could differ from it.
        EXPECT_EQ(importedSystemText(wxString::FromUTF8(esri)).utf8_string(), gdalWkt1(esri, true)) << code;
    }
    // Empty text and WKT with a missing bracket both give an empty text, which is how a caller
    // sees that nothing was imported.
    EXPECT_TRUE(importedSystemText("").empty());
    EXPECT_TRUE(importedSystemText("PROJCS[\"broken\"").empty());
}

TEST(SystemFiles, SystemIsSavedAsOneLine) {
    const std::string utm = gdalWkt1("EPSG:32633", true);
    // WKT spread over several lines is saved in the same form as its one-line version, and a grid
    // prefix such as "USNG:" stays in front. Text that is no system keeps its words: in
    // "not\r\na\nsystem\n" the pair \r\n becomes one space, not two, and the end is dropped.
    const struct {
        std::string text;
        std::string line;
    } cases[] = {
        {utm, utm},
        {gdalWkt1("EPSG:32633"), utm},
        {utm + "\r\n", utm},
        {"USNG:" + gdalWkt1("EPSG:4326"), "USNG:" + gdalWkt1("EPSG:4326", true)},
        {"PDF", "PDF"},
        {"3D Model", "3D Model"},
        {"not\r\na\nsystem\n", "not a system"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(savedLineOf(wxString::FromUTF8(c.text)).utf8_string(), c.line) << c.text;
}

// Whatever a text holds, its saved line holds no line break nor any other
// control character: a one-line file whose system GDAL writes with the
// text's own line end inside, and texts that are no system.
TEST(SystemFiles, SavedLineHoldsNoControlCharacters) {
    const testing::TempFolder folder;
    const std::vector<std::string> lines = readSystemFileLines(folder.write("one.prj", "+proj=utm#\n"));
    // ASSERT, because lines[0] is used next and must exist.
    ASSERT_EQ(lines.size(), 1u);
    const std::string texts[] = {lines[0], "not\ta\vsystem\x01\x7F", "USNG:+proj=utm#\r\n",
                                 "line\xC2\x85next\xE2\x80\xA8last"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The bytes go through systemLineText first, so the two-byte C2 85 and three-byte E2 80 A8
        // are seen as the characters U+0085 and U+2028.
        const wxString saved = savedLineOf(systemLineText(text));
        for (const wxUniChar c : saved) {
            const unsigned code = c.GetValue();
            // The ranges are the controls below a space, DEL with the controls up to U+009F, and
            // the Unicode line and paragraph separators U+2028 and U+2029.
            EXPECT_FALSE(code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029)
                << "U+" << std::hex << code << " in " << saved.utf8_string();
        }
        const std::string path = folder.pathOf("saved.wkt");
        appendSystemLine(path, saved);
        EXPECT_EQ(readSystemFileLines(path).size(), 1u) << readFile(path);
        // The next text must start with a new file; otherwise its line would be the second one and
        // the count of 1 would fail.
        std::remove(path.c_str());
    }
    EXPECT_EQ(savedLineOf("not\ta\vsystem\x01\x7F").utf8_string(), "not a system");
}

TEST(SystemFiles, AppendingKeepsTheFilesLinesAndWritesUtf8) {
    // The file is rewritten as UTF-8 without a mark, and a last line without an end gets one
    // before the new line is added. In the UTF-16 case the 8 bytes are the mark and three units,
    // "A", U+00E9 and the line feed. Such a file gives no lines when read for import, yet its text
    // is kept here.
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"lines with their ends", "A\r\nB\n", "A\r\nB\nL\xC3\xA9\n"},
        {"a last line without an end", "A", "A\nL\xC3\xA9\n"},
        {"an empty file", "", "L\xC3\xA9\n"},
        {"a UTF-8 mark",
         "\xEF\xBB\xBF"
         "A\xC3\xA9\n",
         "A\xC3\xA9\nL\xC3\xA9\n"},
        {"Latin-1", "A\xE9\n", "A\xC3\xA9\nL\xC3\xA9\n"},
        {"UTF-16 with its mark",
         std::string("\xFF\xFE"
                     "A\0\xE9\0\n\0",
                     8),
         "A\xC3\xA9\nL\xC3\xA9\n"},
    };
    const testing::TempFolder folder;
    for (const auto& c : cases) {
        const std::string path = folder.write("system.wkt", c.before);
        appendSystemLine(path, wxString::FromUTF8("L\xC3\xA9"));
        EXPECT_EQ(readFile(path), c.after) << c.what;
    }
}

TEST(SystemFiles, AppendingTwiceToANewFileGivesTwoLines) {
    const testing::TempFolder folder;
    const std::string path = folder.pathOf("new.wkt");
    appendSystemLine(path, "A");
    // The first call made the file and ended its line, so this one adds no separator.
    appendSystemLine(path, "B");
    EXPECT_EQ(readFile(path), "A\nB\n");
}

TEST(SystemFiles, FailedAppendNamesThePathAndLeavesTheFile) {
    const testing::TempFolder folder;
    const std::string file = folder.write("file", "kept\n");
    const std::string folderPath = folder.pathOf("folder");
    ASSERT_EQ(mkdir(folderPath.c_str(), 0700), 0);
    // Neither path can be opened for writing whatever rights the user has, so the test also holds
    // for root: the first treats a regular file as a folder, the second is a folder.
    for (const std::string& path : {file + "/save.wkt", folderPath}) {
        try {
            appendSystemLine(path, "A");
            ADD_FAILURE() << "no failure for " << path;
        } catch (const std::exception& failure) {
            // The message must hold the full path, since it is what tells the user which file was
            // not saved.
            EXPECT_NE(std::string(failure.what()).find(path), std::string::npos) << failure.what();
        }
    }
    EXPECT_EQ(readFile(file), "kept\n");
    // The folder must still be a folder, not removed or replaced by a file.
    struct stat info;
    EXPECT_TRUE(stat(folderPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

} // namespace
} // namespace vantorel::coordsel
