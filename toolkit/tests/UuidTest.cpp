/*
 * Checks identifiers from generation to text and back: the layout of fresh ones, parsing,
 * ordering, copying, and uniqueness among threads, spawned programs and forked children. Python's
 * uuid module serves as the independent reference for text forms and sort order, while small
 * helpers reduce an identifier to bytes or to its node digits. The uniqueness tests pour results
 * into a std::set and compare its size with the number generated, so one repeat makes it too
 * small. Those that cross a process boundary send one identifier per line through pipes, and the
 * parent must drain each pipe before it waits for the child.
 */
#include "toolkit/Uuid.h"

#include "PythonOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <random>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vantorel::toolkit;
using oracle::pythonBytesList;

// POSIX leaves it to the program to declare this variable. It is passed on so that spawned
// programs get this process's environment.
extern char** environ;

namespace {

using Bytes = std::array<uint8_t, 16>;

// Lays the fields out most significant byte first, so data1 0x01234567 becomes 01 23 45 67. Arrays
// compare element by element, which lets a std::set hold the results.
Bytes bytesOf(const Uuid& id) {
    Bytes b{};
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(id.data1() >> (24 - 8 * i));
    b[4] = uint8_t(id.data2() >> 8);
    b[5] = uint8_t(id.data2());
    b[6] = uint8_t(id.data3() >> 8);
    b[7] = uint8_t(id.data3());
    std::copy(id.data4(), id.data4() + 8, b.begin() + 8);
    return b;
}

// Form 1 is 32 digits without dashes. Skipping 20 passes data1 to data3 (8 + 4 + 4 digits) and the
// first two bytes of data4 (4 digits), which leaves the 12 digits of the node.
std::string nodeOf(const Uuid& id) { return id.text(1).toStdString().substr(20); }

// Reads every line a file descriptor delivers until it closes.
std::vector<std::string> readLines(int fd) {
    std::string all;
    char buffer[65536];
    ssize_t n;
    // The end is seen only when no process holds the write end any more, so callers close their
    // own copy of it before they get here.
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, size_t(n));
    // The descriptor belongs to this function from the call on; callers must not close it again.
    close(fd);
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text that ends in a newline counts as a line: "a\nb" yields just "a", so a record cut
    // short lowers the count the tests check.
    for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(all.substr(start, end - start));
    return lines;
}

// The machine's adapter addresses that a node may come from: neither
// loopback nor all zero, as the kernel lists them, in upper-case hex.
std::set<std::string> adapterAddresses() {
    std::set<std::string> addresses;
    DIR* dir = opendir("/sys/class/net");
    if (!dir)
        return addresses;
    while (const dirent* entry = readdir(dir)) {
        const std::string base = std::string("/sys/class/net/") + entry->d_name;
        std::ifstream flagsFile(base + "/flags");
        std::ifstream addressFile(base + "/address");
        unsigned long flags = 0;
        std::string address;
        // Bit 0x8 of the flags marks a loopback interface. Six digit pairs and five colons make 17
        // characters, so links with longer or shorter addresses drop out, as do "." and "..",
        // which have no such files to read.
        if (!(flagsFile >> std::hex >> flags) || !(addressFile >> address) || (flags & 0x8) || address.size() != 17)
            continue;
        std::string digits;
        for (char c : address)
            if (c != ':')
                digits += char(std::toupper(static_cast<unsigned char>(c)));
        if (digits != "000000000000")
            addresses.insert(digits);
    }
    closedir(dir);
    return addresses;
}

} // namespace

