#include "toolkit/Config.h"
#include "toolkit/logging/FileLogWriter.h"
#include "toolkit/logging/LogFormatter.h"
#include "toolkit/logging/LogManager.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/logging/StdoutLogWriter.h"
#include "toolkit/tests/LogCapture.h"

#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace vantorel::toolkit {
namespace {

namespace fs = std::filesystem;
using vantorel::testing::readFile;
using vantorel::testing::writeFile;

class ThrowingWriter : public ILogWriter {
public:
    ThrowingWriter() : ILogWriter(String(), nullptr, kLogEverything) {}
    bool isOpen() const override { return true; }
    bool write(const String&) override { throw std::runtime_error("disk on fire"); }
};

// Restores the root logger's level after a test that changes it.
class RootLevelGuard {
public:
    RootLevelGuard() : saved_(Logger::root()->level()) {}
    ~RootLevelGuard() { Logger::root()->setLevel(saved_); }

private:
    int32_t saved_;
};

Config configFromText(const std::string& xml) {
    return Config("Logging Test Product", "", "LoggingTestNoSuchFile", "", xml.c_str());
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

const std::string kMark = "\xEF\xBB\xBF";
const std::string kNotice = "\nFile is maximum size, rolling over the file.\n";

TEST(LoggingTest, LevelNames) {
    const struct {
        const char* name;
        int32_t level;
    } cases[] = {{"critical", 1}, {"error", 2}, {"warn", 3},     {"warning", 3}, {"WARNING", 3},
                 {"Info", 4},     {"debug", 5}, {"log", 8},      {"LOG", 8},     {"", 0},
                 {"warn ", 0},    {" info", 0}, {"verbose", 0},  {"errors", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Logger::parseLevel(c.name), c.level) << '"' << c.name << '"';
}

TEST(LoggingTest, NewLoggersCopyTheNearestAncestorsLevelOnce) {
    RootLevelGuard rootGuard;
    // Loggers live as long as the process: names of their own on every run,
    // so that a repeated run starts without them.
    static int run = 0;
    const std::string p = "inherit" + std::to_string(++run);
    Logger* a = Logger::get(p + "::a");
    EXPECT_EQ(Logger::get(p + "::a"), a);
    a->setLevel(kLogDebug);
    Logger* c = Logger::get(p + "::a::b::c");
    EXPECT_EQ(c->level(), kLogDebug);
    a->setLevel(kLogCritical);
    EXPECT_EQ(c->level(), kLogDebug) << "the level is copied at creation only";

    Logger* b = Logger::get(p + "::a::b");
    EXPECT_EQ(b->level(), kLogCritical);
    b->setLevel(kLogWarning);
    EXPECT_EQ(Logger::get(p + "::a::b::d")->level(), kLogWarning) << "the nearest ancestor wins";

    // Names without "::" ancestors take the root logger's level.
    Logger::root()->setLevel(kLogInfo);
    EXPECT_EQ(Logger::get(p + ".x.y")->level(), kLogInfo);
    EXPECT_EQ(Logger::get(p + "_orphan::child")->level(), kLogInfo);
    EXPECT_EQ(Logger::root(), Logger::get(""));
    EXPECT_EQ(Logger::root()->name(), "");
}

TEST(LoggingTest, SeverityOperationsAndTheirThresholds) {
    Registered<CollectingWriter> writer(new CollectingWriter(kLogEverything, "thresholds"));
    Logger* logger = Logger::get("thresholds");
    // For each level: the kinds the seven operations produce, in call order
    // critical, error, warning, info, debug, begin block, end block.
    const std::vector<std::string> expected = {"", "1", "12", "123", "123467", "1234567", "1234567", "1234567",
                                               "1234567"};
    for (int32_t level = 0; level <= 8; ++level) {
        CollectingWriter* formatterless = writer.get();
        const size_t before = formatterless->lines().size();
        logger->setLevel(level);
        logger->critical("1", "f", 1);
        logger->error("2", "f", 2);
        logger->warning("3", "f", 3);
        logger->info("4", "f", 4);
        logger->debug("5", "f", 5);
        logger->beginBlock("6", "f", 6);
        logger->endBlock("7", "f", 7);
        std::string kinds;
        const auto lines = formatterless->lines();
        for (size_t i = before; i < lines.size(); ++i)
            kinds += lines[i];
        EXPECT_EQ(kinds, expected[size_t(level)]) << "level " << level;
        EXPECT_EQ(logger->isCriticalEnabled(), level > 0);
        EXPECT_EQ(logger->isErrorEnabled(), level > 1);
        EXPECT_EQ(logger->isWarningEnabled(), level > 2);
        EXPECT_EQ(logger->isInfoEnabled(), level > 3);
        EXPECT_EQ(logger->isDebugEnabled(), level > 4);
    }
}

TEST(LoggingTest, LogByKind) {
    Registered<CollectingWriter> writer(new CollectingWriter(kLogEverything, "bykind", new LogFormatter()));
    Logger* logger = Logger::get("bykind");
    logger->setLevel(kLogEverything);
    logger->log(kLogEverything, "everything", "f", 1);  // written as debug: no marker
    logger->log(0, "zero", "f", 1);
    logger->log(9, "nine", "f", 1);
    logger->setLevel(kLogDebug);
    logger->log(kLogEverything, "dropped", "f", 1);
    logger->log(kLogWarning, "warned", "f", 1);

    const auto lines = writer->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[ \d\d:\d\d:\d\d\.\d{3} \] \[ bykind:1\(f\) \]everything\n)")))
        << lines[0];
    EXPECT_NE(lines[1].find("[!]: "), std::string::npos);
}

TEST(LoggingTest, LogAnEntryTakesOwnership) {
    Registered<CollectingWriter> writer(new CollectingWriter(kLogEverything, "entries"));
    Logger* logger = Logger::get("entries");
    logger->setLevel(kLogWarning);
    // An entry shares its message text with the caller's copy, so the text's
    // reference count tells whether the entry still exists: the logger
    // deletes an entry it wrote and one its level filtered out alike.
    const String written("written"), filtered("filtered out");
    for (const String* message : {&written, &filtered}) {
        const int32_t kind = message == &written ? kLogWarning : kLogInfo;
        auto* entry = new LogEntry(kind, *message, "entries", "f", 1);
        ASSERT_EQ(message->representation()->refCount(), 2u);
        logger->log(entry);
        EXPECT_EQ(message->representation()->refCount(), 1u) << message->c_str() << " was not deleted";
    }
    logger->log(nullptr);
    EXPECT_EQ(writer->lines(), std::vector<std::string>{"written"});
}

TEST(LoggingTest, FilterPatterns) {
    const struct {
        const char* filter;
        const char* name;
        bool passes;
    } cases[] = {
        {"vantorel::webkit*", "vantorel::webkit::HttpClient::get", true},
        {"vantorel::webkit*", "HttpMongooseServer", false},
        {"*Server", "HttpMongooseServer", true},
        {"*Server", "HttpMongooseServer::run", false},
        {"", "anything::at::all", true},
        {"", "", true},
        {"*", "x", true},
        {"*", "", true},
        {"exact", "exact", true},
        {"exact", "exactly", false},
        {"exact", "Exact", false},
        {"Twx.*.Xml", "Twx.Converter.Xml", true},
        {"Twx.*.Xml", "Twx.Xml", true},  // "Twx." and ".Xml" share the '.'
        {"Twx.*.Xml", "Twx.Converter.Kml", false},
        {"ab*b", "ab", true},  // prefix and suffix are tested apart
        {"ab*b", "abb", true},
        {"ab*b", "a", false},
        {"abc*", "ab", false},
        {"*abc", "bc", false},
        {"a*b*", "a*b*", true},  // only the first '*' is a wildcard
        {"a*b*", "axb", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ILogWriter::matchesFilter(c.filter, c.name), c.passes) << c.filter << " / " << c.name;
}

TEST(LoggingTest, WriterFilterAndLevelDecideWhatItGets) {
    Registered<CollectingWriter> writer(new CollectingWriter(kLogWarning, "filtering::kept*"));
    Logger* kept = Logger::get("filtering::kept::one");
    Logger* other = Logger::get("filtering::other");
    kept->setLevel(kLogEverything);
    other->setLevel(kLogEverything);
    kept->error("e", "f", 1);
    kept->info("above the writer's level", "f", 1);
    other->error("filtered out", "f", 1);
    EXPECT_EQ(writer->lines(), std::vector<std::string>{"e"});

    writer->setFilter("filtering::other");
    EXPECT_TRUE(writer->passesFilter("filtering::other"));
    EXPECT_FALSE(writer->passesFilter("filtering::kept::one"));
    other->error("now passes", "f", 1);
    kept->error("now filtered", "f", 1);
    EXPECT_EQ(writer->lines(), (std::vector<std::string>{"e", "now passes"}));
}

// The formatter's parts, with a fixed entry and the time stamp matched by
// pattern.
TEST(LoggingTest, FormatterParts) {
    const std::string time = R"(\[ \d\d:\d\d:\d\d\.\d{3} \] )";
    const std::string date = R"(\[ \d\d/\d\d/\d{4} )";
    LogEntry rootError(kLogError, "boom", "", "vantorel::webkit::HttpRequest::reset", 42);
    LogEntry named(kLogCritical, "msg\n", "a::b", "", 7);
    LogEntry bare(kLogDebug, "plain", "", "", 0);

    const struct {
        const char* what;
        void (*setup)(LogFormatter&);
        const LogEntry* entry;
        std::string pattern;
    } cases[] = {
        {"defaults, root logger", [](LogFormatter&) {}, &rootError,
         "-->\\[X\\]: " + time + R"(\[ :42\(vantorel::webkit::HttpRequest::reset\) \]boom\n)"},
        {"message with its own newline", [](LogFormatter&) {}, &named,
         "-->\\[#\\]: " + time + R"(\[ a::b:7\(\) \]msg\n)"},
        {"debug, nothing to show as source", [](LogFormatter&) {}, &bare, time + "plain\n"},
        {"date and time", [](LogFormatter& f) { f.setShowDate(true); }, &bare,
         date + R"(\d\d:\d\d:\d\d\.\d{3} \] plain\n)"},
        {"date only", [](LogFormatter& f) { f.setShowDate(true); f.setShowTime(false); }, &bare,
         date + R"(\] plain\n)"},
        {"source only", [](LogFormatter& f) { f.setShowTime(false); f.setShowFunction(false); }, &named,
         R"(-->\[#\]: \[ a::b:7 \]msg\n)"},
        {"source only, empty logger name",
         [](LogFormatter& f) { f.setShowTime(false); f.setShowFunction(false); }, &rootError,
         R"(-->\[X\]: boom\n)"},
        {"function only", [](LogFormatter& f) { f.setShowTime(false); f.setShowSource(false); }, &rootError,
         R"(-->\[X\]: \[ vantorel::webkit::HttpRequest::reset \]boom\n)"},
        {"function only, empty function",
         [](LogFormatter& f) { f.setShowTime(false); f.setShowSource(false); }, &named, R"(-->\[#\]: msg\n)"},
        {"no severity, with process id",
         [](LogFormatter& f) { f.setShowSeverity(false); f.setShowProcessId(true); f.setShowTime(false); },
         &rootError, "\\(" + std::to_string(getpid()) + R"(\) \[ :42\(vantorel::webkit::HttpRequest::reset\) \]boom\n)"},
    };
    for (const auto& c : cases) {
        LogFormatter formatter;
        c.setup(formatter);
        const std::string line = formatter.format(*c.entry).toStdString();
        EXPECT_TRUE(std::regex_match(line, std::regex(c.pattern))) << c.what << ": " << line;
    }

    LogFormatter defaults;
    EXPECT_TRUE(defaults.showTime() && defaults.showSource() && defaults.showFunction() && defaults.showSeverity());
    EXPECT_FALSE(defaults.showDate() || defaults.showProcessId());
}

TEST(LoggingTest, BlocksIndentTheLinesOfWritersThatSeeThem) {
    auto* formatter = new LogFormatter();
    formatter->setShowTime(false);
    formatter->setShowSource(false);
    formatter->setShowFunction(false);
    Registered<CollectingWriter> everything(new CollectingWriter(kLogEverything, "blocks", formatter));
    auto* debugFormatter = new LogFormatter();
    debugFormatter->setShowTime(false);
    debugFormatter->setShowSource(false);
    debugFormatter->setShowFunction(false);
    Registered<CollectingWriter> debugOnly(new CollectingWriter(kLogDebug, "blocks", debugFormatter));

    Logger* logger = Logger::get("blocks");
    logger->setLevel(kLogInfo);
    logger->beginBlock("outer", "f", 1);
    logger->info("in outer", "f", 2);
    logger->beginBlock("inner", "f", 3);
    logger->warning("in inner", "f", 4);
    logger->endBlock("inner done", "f", 5);
    logger->endBlock("outer done", "f", 6);
    logger->endBlock("unmatched", "f", 7);
    logger->info("after", "f", 8);

    EXPECT_EQ(everything->lines(), (std::vector<std::string>{
                                       "   [B]: outer\n",
                                       "   [i]: in outer\n",
                                       "      [B]: inner\n",
                                       "      [!]: in inner\n",
                                       "      [E]: inner done\n",
                                       "   [E]: outer done\n",
                                       "[E]: unmatched\n",
                                       "[i]: after\n",
                                   }));
    EXPECT_EQ(formatter->depth(), 0);
    // A writer of level debug never sees the block entries, so nothing of its
    // output is indented.
    EXPECT_EQ(debugOnly->lines(), (std::vector<std::string>{"[i]: in outer\n", "[!]: in inner\n", "[i]: after\n"}));
}

TEST(LoggingTest, ManagerKeepsEachWriterOnceAndSurvivesAThrowingWriter) {
    LogManager* manager = LogManager::instance();
    const uint32_t before = manager->writerCount();
    auto* first = new CollectingWriter(kLogEverything, "manager");
    auto* thrower = new ThrowingWriter();
    auto* last = new CollectingWriter(kLogEverything, "manager");
    manager->addWriter(first);
    manager->addWriter(first);
    manager->addWriter(thrower);
    manager->addWriter(last);
    EXPECT_EQ(manager->writerCount(), before + 3);

    Logger* logger = Logger::get("manager");
    logger->setLevel(kLogError);
    ::testing::internal::CaptureStderr();
    logger->error("through", "f", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "failed to write entry: through\n");
    EXPECT_EQ(first->lines(), std::vector<std::string>{"through"});
    EXPECT_EQ(last->lines(), std::vector<std::string>{"through"});

    manager->removeWriter(thrower);
    manager->removeWriter(thrower);
    EXPECT_EQ(manager->writerCount(), before + 2);
    delete thrower;  // removing hands the writer back
    logger->error("again", "f", 2);
    EXPECT_EQ(last->lines(), (std::vector<std::string>{"through", "again"}));
    manager->removeWriter(first);
    manager->removeWriter(last);
    EXPECT_EQ(manager->writerCount(), before);
    delete first;
    delete last;
}

TEST(LoggingTest, StdoutWriterKeepsTheStreamNarrow) {
    StdoutLogWriter writer(String(), nullptr, kLogEverything);
    EXPECT_TRUE(writer.isOpen());
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(writer.write("Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC\n"));
    // Narrow output after the writer's still reaches the stream.
    std::printf("after\n");
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC\n\nafter\n");
    EXPECT_LE(fwide(stdout, 0), 0);
}

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keep the configuration search inside the scratch folder.
        env_.set("VANTOREL_PREFIX", temp_.path() + "/prefix");
        env_.set("XDG_DATA_HOME", temp_.path() + "/user");
        env_.set("VANTOREL_REGISTRY_DIR", temp_.path() + "/registry");
    }

    std::string logPath(const std::string& name = "diag.log") const { return temp_.path() + "/logs/" + name; }

    FileLogWriter* makeWriter(const std::string& path, const std::string& attributes = "level='log'") {
        return new FileLogWriter(configFromText("<Config><Logging><file " + attributes + ">" + path +
                                                "</file></Logging></Config>"));
    }

    static void checkBoxLines(const std::string& text) {
        for (const std::string& line : splitLines(text)) {
            if (!line.empty() && (line[0] == '|' || line[0] == '/' || line[0] == '\\')) {
                EXPECT_EQ(line.size(), 44u) << line;
            }
        }
    }

    vantorel::testing::TempFolder temp_;
    vantorel::testing::ScopedEnv env_;
};

const char kBannerPattern[] =
    "\xEF\xBB\xBF"
    R"(/------------------------------------------\\\n)"
    R"(\|   Vantorel Diagnostic Log File V\. 1\.01   \|\n)"
    R"(\|  \d\d/\d\d/\d{4}                              \|\n)"
    R"(\|------------------------------------------\|\n)"
    R"(\| Key: \[B\]=Begin block    \[E\]=End block    \|\n)"
    R"(\|      \[!\]=Warning        \[X\]=Error        \|\n)"
    R"(\|      \[i\]=Info           \[#\]=Critical     \|\n)"
    R"(\\------------------------------------------/\n\n)";

const char kStartBoxPattern[] =
    R"(\n\n/------------------------------------------\\\n)"
    R"(\|  Start Vantorel Diagnostic Log           \|\n)"
    R"(\|  \d\d/\d\d/\d{4}                              \|\n)"
    R"(\\------------------------------------------/\n)";

TEST_F(LogFileTest, ShortFilesGetTheBannerLongerOnesTheStartBox) {
    const std::string path = logPath();
    delete makeWriter(path);  // makes the folder and a new file
    const std::string fresh = readFile(path);
    EXPECT_TRUE(std::regex_match(fresh, std::regex(kBannerPattern))) << fresh;
    checkBoxLines(fresh);

    for (size_t size : {size_t(127), size_t(128)}) {
        const std::string existing(size, 'x');
        writeFile(path, existing);
        delete makeWriter(path);
        const std::string text = readFile(path);
        ASSERT_EQ(text.substr(0, size), existing);
        const std::string added = text.substr(size);
        const char* pattern = size < 128 ? kBannerPattern : kStartBoxPattern;
        EXPECT_TRUE(std::regex_match(added, std::regex(pattern))) << size << ": " << added;
        checkBoxLines(added);
    }
}

TEST_F(LogFileTest, WritesFormattedLinesAndReadsItsSettings) {
    env_.set("LOGGING_TEST_ROOT", temp_.path());
    env_.set("LOGGING_TEST_SUB", std::string("logs"));
    std::unique_ptr<FileLogWriter> writer(
        makeWriter("%LOGGING_TEST_ROOT%/$LOGGING_TEST_SUB/deeper/file.log", "level='WARNING' filter='file*'"));
    EXPECT_EQ(writer->path(), temp_.path() + "/logs/deeper/file.log");
    EXPECT_EQ(writer->folder(), temp_.path() + "/logs/deeper/");
    EXPECT_EQ(writer->level(), kLogWarning);
    EXPECT_EQ(writer->filter(), "file*");
    EXPECT_EQ(writer->maxSize(), 1024000u);
    EXPECT_EQ(writer->copies(), 6u);
    ASSERT_TRUE(writer->isOpen());
    EXPECT_TRUE(writer->write("one line\n"));
    EXPECT_TRUE(writer->write("héllo wörld\n"));
    const std::string text = readFile(writer->path().toStdString());
    const std::string written = "one line\nhéllo wörld\n";
    ASSERT_GT(text.size(), written.size());
    EXPECT_EQ(text.substr(text.size() - written.size()), written);

    // Defaults: level error, filter "*".
    std::unique_ptr<FileLogWriter> defaults(makeWriter(logPath(), ""));
    EXPECT_EQ(defaults->level(), kLogError);
    EXPECT_EQ(defaults->filter(), "*");
    EXPECT_TRUE(defaults->isOpen());
}

TEST_F(LogFileTest, ClosedWritersDropLines) {
    std::unique_ptr<FileLogWriter> disabled(makeWriter(logPath(), "enabled='false'"));
    EXPECT_FALSE(disabled->isOpen());
    EXPECT_TRUE(disabled->write("dropped\n"));
    EXPECT_FALSE(fs::exists(logPath()));

    // A path whose expansion is too long is not used at all.
    env_.set("LOGGING_TEST_LONG", std::string(300, 'd'));
    std::unique_ptr<FileLogWriter> tooLong(makeWriter(temp_.path() + "/%LOGGING_TEST_LONG%.log"));
    EXPECT_FALSE(tooLong->isOpen());
    EXPECT_EQ(tooLong->path(), "");

    // A file that cannot be opened (its folder is a file) leaves it closed.
    writeFile(temp_.path() + "/plain", "x");
    std::unique_ptr<FileLogWriter> unopenable(makeWriter(temp_.path() + "/plain/diag.log"));
    EXPECT_FALSE(unopenable->isOpen());
    EXPECT_TRUE(unopenable->write("dropped\n"));
}

TEST_F(LogFileTest, EnvironmentExpansion) {
    env_.set("LOGGING_TEST_A", std::string("alpha"));
    env_.set("LOGGING_TEST_UNSET", std::nullopt);
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"%LOGGING_TEST_A%/x", "alpha/x"},
        {"$LOGGING_TEST_A/x", "alpha/x"},
        {"a$LOGGING_TEST_A.log", "aalpha.log"},
        {"%LOGGING_TEST_UNSET%/x", "%LOGGING_TEST_UNSET%/x"},
        {"$LOGGING_TEST_UNSET/x", "$LOGGING_TEST_UNSET/x"},
        {"50% done %", "50% done %"},
        {"%%", "%%"},
        {"$1 and $", "$1 and $"},
        {"%LOGGING_TEST_A%%LOGGING_TEST_A%", "alphaalpha"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileLogWriter::expandEnvironment(c.text), c.expanded) << c.text;
}

