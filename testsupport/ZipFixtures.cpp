/*
 * Builds zip archives for tests by running short Python scripts. Some functions only return lines
 * of Python that add entries; their results can be joined and handed to writeZipWithPython, which
 * runs them with the open archive as z. The others take the path of a finished archive and change
 * header fields in place, so they come after the writing. Running a script gives a CommandResult,
 * with Python's error text merged into its output.
 */
#include "testsupport/ZipFixtures.h"

namespace vantorel::testing {

// The statements become the body of the with block, so each line needs at least the four spaces of
// indentation that the entry functions put in front.
CommandResult writeZipWithPython(const std::string& path, const std::string& statements) {
    const std::string script = "import stat, sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n" +
                               statements;
    return runCommand(systemPython() + " - " + shellQuoted(path) + " 2>&1", script);
}

// Written one MiB at a time, so Python never holds the whole entry; the zeros deflate to a tiny
// fraction of their size.
std::string zeroEntry(const std::string& name, unsigned megabytes) {
    return "    with z.open(" + shellQuoted(name) + ", 'w') as out:\n"
           "        for _ in range(" + std::to_string(megabytes) + "):\n"
           "            out.write(bytes(1 << 20))\n";
}

std::string largeStoreEntry(const std::string& name, unsigned megabytes, const std::string& description,
                            bool broken) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><twx version=\"1.2\"><Document>"
                             "<ExtendedData><SchemaData schemaUrl=\"#twx/store/1.2\"><SimpleData "
                             "name=\"description\">" + description + "</SimpleData></SchemaData></ExtendedData>"
                             "<Folder><name>survey</name>";
    const std::string tail = broken ? "<Placemark><name>cut" : "</Folder></Document></twx>";
    // The fixed seed gives the same bytes on each run, and the random ids keep the text from being
    // one endless repetition. A block is 64 * (48 * 37 + 34) = 115840 bytes and only whole blocks
    // are written, so the size is a lower bound: 1 megabyte takes 10 blocks, 1158400 bytes, plus
    // head and tail.
    return "    import random\n"
           "    random.seed(7)\n"
           "    unit = '<Placemark><name>p</name></Placemark>' * 48\n"
           "    with z.open(" + shellQuoted(name) + ", 'w') as out:\n"
           "        out.write(" + shellQuoted(head) + ".encode())\n"
           "        written = 0\n"
           "        while written < (" + std::to_string(megabytes) + " << 20):\n"
           "            block = ''.join(unit + '<Placemark id=\"%016x\"/>' % random.getrandbits(64) "
           "for _ in range(64)).encode()\n"
           "            out.write(block)\n"
           "            written += len(block)\n"
           "        out.write(" + shellQuoted(tail) + ".encode())\n";
}

std::string exactStoreEntry(const std::string& name, uint64_t bytes, const std::string& description) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><twx version=\"1.2\"><Document>"
                             "<ExtendedData><SchemaData schemaUrl=\"#twx/store/1.2\"><SimpleData "
                             "name=\"description\">" + description + "</SimpleData></SchemaData></ExtendedData>"
                             "<Folder><name>survey</name></Folder>";
    const std::string tail = "</Document></twx>";
    // Each comment line is exactly 64 bytes (4 + 52 + 4 + 3 and the newline), so 1024 of them fill
    // 1 << 16. A padding of 65700 takes one such block, two single lines and 36 spaces. Lengths
    // are taken after encoding, so a description outside ASCII still counts in bytes, and a size
    // too small for head and tail fails the assertion before the entry is opened.
    return "    import random\n"
           "    random.seed(11)\n"
           "    head, tail = " + shellQuoted(head) + ".encode(), " + shellQuoted(tail) + ".encode()\n"
           "    padding = " + std::to_string(bytes) + " - len(head) - len(tail)\n"
           "    assert padding >= 0\n"
           "    line = lambda: ('<!--%s%04x-->\\n' % (' ' * 52, random.getrandbits(16))).encode()\n"
           "    with z.open(" + shellQuoted(name) + ", 'w') as out:\n"
           "        out.write(head)\n"
           "        while padding >= (1 << 16):\n"
           "            out.write(b''.join(line() for _ in range(1 << 10)))\n"
           "            padding -= 1 << 16\n"
           "        while padding >= 64:\n"
           "            out.write(line())\n"
           "            padding -= 64\n"
           "        out.write(b' ' * padding + tail)\n";
}

std::string storeCandidateEntries(unsigned count, unsigned kibibytes) {
    // The bare document is 36 bytes, so 1 kibibyte adds 988 spaces. With 0 the repeat count is
    // negative, which Python treats as none, and the entry stays at 36 bytes.
    return "    store = b'<twx version=\"1.2\"><Document/></twx>'\n"
           "    store += b' ' * ((" + std::to_string(kibibytes) + " << 10) - len(store))\n"
           "    for i in range(" + std::to_string(count) + "):\n"
           "        z.writestr('c%05d.twx' % i, store)\n";
}

