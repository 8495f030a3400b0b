#include "toolkit/logging/FileLogWriter.h"

#include "toolkit/Config.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"
#include "toolkit/logging/LogFormatter.h"
#include "toolkit/logging/Logger.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>

namespace vantorel::toolkit {

namespace {

// The longest log path the writer accepts after expansion; a longer one
// leaves the writer closed rather than writing somewhere unintended.
constexpr unsigned kMaxPathCharacters = 260;

const char kTopRule[] = "/------------------------------------------\\\n";
const char kMiddleRule[] = "|------------------------------------------|\n";
const char kBottomRule[] = "\\------------------------------------------/\n";
const char kKeyLines[] = "| Key: [B]=Begin block    [E]=End block    |\n"
                         "|      [!]=Warning        [X]=Error        |\n"
                         "|      [i]=Info           [#]=Critical     |\n";
const char kRollOverNotice[] = "\nFile is maximum size, rolling over the file.\n";
const unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

// A box line of 44 characters: '|', the text padded with spaces, '|'.
std::string boxLine(const std::string& text) {
    std::string line = "|" + text;
    line.resize(43, ' ');
    return line + "|\n";
}

std::string dateLine() {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char text[64];
    snprintf(text, sizeof text, "|  %02d/%02d/%04d                              |\n", local.tm_mon + 1, local.tm_mday,
             local.tm_year + 1900);
    return text;
}

bool isNameStart(char c) { return std::isalpha((unsigned char)c) || c == '_'; }
bool isNameChar(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

} // namespace

FileLogWriter::FileLogWriter(const Config& config) : ILogWriter("*", new LogFormatter(), kLogEverything) {
    String pathText;
    config.getString("Logging/file", pathText);
    String level = "error";
    config.getString("Logging/file/@level", level);
    setLevel(Logger::parseLevel(level));

    // Paths from configuration files written elsewhere may use '\\'.
    const String expanded = expandEnvironment(pathText);
    if (expanded.length() <= kMaxPathCharacters)
        path_ = Path(expanded).text();
    folder_ = Path(path_).directory();

    bool enabled = true;
    config.getBool("Logging/file/@enabled", enabled);
    String filterText = "*";
    config.getString("Logging/file/@filter", filterText);
    setFilter(filterText);
    if (enabled)
        open();
}

FileLogWriter::~FileLogWriter() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) {
        fflush(file_);
        closeFile(file_);
        file_ = nullptr;
    }
}

bool FileLogWriter::isOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return file_ != nullptr;
}

bool FileLogWriter::write(const String& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_)
        return true;
    fwrite(line.c_str(), 1, line.byteLength() - 1, file_);
    fflush(file_);
    const long position = ftell(file_);
    if (position > long(maxSize_))
        rollOverLocked();
    return true;
}

void FileLogWriter::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    openLocked();
}

void FileLogWriter::rollOver() {
    std::lock_guard<std::mutex> lock(mutex_);
    rollOverLocked();
}

void FileLogWriter::openLocked() {
    if (file_ || path_.isEmpty())
        return;
    if (!folder_.isEmpty() && checkAccess(folder_, 0) != 0)
        makeDirectories(folder_, true);
    file_ = openFile(path_, "ab");
    if (!file_)
        return;
    fseek(file_, 0, SEEK_END);
    writeBanner(ftell(file_));
    fflush(file_);
}

void FileLogWriter::writeBanner(long size) {
    std::string text;
    if (size < 128) {
        text.assign(reinterpret_cast<const char*>(kUtf8Mark), sizeof kUtf8Mark);
        text += kTopRule;
        text += boxLine("   Vantorel Diagnostic Log File V. 1.01");
        text += dateLine();
        text += kMiddleRule;
        text += kKeyLines;
        text += kBottomRule;
        text += "\n";
    } else {
        text = "\n\n";
        text += kTopRule;
        text += boxLine("  Start Vantorel Diagnostic Log");
        text += dateLine();
        text += kBottomRule;
    }
    fwrite(text.data(), 1, text.size(), file_);
}

void FileLogWriter::rollOverLocked() {
    if (file_) {
        fputs(kRollOverNotice, file_);
        fflush(file_);
        closeFile(file_);
        file_ = nullptr;
    }
    // Each copy moves up by one name; rename replaces the target in one step,
    // so a copy is never lost half-written.
    for (int i = int(copies_) - 1; i >= 0; --i) {
        const String copy = copyPath(unsigned(i));
        if (i == int(copies_) - 1)
            std::remove(copy.c_str());
        else
            std::rename(copy.c_str(), copyPath(unsigned(i) + 1).c_str());
    }
    if (copies_ > 0)
        std::rename(path_.c_str(), copyPath(0).c_str());
    openLocked();
}

String FileLogWriter::copyPath(unsigned index) const {
    const Path path(path_);
    const String fileName = path.fileName();
    const String base = path.baseName();
    String copy = path.directory() + base + String::fromUnsigned(index);
    // A name without an extension gets its number at the end and no '.'.
    if (base != fileName) {
        copy += '.';
        copy += path.extension();
    }
    return copy;
}

String FileLogWriter::expandEnvironment(const String& text) {
    const std::string in = text.toStdString();
    std::string out;
    size_t i = 0;
    while (i < in.size()) {
        if (in[i] == '%') {
            const size_t close = in.find('%', i + 1);
            if (close != std::string::npos && close > i + 1) {
                const std::string name = in.substr(i + 1, close - i - 1);
                const char* value = std::getenv(name.c_str());
                out += value ? std::string(value) : in.substr(i, close - i + 1);
                i = close + 1;
                continue;
            }
        } else if (in[i] == '$' && i + 1 < in.size() && isNameStart(in[i + 1])) {
            size_t end = i + 2;
            while (end < in.size() && isNameChar(in[end]))
                ++end;
            const std::string name = in.substr(i + 1, end - i - 1);
            const char* value = std::getenv(name.c_str());
            out += value ? std::string(value) : in.substr(i, end - i);
            i = end;
            continue;
        }
        out += in[i++];
    }
    return String(out);
}

} // namespace vantorel::toolkit
