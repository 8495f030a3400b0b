/*
 * Checks the registry kept in hive files: round trips, damaged files, name lookup, deletion,
 * refused arguments and the choice of file. Tests on the fixture point VANTOREL_REGISTRY_DIR at a
 * temporary folder, so they work on hives of their own. Where a second process is needed,
 * spawnChild starts this same binary again with a command in PLATFORM_TEST_CHILD. The child runs
 * that command while its globals are being initialized and exits before main, and waitChild turns
 * its exit code into the test's result. Parent and child share nothing but the environment and the
 * hive files.
 */
#include "platform/Registry.h"

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

// POSIX leaves it to the program to declare this; spawnChild copies the current environment from
// it.
extern char** environ;

using namespace platform;
using vantorel::testing::readFile;
using vantorel::testing::ScopedEnv;
using vantorel::testing::TempFolder;
using vantorel::testing::writeFile;
using namespace std::string_literals;

namespace {

// Lays out each code unit low byte first, so U+00E9 becomes the bytes E9 00. No terminator is
// added: callers that want one stored append u'\0' themselves, and the text with it is a different
// value from the text without.
std::string utf16(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Parent and child each build the list from samples(), so the expected values need not be passed
// between them.
struct Sample {
    std::string name;
    RegistryValue value;
};

// Values whose payloads stress the file format: each must come back byte for byte.
std::vector<Sample> samples() {
    // All 256 byte values in ascending order, zero included; used below both as text and as raw
    // bytes.
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    // The s suffix keeps embedded zeros that a plain literal would be cut at: "a\0b"s is three
    // bytes, an odd length that cannot be whole UTF-16 units. "\x00\xd8"s is the unit D800, half
    // of a surrogate pair, and "abcd" could be misread as two UTF-16 units. The names are under
    // test as well: the empty name is the default value, which the file writes as @, and it must
    // stay apart from a value really named "@".
    return {
        {"Units", RegistryValue::text(utf16(u"h\u00e9llo"s + u'\0'))},
        {"Legacy", RegistryValue::text("h\xc3\xa9llo")},
        {"Globe", RegistryValue::text(utf16(u"\U0001F30D map"s + u'\0'))},
        {"LoneSurrogate", RegistryValue::text("\x00\xd8"s)},
        {"OddLength", RegistryValue::text("a\0b"s)},
        {"EvenAscii", RegistryValue::text("abcd")},
        {"Empty", RegistryValue::text("")},
        {"Escapes", RegistryValue::text("q\" b\\ t\t n\n r\r z\0 d\x7f [x] = @;"s)},
        {"AllBytesText", RegistryValue::text(allBytes)},
        {"AllBytes", RegistryValue::bytes(allBytes)},
        {"NoBytes", RegistryValue::bytes("")},
        {"Zero", RegistryValue::int32(0)},
        {"Largest", RegistryValue::int32(0xFFFFFFFFu)},
        {"", RegistryValue::text(utf16(u"default"))},
        {"@", RegistryValue::int32(1)},
        {"odd \"name\" = \\ [x]\n\t\0"s, RegistryValue::int32(7)},
    };
}

const char kSamplesKey[] = "Software\\PLOTWISE\\6.0\\Preferences";
const char kSharedKey[] = "Software\\Shared";

// ---- Child processes: the test binary started again with PLATFORM_TEST_CHILD set.

std::vector<std::string> split(const std::string& text, char separator) {
    // Empty parts are kept and the tail is always added, so the result has at least one element,
    // which runChild relies on when it reads args[0]. "write|a|200" gives three parts,
    // "check-samples" one.
    std::vector<std::string> parts;
    size_t start = 0, end;
    while ((end = text.find(separator, start)) != std::string::npos) {
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Child side of the restart test. It stops at the first value that differs and reports on stderr,
// since it runs before main and no test is active to hold a failure.
int checkSamples() {
    RegistryKey key;
    if (key.open(Hive::CurrentUser, kSamplesKey) != RegistryStatus::Ok) {
        std::fprintf(stderr, "open: %s\n", key.lastError().c_str());
        return 1;
    }
    for (const Sample& sample : samples()) {
        RegistryValue value;
        if (key.readValue(sample.name, value) != RegistryStatus::Ok || value != sample.value) {
            std::fprintf(stderr, "value \"%s\" differs: %s\n", sample.name.c_str(), key.lastError().c_str());
            return 1;
        }
    }
    return 0;
}

// "write|<prefix>|<count>": writes <prefix><i> = text "<prefix><i>" into the shared key.
int writeMany(const std::string& prefix, int count) {
    RegistryKey key;
    // Uses create, not open, because the key may not exist yet and two writers may both be the
    // first to need it.
    if (key.create(Hive::CurrentUser, kSharedKey) != RegistryStatus::Ok)
        return 2;
    for (int i = 0; i < count; ++i) {
        std::string name = prefix + std::to_string(i);
        if (key.writeValue(name, RegistryValue::text(name)) != RegistryStatus::Ok) {
            std::fprintf(stderr, "write %s: %s\n", name.c_str(), key.lastError().c_str());
            return 2;
        }
    }
    return 0;
}

// The result becomes the exit code of the child: 0 for success, 1 for a sample that differs, 2 for
// a failed write, 3 for a command that is not known.
int runChild(const std::string& command) {
    std::vector<std::string> args = split(command, '|');
    if (args[0] == "check-samples")
        return checkSamples();
    if (args[0] == "write" && args.size() == 3)
        return writeMany(args[1], std::stoi(args[2]));
    return 3;
}

// In a child this initializer does not return: _exit ends the process before main, so no test runs
// there and no child starts children of its own. In a normal run the variable is unset and the
// constant is just 0. Code reached from runChild must not depend on globals of this file that are
// defined further down and need run-time initialization, as they are not ready yet; the key names
// above are constant arrays and are.
[[maybe_unused]] const int childDispatch = [] {
    if (const char* command = std::getenv("PLATFORM_TEST_CHILD"))
        _exit(runChild(command));
    return 0;
}();

// Returns the child's process id, or -1 when it could not be started. The current environment is
// copied behind the command, so the child finds the same hive folder as the test that started it.
pid_t spawnChild(const std::string& command) {
    std::vector<std::string> variables = {"PLATFORM_TEST_CHILD=" + command};
    for (char** entry = environ; *entry; ++entry)
        variables.push_back(*entry);
    std::vector<char*> envp;
    // The pointers lead into the strings, so they are taken only once the vector has its final
    // size. Another push_back on variables could move the strings and leave envp dangling.
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    // On Linux this link leads to the running binary, whatever its location or working directory.
    // It is a char array because argv takes pointers to non-const characters.
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    return posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

// Gives the exit code, or -1 when waiting fails or a signal ended the child, so a crash cannot
// pass for the expected 0. A wait interrupted by a signal is repeated, as the child would
// otherwise stay unreaped.
int waitChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- Fixture: both hives in a fresh folder.

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty folder path must stop the test here: an empty VANTOREL_REGISTRY_DIR counts as
        // unset (see EnvironmentChoosesTheHiveFiles), and the tests would then write to the hives
        // of the user running them.
        ASSERT_FALSE(folder_.path().empty());
        env_.set("VANTOREL_REGISTRY_DIR", folder_.path());
    }

    std::string hkcuFile() const { return folder_.path() + "/hkcu.reg"; }

    // Members are destroyed in reverse order, so env_ goes before the folder that its variable
    // names.
    TempFolder folder_;
    ScopedEnv env_;
};

} // namespace

// Goes both ways: first a child reads what this process wrote, then this process reads what a
// child wrote.
TEST_F(RegistryTest, ValuesSurviveAProcessRestart) {
    RegistryKey key;
    ASSERT_EQ(key.create(Hive::CurrentUser, kSamplesKey), RegistryStatus::Ok) << key.lastError();
    for (const Sample& sample : samples())
        ASSERT_EQ(key.writeValue(sample.name, sample.value), RegistryStatus::Ok) << key.lastError();

    pid_t reader = spawnChild("check-samples");
    ASSERT_GT(reader, 0);
    EXPECT_EQ(waitChild(reader), 0);

    pid_t writer = spawnChild("write|child|3");
    ASSERT_GT(writer, 0);
    ASSERT_EQ(waitChild(writer), 0);
    RegistryKey shared;
    ASSERT_EQ(shared.open(Hive::CurrentUser, kSharedKey), RegistryStatus::Ok) << shared.lastError();
    RegistryValue value;
    ASSERT_EQ(shared.readValue("child2", value), RegistryStatus::Ok);
    EXPECT_EQ(value, RegistryValue::text("child2"));

    // The file stays readable by a person.
    std::string file = readFile(hkcuFile());
    // The line feeds at both ends make each pattern match a whole line. UTF-16 text appears as
    // u"..." with its terminator written out as \0, other text without the u, 0xFFFFFFFF as an
    // unsigned decimal, and the empty name as @ without quotes.
    EXPECT_NE(file.find("\n[Software\\PLOTWISE\\6.0\\Preferences]\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\n\"Units\" = text:u\"h\u00e9llo\\0\"\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\n\"Legacy\" = text:\"h\u00e9llo\"\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\n\"Largest\" = int32:4294967295\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\n@ = text:u\"default\"\n"), std::string::npos) << file;
}

// Both children are started before either is waited for, so their writes can overlap. The names do
// not collide (a0 to a199, b0 to b199), so exactly 400 must remain; a writer that saved a stale
// copy of the file would wipe out some of the other's values.
TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing) {
    pid_t first = spawnChild("write|a|200");
    pid_t second = spawnChild("write|b|200");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(waitChild(first), 0);
    EXPECT_EQ(waitChild(second), 0);

    RegistryKey key;
    ASSERT_EQ(key.open(Hive::CurrentUser, kSharedKey), RegistryStatus::Ok) << key.lastError();
    std::vector<std::string> names;
    ASSERT_EQ(key.valueNames(names), RegistryStatus::Ok);
    EXPECT_EQ(names.size(), 400u);
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < 200; ++i) {
            std::string name = prefix + std::to_string(i);
            RegistryValue value;
            ASSERT_EQ(key.readValue(name, value), RegistryStatus::Ok) << key.lastError();
            EXPECT_EQ(value, RegistryValue::text(name));
        }
    }
}