namespace {

// Runs a Python patch over the directory records of the entries of path
// whose names begin with prefix: patch sees data (the archive's bytes), at
// (the record's offset) and args (what follows path and prefix), and the
// archive is written back after.
CommandResult patchMatchingEntries(const std::string& path, const std::string& prefix, const std::string& patch,
                                   const std::string& args = "") {
    // The end record is searched from the back, as its signature could also turn up in entry data.
    // It gives the entry count and the directory's offset in their 16-bit and 32-bit fields, so
    // the archive must do without Zip64 values. A patch is pasted into the if body and needs eight
    // spaces of indentation; it must not change the length of data, or the offsets that follow
    // would be off.
    const std::string script = R"PY(
import struct, sys
path, prefix, args = sys.argv[1], sys.argv[2].encode(), sys.argv[3:]
data = bytearray(open(path, 'rb').read())
end = data.rfind(b'PK\x05\x06')
count, at = struct.unpack_from('<H', data, end + 10)[0], struct.unpack_from('<I', data, end + 16)[0]
for _ in range(count):
    name_length, extra_length, comment_length = struct.unpack_from('<HHH', data, at + 28)
    if data[at + 46:at + 46 + name_length].startswith(prefix):
)PY" + patch + R"PY(
    at += 46 + name_length + extra_length + comment_length
open(path, 'wb').write(data)
)PY";
    // args goes in unquoted on purpose: the shell splits it into the separate items of the
    // script's args list.
    return runCommand(systemPython() + " - " + shellQuoted(path) + " " + shellQuoted(prefix) + " " + args + " 2>&1",
                      script);
}

} // namespace

// Flipping the lowest bit makes the stored CRC differ from the right one whatever it was. The
// directory record and the local header get the same wrong value, so a reader finds it in either
// place; the entry's data stays as it was.
CommandResult breakEntryCrcs(const std::string& path, const std::string& prefix) {
    return patchMatchingEntries(path, prefix,
                                "        local = struct.unpack_from('<I', data, at + 42)[0]\n"
                                "        crc = struct.unpack_from('<I', data, at + 16)[0] ^ 1\n"
                                "        struct.pack_into('<I', data, at + 16, crc)\n"
                                "        struct.pack_into('<I', data, local + 14, crc)");
}

std::string emptyEntries(unsigned count) {
    return "    for i in range(" + std::to_string(count) + "):\n"
           "        z.writestr('e%d' % i, b'')\n";
}

// Each entry stands for a chain of nested folders, the last chain taking what is left: 5 folders
// at depth 3 with "/" give t0/d/d/x and t1/d/x. Several separators are used in turn along a name.
// depth must be at least 1, or left would never fall and the loop would not end, and separators
// must not be empty.
std::string folderForest(unsigned folders, unsigned depth, const std::string& separators) {
    std::string quoted;  // backslashes doubled for Python's quotes
    for (const char ch : separators)
        quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    return "    left, tree, seps = " + std::to_string(folders) + ", 0, '" + quoted + "'\n"
           "    while left > 0:\n"
           "        levels = min(left, " + std::to_string(depth) + ")\n"
           "        parts = ['t%d' % tree] + ['d'] * (levels - 1)\n"
           "        name = ''.join(p + seps[i % len(seps)] for i, p in enumerate(parts)) + 'x'\n"
           "        z.writestr(name, b'x')\n"
           "        left, tree = left - levels, tree + 1\n";
}

CommandResult claimEntrySizes(const std::string& path, const std::string& prefix, uint32_t uncompressed,
                              uint32_t compressed) {
    // The directory record holds the compressed size first, hence the swapped arguments. The local
    // header keeps the real sizes, so the two disagree afterwards.
    return patchMatchingEntries(path, prefix,
                                "        struct.pack_into('<II', data, at + 20, int(args[1]), int(args[0]))",
                                std::to_string(uncompressed) + " " + std::to_string(compressed));
}

// Clears the four bytes of time and date in both headers of every entry. Zero there means month 0
// and day 0, which is no calendar date.
CommandResult zeroEntryDates(const std::string& path) {
    const std::string script = R"PY(
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
end = data.rfind(b'PK\x05\x06')
count, at = struct.unpack_from('<H', data, end + 10)[0], struct.unpack_from('<I', data, end + 16)[0]
for _ in range(count):
    name_length, extra_length, comment_length = struct.unpack_from('<HHH', data, at + 28)
    local = struct.unpack_from('<I', data, at + 42)[0]
    struct.pack_into('<I', data, at + 12, 0)
    struct.pack_into('<I', data, local + 10, 0)
    at += 46 + name_length + extra_length + comment_length
open(path, 'wb').write(data)
)PY";
    return runCommand(systemPython() + " - " + shellQuoted(path) + " 2>&1", script);
}

} // namespace vantorel::testing