TEST(Uuid, NullIdentifierTexts) {
    EXPECT_EQ(Uuid::null().text(0), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(Uuid::null().text(1), std::string(32, '0'));
    EXPECT_EQ(Uuid::null().toStdString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(Uuid(String(), true) == Uuid::null());
    EXPECT_TRUE(Uuid(String(), true).unparsedText().empty());
    EXPECT_FALSE(Uuid(String(), false) == Uuid::null()); // a new identifier
}

TEST(Uuid, GeneratedLayout) {
    // data1 holds the time in whole seconds, so clock readings taken just before and just after
    // must enclose it.
    const uint32_t before = uint32_t(std::time(nullptr));
    const Uuid id;
    const uint32_t after = uint32_t(std::time(nullptr));
    EXPECT_GE(id.data1(), before);
    EXPECT_LE(id.data1(), after);
    EXPECT_EQ(id.data3() & 0xF000, 0x1000);        // version 1
    EXPECT_EQ(id.data4()[0] & 0xC0, 0x80);         // variant bits 10

    // The node is either a real adapter address or made up, depending on the machine. No adapter
    // address has the multicast bit set in its first byte, data4()[2], so that bit tells the two
    // apart.
    const std::set<std::string> adapters = adapterAddresses();
    if (adapters.empty())
        EXPECT_EQ(id.data4()[2] & 1, 1) << "a made-up node carries the multicast bit";
    else
        EXPECT_EQ(adapters.count(nodeOf(id)), 1u) << nodeOf(id) << " is no adapter of this machine";
    // The node must stay the same for the whole process, not be picked anew for each identifier.
    EXPECT_EQ(nodeOf(Uuid()), nodeOf(id));

    // The same text forms through Python's uuid module.
    const std::vector<std::string> fromPython = pythonBytesList({
        "str(__import__(\"uuid\").UUID(\"" + id.text(1).toStdString() + "\")).upper().encode()",
        "str(__import__(\"uuid\").UUID(\"" + id.text(1).toStdString() + "\").version).encode()",
    });
    EXPECT_EQ(id.text(0), fromPython[0]);
    // Python reports a version only when the variant bits are the standard ones, so this confirms
    // both.
    EXPECT_EQ(fromPython[1], "1");
}

TEST(Uuid, SuccessiveIdentifiersOfOneSecondCountUp) {
    // Retried when a second boundary falls between the two.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const Uuid first;
        const Uuid second;
        if (first.data1() != second.data1())
            continue;
        // The counter has 28 bits: the low 12 of data3 on top, the 16 of data2 below. With data3
        // 0x1ABC and data2 0xFFFF it is 0xABCFFFF, and the next identifier carries into data3,
        // giving 0x1ABD and 0x0000.
        const uint32_t counter1 = uint32_t(first.data3() & 0x0FFF) << 16 | first.data2();
        const uint32_t counter2 = uint32_t(second.data3() & 0x0FFF) << 16 | second.data2();
        // The mask lets the count wrap from 0x0FFFFFFF to 0 without touching the version bits.
        EXPECT_EQ(counter2, (counter1 + 1) & 0x0FFFFFFF);
        EXPECT_NE(first.data2(), second.data2());
        EXPECT_NE(first.compare(second), 0);
        return;
    }
    FAIL() << "five second boundaries in a row";
}

TEST(Uuid, ParsesTheTextFormsAsPythonDoes) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    std::vector<std::string> texts;
    std::vector<std::string> expressions;
    const char* const hexDigits = "0123456789abcdefABCDEF";
    for (int i = 0; i < 8; ++i) {
        std::string digits;
        for (int j = 0; j < 32; ++j)
            digits += hexDigits[random() % 22];
        const std::string dashed = digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
                                   digits.substr(16, 4) + "-" + digits.substr(20);
        const std::string uuid = "__import__(\"uuid\").UUID";
        for (const std::string& text : {dashed, "{" + dashed + "}", digits}) {
            texts.push_back(text);
            expressions.push_back("str(" + uuid + "(\"" + text + "\")).upper().encode()");
        }
        // The short forms have 16 digits, with or without a prefix, and fill only the upper half
        // of the identifier. Python has no such form, so the expected value is the number shifted
        // left by 64 bits.
        for (const std::string& text : {digits.substr(0, 16), "0x" + digits.substr(16), "0X" + digits.substr(8, 16)}) {
            texts.push_back(text);
            expressions.push_back("str(" + uuid + "(int=int(\"" + text + "\", 16) << 64)).upper().encode()");
        }
    }
    // texts and expressions were filled in step, so index i names the same case in both lists and
    // in the answer.
    const std::vector<std::string> expected = pythonBytesList(expressions);
    for (size_t i = 0; i < texts.size(); ++i) {
        Uuid id(String(texts[i]), true);
        EXPECT_EQ(id.text(0), expected[i]) << texts[i];
        EXPECT_TRUE(id.unparsedText().empty());
        // Both forms read back to the same value.
        EXPECT_TRUE(Uuid(id.text(0), true) == id);
        EXPECT_TRUE(Uuid(id.text(1), true) == id);
    }
}