TEST_F(RegistryTest, DamagedFileIsReportedAndNeverOverwritten) {
    RegistryKey key;
    ASSERT_EQ(key.create(Hive::CurrentUser, "Software\\Kept"), RegistryStatus::Ok);
    ASSERT_EQ(key.writeValue("Name", RegistryValue::text("value")), RegistryStatus::Ok);
    // One line with an unclosed quote is added behind good content. The key was opened while the
    // file was still sound, so the Corrupt results below also show that an open handle does not go
    // on serving what it saw earlier.
    std::string damaged = readFile(hkcuFile()) + "\"Broken\" = text:\"no end\n";
    writeFile(hkcuFile(), damaged);

    RegistryValue value;
    EXPECT_EQ(key.readValue("Name", value), RegistryStatus::Corrupt);
    EXPECT_NE(key.lastError().find(hkcuFile()), std::string::npos) << key.lastError();
    EXPECT_NE(key.lastError().find("closing quote"), std::string::npos) << key.lastError();
    EXPECT_EQ(key.writeValue("Name", RegistryValue::text("new")), RegistryStatus::Corrupt);
    EXPECT_EQ(key.deleteValue("Name"), RegistryStatus::Corrupt);
    EXPECT_EQ(key.deleteTree(""), RegistryStatus::Corrupt);
    RegistryKey other;
    EXPECT_EQ(other.create(Hive::CurrentUser, "Software\\New"), RegistryStatus::Corrupt);
    // The empty path stands for the root of the hive, so a missing key cannot be the reason for
    // the failure.
    EXPECT_EQ(other.open(Hive::CurrentUser, ""), RegistryStatus::Corrupt);
    // Comparing the whole text shows that the refused write, deletions and create left the file as
    // it was, its readable values included.
    EXPECT_EQ(readFile(hkcuFile()), damaged);

    // The other hive is a file of its own and still works.
    EXPECT_EQ(other.create(Hive::LocalMachine, "SOFTWARE\\Fine"), RegistryStatus::Ok) << other.lastError();
}