TEST_F(LogFileTest, RollOverKeepsSixCopiesNewestFirst) {
    const std::string path = logPath();
    // A file just below the limit: the next line takes it past.
    fs::create_directories(temp_.path() + "/logs");
    writeFile(path, std::string(1024000 - 200, 'o') + "\n");
    std::unique_ptr<FileLogWriter> writer(makeWriter(path));
    writer->write("line 0 that takes the file past the limit" + String(std::string(300, '.')) + "\n");

    const std::string copy0 = readFile(logPath("diag0.log"));
    EXPECT_GT(copy0.size(), 1024000u);
    ASSERT_GE(copy0.size(), kNotice.size());
    EXPECT_EQ(copy0.substr(copy0.size() - kNotice.size()), kNotice) << "the notice is the last text of copy 0";
    EXPECT_NE(copy0.find("line 0 that takes"), std::string::npos);
    EXPECT_TRUE(std::regex_match(readFile(path), std::regex(kBannerPattern))) << "a fresh file with the banner";

    // Six more roll-overs, each by one oversized line: the copies shift up
    // and the oldest goes.
    const std::string big(1024000, '#');
    for (int i = 1; i <= 6; ++i)
        writer->write(String("line " + std::to_string(i) + " " + big + "\n"));
    for (int copy = 0; copy <= 5; ++copy) {
        const std::string text = readFile(logPath("diag" + std::to_string(copy) + ".log"));
        EXPECT_NE(text.find("line " + std::to_string(6 - copy) + " "), std::string::npos) << "copy " << copy;
        EXPECT_EQ(text.substr(text.size() - kNotice.size()), kNotice) << "copy " << copy;
    }
    EXPECT_FALSE(fs::exists(logPath("diag6.log")));
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp_.path() + "/logs"))
        ++files;
    EXPECT_EQ(files, 7);
    EXPECT_TRUE(std::regex_match(readFile(path), std::regex(kBannerPattern)));
}

