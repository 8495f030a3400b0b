// How the shapefile import reads its files: table values copied when
// decoding would give them back unchanged, the files read through a buffer
// that answers as stdio does, with shapelib's own stdio hooks as the oracle
// for whole sets, truncated ones too, and shapes read into the one object a
// handle reuses, with shapelib's reading of a new object as the oracle.

#include "testsupport/TempFolder.h"
#include "twx/ShpConverter.h"
#include "twx/ShpReadFile.h"

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vantorel::shpkit {
namespace shpreadingtest {

using toolkit::String;
using vantorel::testing::TempFolder;

constexpr int32_t kAscii = 1;
constexpr int32_t kUtf8 = 4;
constexpr int32_t kLatin1 = 17;
constexpr int32_t kWindows1252 = 60;
constexpr int32_t kShiftJis = 38;
constexpr int32_t kC99 = 2;

// Texts of every kind a table may hold: ASCII, well-formed UTF-8 of every
// length, a byte-order mark first and inside, and the ill-formed kinds
// (overlong, surrogate, truncated, stray continuation, above U+10FFFF,
// single bytes of other code pages).
const char* const kTableTexts[] = {
    "plain ascii",
    "tab\tand ~{braces}~ +- \\u00e9 \x1b$B",
    "Caf\xc3\xa9 cr\xc3\xa8me",
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
    "\xf0\x9f\x98\x80 smile",
    "\xef\xbf\xbf \xee\x80\x80 \xed\x9f\xbf \xf4\x8f\xbf\xbf",
    "\xef\xbb\xbf" "mark first",
    "mark \xef\xbb\xbf inside",
    "over\xc0\x80long",
    "sur\xed\xa0\x80rogate",
    "trunc\xe2\x82",
    "stray\x80" "byte",
    "big \xf4\x90\x80\x80",
    "latin \xe9t\xe9",
    "\xff\xfe",
    "\xc3",
};

const int32_t kTableEncodings[] = {kAscii, kUtf8, kLatin1, kWindows1252, kShiftJis, kC99, 0};

// Every value that decodesToItself passes is what the converters make of
// it; the ones it leaves to them are the texts the copy would get wrong or
// cannot know.
TEST(ShpTextDecoding, ATextCopiedWithoutConvertingIsWhatTheConvertersMakeOfIt) {
    for (const int32_t encoding : kTableEncodings) {
        ShpConverter converter;
        converter.encoding = encoding;
        for (const char* text : kTableTexts) {
            SCOPED_TRACE(std::to_string(encoding) + ": " + text);
            const size_t n = std::char_traits<char>::length(text);
            if (!decodesToItself(encoding, text, n))
                continue;
            String converted;
            ASSERT_TRUE(converter.convertText(text, n, converted));
            EXPECT_EQ(std::string(converted.c_str()), std::string(text));
        }
    }
    struct Expected {
        int32_t encoding;
        const char* text;
        bool copied;
    };
    const Expected cases[] = {
        {kUtf8, "Caf\xc3\xa9", true},
        {kAscii, "\xf0\x9f\x98\x80", true},
        {kWindows1252, "plain", true},
        {kWindows1252, "Caf\xc3\xa9", false},
        {kUtf8, "\xef\xbb\xbf" "mark", false},
        {kUtf8, "trunc\xe2\x82", false},
        {kShiftJis, "plain", false},
        {kC99, "plain", false},
    };
    for (const Expected& c : cases)
        EXPECT_EQ(decodesToItself(c.encoding, c.text, std::char_traits<char>::length(c.text)), c.copied)
            << c.encoding << ": " << c.text;
}

// Each set whose ASCII texts are copied decodes every ASCII byte to itself.
TEST(ShpTextDecoding, EverySetWhoseAsciiTextsAreCopiedDecodesAsciiToItself) {
    std::string ascii;
    for (int byte = 1; byte < 0x80; ++byte)
        ascii += char(byte);
    int copiedSets = 0;
    for (int32_t encoding = 0; encoding < 100; ++encoding) {
        if (!decodesToItself(encoding, ascii.data(), ascii.size()))
            continue;
        ++copiedSets;
        ShpConverter converter;
        converter.encoding = encoding;
        String converted;
        ASSERT_TRUE(converter.convertText(ascii.data(), ascii.size(), converted)) << encoding;
        EXPECT_EQ(std::string(converted.c_str()), ascii) << encoding;
    }
    EXPECT_GT(copiedSets, 2);
}

// A table of the texts read value by value, as the import reads it: each
// value is the converters' text, and a value they cannot decode fails
// either way.
TEST(ShpTextDecoding, ATablesValuesReadAsTheConvertersDecodeThem) {
    TempFolder folder;
    const std::string path = folder.pathOf("texts.dbf");
    {
        DBFHandle table = DBFCreate(path.c_str());
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(DBFAddField(table, "TEXT", FTString, 40, 0), 0);
        int record = 0;
        for (const char* text : kTableTexts)
            ASSERT_TRUE(DBFWriteStringAttribute(table, record++, 0, text));
        DBFClose(table);
    }
    for (const int32_t encoding : kTableEncodings) {
        ShpConverter converter;
        converter.encoding = encoding;
        DbfTable table = converter.openTable(String(path.c_str()));
        ASSERT_TRUE(table);
        for (int record = 0; record < DBFGetRecordCount(table.get()); ++record) {
            SCOPED_TRACE(std::to_string(encoding) + ": " + kTableTexts[record]);
            const std::string raw = DBFReadStringAttribute(table.get(), record, 0);
            String expected;
            if (converter.convertText(raw.data(), raw.size(), expected))
                EXPECT_EQ(std::string(converter.readText(table.get(), record, 0).c_str()), expected.c_str());
            else
                EXPECT_ANY_THROW(converter.readText(table.get(), record, 0));
        }
    }
}

// Field texts are found in the record itself: they are what shapelib's own
// reading gives (up to the first NUL, without the spaces around the text)
// for padded, blank, full-width and NUL-cut values of narrow and wide fields.
TEST(ShpTextDecoding, FieldTextsFoundInTheRecordAreShapelibsTexts) {
    TempFolder folder;
    const std::string path = folder.pathOf("spaces.dbf");
    const char* const texts[] = {"", " ", "   lead", "trail   ", "  both  ", "in side", "12345678", "a", "x\ty ",
                                 "ab cd", "zz"};
    const int nulCut = 9;     // "ab cd" becomes "ab\0cd"
    const int nulFirst = 10;  // "zz" becomes "\0z"
    {
        DBFHandle table = DBFCreate(path.c_str());
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(DBFAddField(table, "SHORT", FTString, 8, 0), 0);
        ASSERT_EQ(DBFAddField(table, "WIDE", FTString, 254, 0), 1);
        int record = 0;
        for (const char* text : texts) {
            ASSERT_TRUE(DBFWriteStringAttribute(table, record, 0, text));
            ASSERT_TRUE(DBFWriteStringAttribute(table, record, 1, text));
            ++record;
        }
        DBFClose(table);
    }
    {
        DBFHandle table = DBFOpen(path.c_str(), "rb");
        ASSERT_NE(table, nullptr);
        const auto fieldAt = [&](int record, int field) {
            return std::streamoff(table->nHeaderLength) + std::streamoff(record) * table->nRecordLength +
                   table->panFieldOffset[field];
        };
        const std::streamoff cut[] = {fieldAt(nulCut, 0) + 2, fieldAt(nulCut, 1) + 2, fieldAt(nulFirst, 0),
                                      fieldAt(nulFirst, 1)};
        DBFClose(table);
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        for (const std::streamoff at : cut) {
            file.seekp(at);
            file.put('\0');
        }
        ASSERT_TRUE(file.good());
    }
    ShpConverter converter;
    converter.encoding = kUtf8;
    DbfTable table = converter.openTable(String(path.c_str()));
    ASSERT_TRUE(table);
    for (int record = 0; record < DBFGetRecordCount(table.get()); ++record) {
        for (int field = 0; field < 2; ++field) {
            SCOPED_TRACE(std::to_string(record) + "/" + std::to_string(field) + ": \"" + texts[record] + "\"");
            const std::string expected = DBFReadStringAttribute(table.get(), record, field);
            // Every byte of the text, a NUL inside it too.
            EXPECT_EQ(converter.readText(table.get(), record, field).toStdString(), expected);
        }
    }
}

// ---- Buffered reading -------------------------------------------------------------

std::string randomBytes(size_t n, std::mt19937& random) {
    std::string bytes(n, '\0');
    for (char& byte : bytes)
        byte = char(random() & 0xFF);
    return bytes;
}

// Random reads, seeks and tells of a file through ShpReadFile and through
// stdio answer alike, with buffers far smaller than the reads and the file.
TEST(ShpReadFileTest, ReadsSeeksAndTellsAnswerAsStdioDoes) {
    std::mt19937 random(20240611);
    TempFolder folder;
    const std::string path = folder.write("bytes.bin", randomBytes(10007, random));
    const size_t itemSizes[] = {1, 2, 3, 8, 100, 4099};
    const size_t counts[] = {0, 1, 2, 7};
    for (const size_t capacity : {size_t(1), size_t(7), size_t(64), size_t(4096), ShpReadFile::kBufferBytes}) {
        SCOPED_TRACE("buffer " + std::to_string(capacity));
        std::unique_ptr<ShpReadFile> ours = ShpReadFile::open(path.c_str(), capacity);
        ASSERT_TRUE(ours);
        std::FILE* theirs = std::fopen(path.c_str(), "rb");
        ASSERT_NE(theirs, nullptr);
        for (int step = 0; step < 3000; ++step) {
            const int operation = int(random() % 4);
            if (operation < 2) {
                const size_t size = itemSizes[random() % std::size(itemSizes)];
                const size_t count = counts[random() % std::size(counts)];
                std::vector<char> mine(size * count + 1, 'x');
                std::vector<char> stdio(size * count + 1, 'x');
                ASSERT_EQ(ours->read(mine.data(), size, count), std::fread(stdio.data(), size, count, theirs))
                    << "step " << step;
                ASSERT_EQ(mine, stdio) << "step " << step;
            } else if (operation == 2) {
                const int whence = int(random() % 3);
                const long offset = long(random() % 24000) - 12000;
                ASSERT_EQ(ours->seek(offset, whence), std::fseek(theirs, offset, whence))
                    << "step " << step << ": " << offset << " from " << whence;
            }
            ASSERT_EQ(ours->tell(), std::ftell(theirs)) << "step " << step;
        }
        std::fclose(theirs);
    }
}

TEST(ShpReadFileTest, AMissingFileOrAModeOtherThanReadingDoesNotOpen) {
    TempFolder folder;
    EXPECT_EQ(ShpReadFile::open(folder.pathOf("missing.shp").c_str()), nullptr);
    SAHooks hooks;
    setUpReadHooks(hooks);
    const std::string path = folder.write("there.dbf", "x");
    EXPECT_EQ(hooks.FOpen(path.c_str(), "rb+"), nullptr);
    EXPECT_EQ(hooks.FOpen(path.c_str(), "wb"), nullptr);
    SAFile file = hooks.FOpen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char byte = 0;
    EXPECT_EQ(hooks.FWrite(&byte, 1, 1, file), 0u);
    EXPECT_EQ(hooks.FRead(&byte, 1, 1, file), 1u);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(hooks.FClose(file), 0);
}

// A set of shapes and records far larger than the buffer, so that records
// straddle its ends.
void writeLargeSet(const std::string& base) {
    SHPHandle shapes = SHPCreate(base.c_str(), SHPT_ARC);
    DBFHandle table = DBFCreate(base.c_str());
    ASSERT_NE(shapes, nullptr);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(DBFAddField(table, "NAME", FTString, 50, 0), 0);
    ASSERT_EQ(DBFAddField(table, "VALUE", FTDouble, 12, 3), 1);
    std::mt19937 random(7);
    for (int record = 0; record < 1500; ++record) {
        const int vertices = 2 + int(random() % 150);
        std::vector<double> x(size_t(vertices), 0.0);
        std::vector<double> y(size_t(vertices), 0.0);
        for (int vertex = 0; vertex < vertices; ++vertex) {
            x[size_t(vertex)] = record + vertex * 0.001;
            y[size_t(vertex)] = -record - vertex * 0.002;
        }
        SHPObject* object = SHPCreateSimpleObject(SHPT_ARC, vertices, x.data(), y.data(), nullptr);
        ASSERT_EQ(SHPWriteObject(shapes, -1, object), record);
        SHPDestroyObject(object);
        const std::string name = std::string(kTableTexts[record % std::size(kTableTexts)]).substr(0, 30) + " " +
                                 std::to_string(record);
        ASSERT_TRUE(DBFWriteStringAttribute(table, record, 0, name.c_str()));
        ASSERT_TRUE(DBFWriteDoubleAttribute(table, record, 1, record / 7.0));
    }
    SHPClose(shapes);
    DBFClose(table);
}

// Every bit of the number.
std::string exactText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// The values of each record of a set's table.
std::string readSetTable(const std::string& base, SAHooks& hooks) {
    DBFHandle table = DBFOpenLL((base + ".dbf").c_str(), "rb", &hooks);
    if (!table)
        return "no table\n";
    std::string out;
    const int records = DBFGetRecordCount(table);
    const int fields = DBFGetFieldCount(table);
    out += "records " + std::to_string(records) + "\n";
    for (int record = 0; record < records; ++record) {
        for (int field = 0; field < fields; ++field) {
            const char* value = DBFReadStringAttribute(table, record, field);
            out += value ? std::string(value) + "|" : std::string("null|");
        }
        out += "\n";
    }
    DBFClose(table);
    return out;
}

// The messages shapelib reports while a set is read.
std::string libraryMessages;

void keepLibraryMessage(const char* message) {
    libraryMessages += std::string(message) + "\n";
}

// What shapelib reads of a set through the file functions of hooks: each
// shape's type, parts and vertices, each record's values, and the messages
// it reported; "no shapes" or "no table" where they do not open.
std::string readSetThrough(const std::string& base, SAHooks hooks) {
    hooks.Error = keepLibraryMessage;
    libraryMessages.clear();
    // Shapelib's messages name the last error of the system.
    errno = 0;
    std::string out;
    SHPHandle shapes = SHPOpenLL(base.c_str(), "rb", &hooks);
    if (!shapes) {
        out += "no shapes\n";
    } else {
        int count = 0;
        SHPGetInfo(shapes, &count, nullptr, nullptr, nullptr);
        out += "shapes " + std::to_string(count) + "\n";
        for (int index = 0; index < count; ++index) {
            SHPObject* object = SHPReadObject(shapes, index);
            if (!object) {
                out += "null\n";
                continue;
            }
            out += std::to_string(object->nSHPType) + " " + std::to_string(object->nParts) + " " +
                   std::to_string(object->nVertices) + ":";
            for (int vertex = 0; vertex < object->nVertices; ++vertex)
                out += " " + exactText(object->padfX[vertex]) + "," + exactText(object->padfY[vertex]);
            out += "\n";
            SHPDestroyObject(object);
        }
        SHPClose(shapes);
    }
    out += readSetTable(base, hooks);
    return out + "messages:\n" + libraryMessages;
}

std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Whole and cut at many places (inside the header, inside a record, at the
// end of a buffer, a byte short of the end), shapelib reads the same
// through the buffered hooks as through its stdio hooks.
TEST(ShpReadFileTest, ShapelibReadsWholeAndTruncatedSetsAsThroughStdio) {
    TempFolder folder;
    const std::string base = folder.pathOf("large");
    writeLargeSet(base);
    SAHooks stdioHooks;
    SASetupDefaultHooks(&stdioHooks);
    SAHooks bufferedHooks;
    setUpReadHooks(bufferedHooks);
    const std::string whole = readSetThrough(base, stdioHooks);
    ASSERT_NE(whole.find("shapes 1500\n"), std::string::npos);
    ASSERT_NE(whole.find("records 1500\n"), std::string::npos);
    EXPECT_EQ(readSetThrough(base, bufferedHooks), whole);

    for (const char* extension : {".shp", ".shx", ".dbf"}) {
        const std::string original = readFileBytes(base + extension);
        const size_t size = original.size();
        for (const size_t cut : {size_t(0), size_t(50), size_t(101), ShpReadFile::kBufferBytes - 3,
                                 ShpReadFile::kBufferBytes + 5, size / 2 + 3, size - 1}) {
            if (cut >= size)
                continue;
            SCOPED_TRACE(std::string(extension) + " cut at " + std::to_string(cut));
            writeFileBytes(base + extension, original.substr(0, cut));
            EXPECT_EQ(readSetThrough(base, bufferedHooks), readSetThrough(base, stdioHooks));
        }
        writeFileBytes(base + extension, original);
    }
}

// ---- Shapes read into one reused object ----------------------------------------

const int kAllShapeTypes[] = {SHPT_POINT, SHPT_POINTZ, SHPT_POINTM, SHPT_MULTIPOINT, SHPT_MULTIPOINTZ,
                              SHPT_MULTIPOINTM, SHPT_ARC, SHPT_ARCZ, SHPT_ARCM, SHPT_POLYGON, SHPT_POLYGONZ};

bool isPointType(int type) {
    return type == SHPT_POINT || type == SHPT_POINTZ || type == SHPT_POINTM;
}

// A set of type whose third record is a null shape and whose fifth, for
// types with parts, has two; every coordinate and measure differs.
void writeSetOfType(const std::string& base, int type) {
    SHPHandle shapes = SHPCreate(base.c_str(), type);
    ASSERT_NE(shapes, nullptr);
    for (int record = 0; record < 6; ++record) {
        SHPObject* object = nullptr;
        if (record == 2) {
            object = SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
        } else {
            const int vertices = isPointType(type) ? 1 : 3 + record;
            std::vector<double> x, y, z, m;
            for (int vertex = 0; vertex < vertices; ++vertex) {
                x.push_back(record * 10.25 + vertex);
                y.push_back(-record * 3.5 - vertex * 0.125);
                z.push_back(100.0 + record + vertex * 0.5);
                m.push_back(-7.0 - record - vertex);
            }
            const int partStarts[] = {0, 2};
            const bool twoParts = record == 4 && (type == SHPT_ARC || type == SHPT_ARCZ || type == SHPT_ARCM ||
                                                  type == SHPT_POLYGON || type == SHPT_POLYGONZ);
            object = SHPCreateObject(type, -1, twoParts ? 2 : 1, partStarts, nullptr, vertices, x.data(), y.data(),
                                     z.data(), m.data());
        }
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(SHPWriteObject(shapes, -1, object), record);
        SHPDestroyObject(object);
    }
    SHPClose(shapes);
}

// What a handle reads of each shape (and one past the last), a vertex's Z
// through vertexZ; the handle is closed.
std::string readShapesOf(SHPHandle shapes) {
    std::string out;
    int count = 0;
    SHPGetInfo(shapes, &count, nullptr, nullptr, nullptr);
    for (int index = 0; index < count + 1; ++index) {
        SHPObject* object = SHPReadObject(shapes, index);
        if (!object) {
            out += "refused\n";
            continue;
        }
        out += std::to_string(object->nSHPType) + " parts";
        for (int part = 0; part < object->nParts; ++part)
            out += " " + std::to_string(object->panPartStart[part]);
        out += ", vertices:";
        for (int vertex = 0; vertex < object->nVertices; ++vertex)
            out += " " + exactText(object->padfX[vertex]) + "," + exactText(object->padfY[vertex]) + "," +
                   exactText(vertexZ(*object, vertex));
        out += "\n";
        SHPDestroyObject(object);
    }
    SHPClose(shapes);
    return out;
}

// The set read as the import reads it, and as shapelib reads it into a new
// object for every shape through its stdio hooks.
void expectReadAlike(const std::string& base) {
    SHPHandle fast = openShapesForReading(base.c_str());
    const std::string ours = fast ? readShapesOf(fast) : std::string("no shapes\n");
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.Error = keepLibraryMessage;
    SHPHandle plain = SHPOpenLL(base.c_str(), "rb", &hooks);
    const std::string theirs = plain ? readShapesOf(plain) : std::string("no shapes\n");
    EXPECT_EQ(ours, theirs);
}

void putBigEndian(std::string& bytes, size_t at, uint32_t value) {
    for (int byte = 0; byte < 4; ++byte)
        bytes[at + size_t(byte)] = char((value >> (24 - 8 * byte)) & 0xFF);
}

void putLittleEndian(std::string& bytes, size_t at, uint32_t value) {
    for (int byte = 0; byte < 4; ++byte)
        bytes[at + size_t(byte)] = char((value >> (8 * byte)) & 0xFF);
}

// Shapes of every type, a null shape among them, read into the handle's one
// object give the types, parts and coordinates (a Z of 0 without one) that
// shapelib gives in a new object.
TEST(ShpShapeReading, EveryShapeTypeReadsAsIntoANewObject) {
    TempFolder folder;
    for (const int type : kAllShapeTypes) {
        SCOPED_TRACE("type " + std::to_string(type));
        const std::string base = folder.pathOf("type" + std::to_string(type));
        writeSetOfType(base, type);
        expectReadAlike(base);
    }
}

// Damaged records are refused alike, never read past their end: files cut
// inside a record or its header, an index giving a record fewer bytes than
// its shape needs, and a record of an unknown type or of a type longer than
// its bytes.
TEST(ShpShapeReading, DamagedRecordsAreRefusedAsIntoANewObject) {
    TempFolder folder;
    for (const int type : {SHPT_POINT, SHPT_POINTZ, SHPT_MULTIPOINTZ, SHPT_ARC, SHPT_POLYGONZ}) {
        const std::string base = folder.pathOf("damaged" + std::to_string(type));
        writeSetOfType(base, type);
        const std::string shp = readFileBytes(base + ".shp");
        const std::string shx = readFileBytes(base + ".shx");
        // The second record's offset and length, in bytes, from the index.
        const auto wordAt = [&](size_t at) {
            return (uint32_t(uint8_t(shx[at])) << 24) | (uint32_t(uint8_t(shx[at + 1])) << 16) |
                   (uint32_t(uint8_t(shx[at + 2])) << 8) | uint32_t(uint8_t(shx[at + 3]));
        };
        const size_t second = size_t(wordAt(108)) * 2;
        const uint32_t secondWords = wordAt(112);
        for (const size_t cut : {shp.size() - 1, shp.size() - 9, second + 4, second + 13, second + 20}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", .shp cut at " + std::to_string(cut));
            writeFileBytes(base + ".shp", shp.substr(0, cut));
            expectReadAlike(base);
        }
        writeFileBytes(base + ".shp", shp);
        for (const uint32_t words : {uint32_t(0), uint32_t(2), uint32_t(6), secondWords - 2}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", second record of " + std::to_string(words) + " words");
            std::string index = shx;
            putBigEndian(index, 112, words);
            writeFileBytes(base + ".shx", index);
            expectReadAlike(base);
        }
        writeFileBytes(base + ".shx", shx);
        for (const uint32_t recordType : {uint32_t(99), uint32_t(SHPT_POINTZ), uint32_t(SHPT_MULTIPATCH)}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", second record of type " + std::to_string(recordType));
            std::string shapes = shp;
            putLittleEndian(shapes, second + 8, recordType);
            writeFileBytes(base + ".shp", shapes);
            expectReadAlike(base);
        }
        writeFileBytes(base + ".shp", shp);
    }
}

} // namespace shpreadingtest
} // namespace vantorel::shpkit