TEST_F(RegistryTest, EachKindOfDamageIsNamedWithItsLine) {
    struct Case {
        const char* text;
        int line;
        const char* reason;
    } cases[] = {
        {"[a]\n\"x\" = text:\"open\n", 2, "closing quote"},
        {"[a]\n\"x\" = float:1\n", 2, "unknown value type"},
        {"[a]\n\"x\" = bytes:0g\n", 2, "hex"},
        {"[a]\n\"x\" = bytes:012\n", 2, "hex"},
        {"[a]\n\"x\" = int32:4294967296\n", 2, "int32"},
        {"[a]\n\"x\" = int32:-1\n", 2, "int32"},
        {"[a]\n\"x\" = int32:\n", 2, "int32"},
        {"[a]\n\"x\" = text:\"\\q\"\n", 2, "unknown escape"},
        {"[a]\n\"x\" = text:\"\\x4\"\n", 2, "two hex digits"},
        {"[a]\n\"x\" = text:u\"\\xff\"\n", 2, "UTF-8"},
        {"[a]\n\"x\" = text:\"a\" b\n", 2, "after the closing quote"},
        {"[a]\n\"x\" = text:abc\n", 2, "quoted"},
        {"; comment\n\n\"x\" = int32:1\n", 3, "before the first key"},
        {"[a]\n\"x\" = int32:1\n\"X\" = int32:2\n", 3, "appears twice"},
        {"[a]\n@ = int32:1\n\"\" = int32:2\n", 3, "appears twice"},
        {"[a]\n[b]\n[A]\n", 3, "appears twice"},
        {"[a\\\\b]\n", 1, "empty key name"},
        {"[\\a]\n", 1, "empty key name"},
        {"[a\n", 1, "must end with ']'"},
        {"[a]\nx = int32:1\n", 2, "in quotes"},
        {"[a]\n\"x\" int32:1\n", 2, "'='"},
        {"[a]\n\"x\" = 1\n", 2, "type:value"},
    };
    for (const Case& c : cases) {
        writeFile(hkcuFile(), c.text);
        RegistryKey key;
        EXPECT_EQ(key.open(Hive::CurrentUser, ""), RegistryStatus::Corrupt) << c.text;
        std::string expected = "line " + std::to_string(c.line) + ": ";
        EXPECT_NE(key.lastError().find(expected), std::string::npos) << c.text << " -> " << key.lastError();
        EXPECT_NE(key.lastError().find(c.reason), std::string::npos) << c.text << " -> " << key.lastError();
        // Creating a key would have to save the file, so this is the call that could replace the
        // damaged text; the comparison after it shows that it does not.
        EXPECT_EQ(key.create(Hive::CurrentUser, "b"), RegistryStatus::Corrupt) << c.text;
        EXPECT_EQ(readFile(hkcuFile()), c.text);
    }
}