TEST(Uuid, ParsingEdgeCases) {
    const Uuid braced(String("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), true);
    const Uuid plain(String("6F9619FF8B86D011B42D00C04FC964FF"), true);
    EXPECT_TRUE(braced == plain);
    EXPECT_EQ(braced.text(0), "6F9619FF-8B86-D011-B42D-00C04FC964FF");

    const Uuid shortForm(String("0x0123456789ABCDEF"), true);
    EXPECT_EQ(shortForm.data1(), 0x01234567u);
    EXPECT_EQ(shortForm.data2(), 0x89AB);
    EXPECT_EQ(shortForm.data3(), 0xCDEF);
    EXPECT_EQ(shortForm.text(1).toStdString().substr(16), std::string(16, '0'));

    // Separators are skipped unexamined; a group reads up to its first
    // non-hexadecimal character.
    EXPECT_EQ(Uuid(String("6F9619FF_8B86_D011_B42D_00C04FC964FF"), true).text(0), braced.text(0));
    // The first group stops at 'z' with 6F96 read, which as a number is 00006F96; "xxxx" has no
    // digit at all and gives 0000. In the check after this one the text has 36 characters but 37
    // bytes, and its last digit pair is 'F' and a letter that is no digit, hence 0F.
    EXPECT_EQ(Uuid(String("6F96zzFF-8B86-xxxx-B42D-00C04FC964FF"), true).text(0),
              "00006F96-8B86-0000-B42D-00C04FC964FF");
    // Characters, not bytes, decide the form and the positions.
    EXPECT_EQ(Uuid(String("6F9619FF-8B86-D011-B42D-00C04FC964F\xC3\xA9"), true).text(0),
              "6F9619FF-8B86-D011-B42D-00C04FC9640F");

    // Not an identifier: null with nullOnFailure, else unchanged; the text
    // is kept either way.
    const Uuid bad(String("abc"), true);
    EXPECT_TRUE(bad == Uuid::null());
    EXPECT_EQ(bad.unparsedText(), "abc");
    // In turn: a closing brace without its opening one, the wrong kind of bracket, a prefix that
    // is not 0x, and 31 digits instead of 32.
    for (const char* text : {"6F9619FF-8B86-D011-B42D-00C04FC964FF}", "[6F9619FF-8B86-D011-B42D-00C04FC964FF]",
                             "1x0123456789ABCDEF", "6F9619FF8B86D011B42D00C04FC964F"}) {
        // Starting from a value that is not null shows the difference between the two modes: the
        // first failed parse must leave it alone, the second must reset it.
        Uuid id = plain;
        EXPECT_FALSE(id.parse(String(text), false)) << text;
        EXPECT_TRUE(id == plain) << text;
        EXPECT_EQ(id.unparsedText(), text);
        EXPECT_FALSE(id.parse(String(text), true)) << text;
        EXPECT_TRUE(id == Uuid::null()) << text;
    }
    // A later successful parse clears the kept text.
    Uuid id(String("not an id"), true);
    EXPECT_TRUE(id.parse(plain.text(0), true));
    EXPECT_TRUE(id.unparsedText().empty());
}

TEST(Uuid, CopiesAndTextFormsFollowChanges) {
    const Uuid a(String("00000001-0001-0000-0000-000000000000"), true);
    Uuid b(String("00000001-0002-0000-0000-000000000000"), true);
    // Asking for both texts before the assignment matters: if b kept an old text, the checks after
    // it would show the stale one.
    EXPECT_EQ(b.text(0), "00000001-0002-0000-0000-000000000000"); // built before the change
    EXPECT_EQ(b.text(1), "00000001000200000000000000000000");
    b = a;
    EXPECT_EQ(b.text(0), a.text(0));
    // Self-assignment must not destroy the value or its texts.
    b = b;
    EXPECT_EQ(b.text(1), a.text(1));
    const Uuid c(b);
    EXPECT_TRUE(c == a);
    EXPECT_EQ(c.text(0), a.text(0));
    // A failed parse keeps the value and its texts; a successful one makes
    // both forms again.
    EXPECT_FALSE(b.parse(String("abc"), false));
    EXPECT_EQ(b.text(0), a.text(0));
    EXPECT_EQ(b.text(1), a.text(1));
    EXPECT_TRUE(b.parse(String("00000001-0003-0000-0000-000000000000"), true));
    EXPECT_EQ(b.text(0), "00000001-0003-0000-0000-000000000000");
    EXPECT_EQ(b.text(1), "00000001000300000000000000000000");
    EXPECT_TRUE(b.unparsedText().empty());
}

TEST(Uuid, CompareOrdersFieldsAsUnsignedNumbers) {
    const Uuid one(String("00000001-0001-0000-0000-000000000000"), true);
    const Uuid two(String("00000001-0002-0000-0000-000000000000"), true);
    EXPECT_EQ(one.compare(two), -1);
    EXPECT_EQ(two.compare(one), 1);
    EXPECT_EQ(one.compare(Uuid(one)), 0);

    // Sorting by compare gives Python's order of the same values (unsigned
    // fields, data1 first, then byte by byte).
    std::vector<std::string> texts = {"80000000-0000-0000-0000-000000000000", "7FFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
                                      "00000000-8000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000080",
                                      "00000000-0000-0000-8000-000000000000", "00000000-0000-8000-0000-000000000000",
                                      "00000000-0000-0000-0000-000000000001"};
    std::string list;
    for (const std::string& t : texts)
        list += "\"" + t + "\",";
    // The comma left after the last list element is valid Python. The values put a top bit in
    // different fields: read as signed, 80000000 would wrongly sort before 7FFFFFFF.
    const std::string pythonOrder =
        pythonBytesList({"\",\".join(str(u).upper() for u in sorted(__import__(\"uuid\").UUID(t) for t in [" + list +
                         "])).encode()"})[0];
    std::vector<Uuid> ids;
    for (const std::string& t : texts)
        ids.emplace_back(String(t), true);
    std::sort(ids.begin(), ids.end(), [](const Uuid& x, const Uuid& y) { return x.compare(y) < 0; });
    std::string ours;
    for (const Uuid& id : ids)
        ours += (ours.empty() ? "" : ",") + id.toStdString();
    EXPECT_EQ(ours, pythonOrder);

    // A null pointer sorts before any identifier, and two null pointers are equal.
    EXPECT_EQ(compareUuidPointers(nullptr, nullptr), 0);
    EXPECT_EQ(compareUuidPointers(nullptr, &one), -1);
    EXPECT_EQ(compareUuidPointers(&one, nullptr), 1);
    EXPECT_EQ(compareUuidPointers(&one, &two), -1);
    EXPECT_EQ(one.hash(), one.text(0).hash());
}

TEST(Uuid, UniqueAcrossThreads) {
    constexpr int kThreads = 8;
    constexpr int kEach = 5000;
    // The outer vector gets its full size before the threads start and each thread appends only to
    // its own element, so no lock is needed.
    std::vector<std::vector<Bytes>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i)
                made[t].push_back(bytesOf(Uuid()));
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<Bytes> all;
    for (const auto& list : made)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
}

TEST(Uuid, UniqueAcrossProcessesStartedTogether) {
    // Both programs wait for their input to close, then generate at once:
    // same machine, same node, same second.
    constexpr int kEach = 20000;
    // The macro must expand to a string literal, since it is joined to the program name at compile
    // time.
    const std::string program = VANTOREL_TEST_BINARY_DIR "/uuid_print";
    const std::string count = std::to_string(kEach);
    struct Child {
        pid_t pid;
        int output;
        int input;
    };
    std::vector<Child> children;
    for (int i = 0; i < 2; ++i) {
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the order they are added, so the pipe ends are copied to standard
        // input and output before the originals are closed.
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        // The second child would otherwise inherit the write end of the first one's input. The
        // first would then not see its input close until the second exits, while the second could
        // block on a full output pipe that the parent reads last, and the test would hang.
        for (const Child& other : children)
            for (int fd : {other.input, other.output})
                posix_spawn_file_actions_addclose(&actions, fd);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(count.c_str()), nullptr};
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0) << program;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // If the parent kept this write end, readLines would never reach the end of the output.
        close(out[1]);
        children.push_back({pid, out[0], in[1]});
    }
    for (const Child& child : children)
        close(child.input); // release both
    std::vector<std::vector<std::string>> outputs;
    for (const Child& child : children) {
        // Reading comes before waitpid because a child blocked on a full pipe cannot exit.
        outputs.push_back(readLines(child.output));
        int status = 0;
        waitpid(child.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> all;
    for (const auto& lines : outputs) {
        // This has to stop the test on a mismatch, as the last check reads the first line of both
        // outputs.
        ASSERT_EQ(lines.size(), size_t(kEach));
        all.insert(lines.begin(), lines.end());
    }
    EXPECT_EQ(all.size(), size_t(2 * kEach));
    EXPECT_EQ(outputs[0][0].substr(20), outputs[1][0].substr(20)); // one node: only the rest keeps them apart
}

TEST(Uuid, ForkedChildrenDoNotRepeatTheirParent) {
    // The parent's state is set up first; each child inherits it.
    const Uuid parentId;
    // Inheriting the counter would leave 14 random bits between the
    // children's identifiers: repeats among this many are all but certain.
    constexpr int kEach = 50000;
    std::vector<std::pair<pid_t, int>> children;
    for (int i = 0; i < 2; ++i) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(out[0]);
            std::string lines;
            // All identifiers are made before the first write, so a full pipe cannot hold up one
            // child's generation.
            for (int n = 0; n < kEach; ++n)
                lines += Uuid().text(1).toStdString() + "\n";
            const char* p = lines.data();
            // write may take only part of the data, so the loop goes on from where it stopped.
            for (size_t left = lines.size(); left > 0;) {
                const ssize_t written = write(out[1], p, left);
                if (written <= 0)
                    _exit(1);
                p += written;
                left -= size_t(written);
            }
            // _exit skips the exit handlers and stream buffers copied from the parent, so the
            // child neither runs its cleanup nor prints its pending output twice.
            _exit(0);
        }
        // Closing before the next fork also keeps the second child from inheriting this write end,
        // which would delay the end of the first child's output.
        close(out[1]);
        children.emplace_back(pid, out[0]);
    }
    std::set<std::string> all = {parentId.text(1).toStdString()};
    for (const auto& [pid, fd] : children) {
        const std::vector<std::string> lines = readLines(fd);
        EXPECT_EQ(lines.size(), size_t(kEach));
        all.insert(lines.begin(), lines.end());
        int status = 0;
        waitpid(pid, &status, 0);
    }
    // Two children with 50000 each and the parent's own one make 100001.
    EXPECT_EQ(all.size(), size_t(2 * kEach + 1));
}