TEST_F(LogFileTest, RollOverOfNamesWithoutExtension) {
    for (const std::string name : {"diag", ".diag"}) {
        const std::string path = logPath(name);
        std::unique_ptr<FileLogWriter> writer(makeWriter(path));
        EXPECT_EQ(writer->copyPath(3), temp_.path() + "/logs/" + name + "3");
        writer->write(String("first " + std::string(1024000, '-') + "\n"));
        writer->write(String("second " + std::string(1024000, '-') + "\n"));
        EXPECT_TRUE(std::regex_match(readFile(path), std::regex(kBannerPattern))) << name;
        const std::string copy0 = readFile(path + "0");
        EXPECT_NE(copy0.find("second "), std::string::npos) << name;
        EXPECT_EQ(copy0.find("first "), std::string::npos) << name;
        EXPECT_NE(readFile(path + "1").find("first "), std::string::npos) << name;
    }
    std::unique_ptr<FileLogWriter> dotted(makeWriter(temp_.path() + "/v1.2/diag.tar.log"));
    EXPECT_EQ(dotted->copyPath(0), temp_.path() + "/v1.2/diag.tar0.log");
}

TEST_F(LogFileTest, EightThreadsLoggingAtOnceLoseNoLine) {
    const std::string path = logPath();
    Registered<FileLogWriter> file(makeWriter(path, "level='log' filter='threads::*'"));
    ASSERT_TRUE(file->isOpen());
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 400;

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            Logger* logger = Logger::get(String("threads::worker" + std::to_string(t)));
            logger->setLevel(kLogEverything);
            for (int i = 0; i < kLinesEach; ++i) {
                const String message("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                     std::string(size_t(20 + (i % 40)), 'a' + char(t)));
                switch (i % 3) {
                case 0: logger->error(message, "worker", i); break;
                case 1: logger->warning(message, "worker", i); break;
                default: logger->info(message, "worker", i); break;
                }
            }
        });
    }
    // Meanwhile writers come and go, as conversion runs add and remove their
    // own.
    threads.emplace_back([] {
        for (int i = 0; i < 200; ++i) {
            auto* passing = new CollectingWriter(kLogEverything, "threads::*");
            LogManager::instance()->addWriter(passing);
            LogManager::instance()->removeWriter(passing);
            delete passing;
        }
    });
    for (auto& thread : threads)
        thread.join();

    const std::regex pattern(R"((?:-->\[X\]: |\[!\]: |\[i\]: )\[ \d\d:\d\d:\d\d\.\d{3} \] )"
                             R"(\[ threads::worker(\d):(\d+)\(worker\) \]thread (\d) line (\d+) ([a-h]+))");
    std::set<std::pair<int, int>> seen;
    for (const std::string& line : splitLines(readFile(path))) {
        if (line.find("threads::") == std::string::npos)
            continue;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, pattern)) << line;
        const int t = std::stoi(match[1]);
        const int i = std::stoi(match[2]);
        EXPECT_EQ(std::stoi(match[3]), t);
        EXPECT_EQ(std::stoi(match[4]), i);
        EXPECT_EQ(match[5].str(), std::string(size_t(20 + (i % 40)), 'a' + char(t)));
        EXPECT_TRUE(seen.insert({t, i}).second) << line;
    }
    EXPECT_EQ(seen.size(), size_t(kThreads * kLinesEach));
}