// Blanks around the key line and around '=' are optional, and the carriage return must not end up
// in a value: the last line has to read as 12.
TEST_F(RegistryTest, HandWrittenHiveIsRead) {
    // As an installation step may write it: comments, blanks, CRLF line ends.
    writeFile(folder_.path() + "/hklm.reg",
              "; written at installation\r\n"
              "\r\n"
              "  [SOFTWARE\\Vantorel Technologies\\InstalledProducts\\Geo]  \r\n"
              "\t\"InstallPath\"=text:u\"/opt/vantorel/geo\\0\"\r\n"
              "@ =  int32:12\r\n");
    RegistryKey key;
    ASSERT_EQ(key.open(Hive::LocalMachine, "software\\vantorel technologies\\installedproducts\\GEO"),
              RegistryStatus::Ok)
        << key.lastError();
    RegistryValue value;
    ASSERT_EQ(key.readValue("installpath", value), RegistryStatus::Ok);
    EXPECT_EQ(value, RegistryValue::text(utf16(u"/opt/vantorel/geo"s + u'\0')));
    uint32_t number = 0;
    ASSERT_EQ(key.readValue("", value), RegistryStatus::Ok);
    EXPECT_TRUE(value.toInt32(number));
    EXPECT_EQ(number, 12u);

    // Parents of a key line exist too.
    RegistryKey parent;
    ASSERT_EQ(parent.open(Hive::LocalMachine, "SOFTWARE\\Vantorel Technologies"), RegistryStatus::Ok);
    std::vector<std::string> names;
    // The file names just the deepest key. The list holds direct children, so InstalledProducts
    // appears and Geo, one level further down, does not.
    ASSERT_EQ(parent.subKeyNames(names), RegistryStatus::Ok);
    EXPECT_EQ(names, std::vector<std::string>{"InstalledProducts"});
}