class ConfigureTest : public LogFileTest {
protected:
    void TearDown() override { LogManager::instance()->clearWriters(); }

    RootLevelGuard rootGuard_;
};

TEST_F(ConfigureTest, BuildsTheWritersTheKeysAskFor) {
    Logger* before = Logger::get("configure::existing");
    before->setLevel(kLogError);
    LogManager::configure(configFromText("<C><Logging><stdout enabled='true' level='info'/><file level='debug'>" +
                                         logPath() + "</file><logger level='warning'/></Logging></C>"));
    EXPECT_EQ(LogManager::instance()->writerCount(), 2u);
    EXPECT_EQ(Logger::root()->level(), kLogWarning);
    EXPECT_EQ(before->level(), kLogError) << "existing loggers keep their level";
    EXPECT_EQ(Logger::get("configure::fresh")->level(), kLogWarning);

    ::testing::internal::CaptureStdout();
    Logger::get("configure::fresh")->warning("to both", "f", 3);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(\[!\]: \[ \d\d:\d\d:\d\d\.\d{3} \] \[ configure::fresh:3\(f\) \]to both\n\n)")))
        << out;
    const std::string file = readFile(logPath());
    EXPECT_NE(file.find("]to both\n"), std::string::npos) << file;

    // Configuring again replaces the writers.
    LogManager::configure(configFromText("<C><Logging><stdout enabled='true'/></Logging></C>"));
    EXPECT_EQ(LogManager::instance()->writerCount(), 1u);
    EXPECT_EQ(Logger::root()->level(), kLogWarning) << "without the key the root level stays";
    // A standard-output writer without a level writes nothing.
    ::testing::internal::CaptureStdout();
    Logger::get("configure::fresh")->critical("silent", "f", 4);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    LogManager::configure(configFromText("<C><Logging/></C>"));
    EXPECT_EQ(LogManager::instance()->writerCount(), 0u);
}

} // namespace
} // namespace vantorel::toolkit