TEST_F(RegistryTest, KeysAndNamesIgnoreCaseAndKeepTheirSpelling) {
    RegistryKey key;
    ASSERT_EQ(key.create(Hive::CurrentUser, "Software\\PLOTWISE\\6.0"), RegistryStatus::Ok);
    ASSERT_EQ(key.writeValue("Units", RegistryValue::int32(1)), RegistryStatus::Ok);

    RegistryKey same;
    ASSERT_EQ(same.open(Hive::CurrentUser, "SOFTWARE\\plotwise\\6.0"), RegistryStatus::Ok);
    // The path is given as it was spelt at creation, not as it was passed to open.
    EXPECT_EQ(same.path(), "Software\\PLOTWISE\\6.0");
    // Replaces the value stored as "Units" instead of adding a second one, so the other handle
    // reads 2 and the list still holds one name in its first spelling.
    ASSERT_EQ(same.writeValue("UNITS", RegistryValue::int32(2)), RegistryStatus::Ok);
    RegistryValue value;
    ASSERT_EQ(key.readValue("units", value), RegistryStatus::Ok);
    EXPECT_EQ(value, RegistryValue::int32(2));
    std::vector<std::string> names;
    ASSERT_EQ(key.valueNames(names), RegistryStatus::Ok);
    EXPECT_EQ(names, std::vector<std::string>{"Units"});

    // A new key below differently spelt parents takes the parents' stored spelling.
    RegistryKey sibling;
    ASSERT_EQ(sibling.create(Hive::CurrentUser, "software\\plotwise\\Recent"), RegistryStatus::Ok);
    EXPECT_EQ(sibling.path(), "Software\\PLOTWISE\\Recent");
    RegistryKey parent;
    ASSERT_EQ(parent.open(Hive::CurrentUser, "software\\Plotwise"), RegistryStatus::Ok);
    ASSERT_EQ(parent.subKeyNames(names), RegistryStatus::Ok);
    EXPECT_EQ(names, (std::vector<std::string>{"6.0", "Recent"}));

    // Case folding is ASCII only: other letters stay distinct.
    ASSERT_EQ(key.writeValue("\u00c9t\u00e9", RegistryValue::int32(3)), RegistryStatus::Ok);
    // The first letters differ in case but lie outside ASCII, so this is another name. In the next
    // lookup just the t differs, and that one is folded.
    EXPECT_EQ(key.readValue("\u00e9t\u00e9", value), RegistryStatus::NotFound);
    EXPECT_EQ(key.readValue("\u00c9T\u00e9", value), RegistryStatus::Ok);

    EXPECT_EQ(key.deleteValue("uNiTs"), RegistryStatus::Ok);
    EXPECT_EQ(key.readValue("Units", value), RegistryStatus::NotFound);
    EXPECT_EQ(key.deleteValue("Units"), RegistryStatus::NotFound);
    EXPECT_NE(key.lastError().find("Units"), std::string::npos);
}

TEST_F(RegistryTest, DeleteTreeRemovesTheKeyAndEverythingBelow) {
    // The siblings of Tree begin with the same letters and must survive, so a plain prefix match
    // would delete too much. In byte order they even sort between App\Tree and App\Tree\Leaf,
    // because the space, 2 and X come before the backslash; the keys to delete are then not
    // neighbours.
    for (const char* path : {"App\\Tree\\Leaf", "App\\Tree2", "App\\Tree b", "App\\TreeX\\Deep"}) {
        RegistryKey key;
        ASSERT_EQ(key.create(Hive::CurrentUser, path), RegistryStatus::Ok);
        ASSERT_EQ(key.writeValue("v", RegistryValue::int32(1)), RegistryStatus::Ok);
    }
    RegistryKey leaf;
    ASSERT_EQ(leaf.open(Hive::CurrentUser, "App\\Tree\\Leaf"), RegistryStatus::Ok);

    RegistryKey app;
    ASSERT_EQ(app.open(Hive::CurrentUser, "App"), RegistryStatus::Ok);
    // App has existed so far just as a parent of the keys above. Its own value gives the deletion
    // with an empty sub-path something to remove besides sub-keys.
    ASSERT_EQ(app.writeValue("own", RegistryValue::int32(1)), RegistryStatus::Ok);
    ASSERT_EQ(app.deleteTree("TREE"), RegistryStatus::Ok) << app.lastError();
    std::vector<std::string> names;
    ASSERT_EQ(app.subKeyNames(names), RegistryStatus::Ok);
    EXPECT_EQ(names, (std::vector<std::string>{"Tree b", "Tree2", "TreeX"}));
    EXPECT_EQ(app.deleteTree("Tree"), RegistryStatus::NotFound);

    // A handle on a deleted key finds nothing and does not bring the key back.
    RegistryValue value;
    EXPECT_EQ(leaf.readValue("v", value), RegistryStatus::NotFound);
    EXPECT_EQ(leaf.writeValue("v", RegistryValue::int32(2)), RegistryStatus::NotFound);
    RegistryKey again;
    EXPECT_EQ(again.open(Hive::CurrentUser, "App\\Tree"), RegistryStatus::NotFound);

    // An empty sub-path empties the key but keeps it.
    ASSERT_EQ(app.deleteTree(""), RegistryStatus::Ok);
    ASSERT_EQ(again.open(Hive::CurrentUser, "App"), RegistryStatus::Ok);
    ASSERT_EQ(again.subKeyNames(names), RegistryStatus::Ok);
    EXPECT_TRUE(names.empty());
    ASSERT_EQ(again.valueNames(names), RegistryStatus::Ok);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(again.open(Hive::CurrentUser, "App\\TreeX\\Deep"), RegistryStatus::NotFound);
}

TEST_F(RegistryTest, InvalidArgumentsAreRefused) {
    RegistryKey key;
    // The first four paths contain an empty key name, from a doubled, leading or trailing
    // backslash; the last two contain control characters, a line feed and 0x7F.
    for (const char* path : {"a\\\\b", "\\a", "a\\", "\\", "a\nb", "a\x7f"}) {
        EXPECT_EQ(key.create(Hive::CurrentUser, path), RegistryStatus::InvalidArgument) << path;
        EXPECT_EQ(key.open(Hive::CurrentUser, path), RegistryStatus::InvalidArgument) << path;
        EXPECT_FALSE(key.isOpen());
    }
    RegistryValue value;
    // The refused calls above have left the handle closed, which is the state tested here.
    EXPECT_EQ(key.readValue("x", value), RegistryStatus::InvalidArgument);
    EXPECT_EQ(key.writeValue("x", value), RegistryStatus::InvalidArgument);
    EXPECT_EQ(key.lastError(), "the registry key is not open");

    ASSERT_EQ(key.create(Hive::CurrentUser, "a"), RegistryStatus::Ok);
    // Three bytes cannot make up a 32-bit number, so the payload is checked against its type
    // before it is stored.
    EXPECT_EQ(key.writeValue("x", {RegistryType::Int32, "abc"}), RegistryStatus::InvalidArgument);
    EXPECT_EQ(key.deleteTree("b\\"), RegistryStatus::InvalidArgument);
    // A failed open also lets go of the key held before: the handle stood on "a" and is closed
    // afterwards.
    EXPECT_EQ(key.open(Hive::CurrentUser, "missing"), RegistryStatus::NotFound);
    EXPECT_NE(key.lastError().find("missing"), std::string::npos);
    EXPECT_FALSE(key.isOpen());
}

TEST(RegistryLocation, EnvironmentChoosesTheHiveFiles) {
    struct Case {
        // nullopt leaves the variable unset, while "" sets it to an empty text; the rows expect
        // both to be passed over.
        std::optional<std::string> registryDir, hklmDir, prefix, xdgConfig, home;
        std::string hkcu, hklm;
    } cases[] = {
        {"/r/", "/m", "/p", "/x", "/h", "/r/hkcu.reg", "/r/hklm.reg"},
        {std::nullopt, "/m//", "/p", "/x", "/h", "/x/vantorel/hkcu.reg", "/m/hklm.reg"},
        {"", "", "/p", "", "/h", "/h/.config/vantorel/hkcu.reg", "/p/share/vantorel/hklm.reg"},
        {std::nullopt, std::nullopt, std::nullopt, "relative", "/h/",
         "/h/.config/vantorel/hkcu.reg", "/usr/local/share/vantorel/hklm.reg"},
    };
    // In the first row VANTOREL_REGISTRY_DIR decides for both hives, and its trailing slash is not
    // doubled. In the second VANTOREL_HKLM_DIR moves the machine hive alone, and the user's goes
    // below XDG_CONFIG_HOME. The third falls back to HOME and VANTOREL_PREFIX, past the empty
    // texts. In the last a relative XDG_CONFIG_HOME is ignored and, without a prefix, /usr/local
    // is used.
    for (const Case& c : cases) {
        // A new guard for each row, with all five variables given, so neither the row before nor
        // the tester's own settings can affect the result.
        ScopedEnv env;
        env.set("VANTOREL_REGISTRY_DIR", c.registryDir);
        env.set("VANTOREL_HKLM_DIR", c.hklmDir);
        env.set("VANTOREL_PREFIX", c.prefix);
        env.set("XDG_CONFIG_HOME", c.xdgConfig);
        env.set("HOME", c.home);
        EXPECT_EQ(registryHiveFile(Hive::CurrentUser), c.hkcu);
        EXPECT_EQ(registryHiveFile(Hive::LocalMachine), c.hklm);
    }
}

TEST(RegistryLocation, HivesAreWrittenWhereTheEnvironmentSays) {
    TempFolder folder;
    ScopedEnv env;
    // Has to be unset, as it would take precedence over the two variables set next.
    env.set("VANTOREL_REGISTRY_DIR", std::nullopt);
    env.set("XDG_CONFIG_HOME", folder.path() + "/config");
    // Neither this folder nor the one for the user's hive exists yet, so create has to make all
    // the missing levels.
    env.set("VANTOREL_HKLM_DIR", folder.path() + "/machine/deep");

    RegistryKey user, machine;
    ASSERT_EQ(user.create(Hive::CurrentUser, "Software\\X"), RegistryStatus::Ok) << user.lastError();
    ASSERT_EQ(user.writeValue("who", RegistryValue::text("user")), RegistryStatus::Ok);
    ASSERT_EQ(machine.create(Hive::LocalMachine, "Software\\X"), RegistryStatus::Ok) << machine.lastError();
    EXPECT_NE(readFile(folder.path() + "/config/vantorel/hkcu.reg").find("\"who\""), std::string::npos);
    // No value was written to this hive, so its key line shows that create alone already saves the
    // file.
    EXPECT_NE(readFile(folder.path() + "/machine/deep/hklm.reg").find("[Software\\X]"), std::string::npos);
    RegistryValue value;
    EXPECT_EQ(machine.readValue("who", value), RegistryStatus::NotFound);

    // The handle stays on the file it was opened on when the environment changes.
    env.set("VANTOREL_REGISTRY_DIR", folder.path() + "/elsewhere");
    EXPECT_EQ(user.readValue("who", value), RegistryStatus::Ok);
    RegistryKey moved;
    // This handle is opened after the change and looks in the new folder, where there is no hive
    // file; that counts as an empty hive, not as an error.
    EXPECT_EQ(moved.open(Hive::CurrentUser, "Software\\X"), RegistryStatus::NotFound);

    // A folder that cannot be made is an I/O error, whoever runs the test.
    writeFile(folder.path() + "/plain", "a file");
    // A regular file stands where a parent folder is needed, which stops even root; a folder
    // without write permission would not.
    env.set("VANTOREL_REGISTRY_DIR", folder.path() + "/plain/sub");
    EXPECT_EQ(moved.create(Hive::CurrentUser, "Software\\X"), RegistryStatus::IoError);
    EXPECT_NE(moved.lastError().find(folder.path() + "/plain/sub"), std::string::npos) << moved.lastError();
}
