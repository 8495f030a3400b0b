// hostrun command scripts: the bytes are read as a script, and then the
// commands are run against a headless host (no display, no plug-ins) that
// has a one-page blank document open, with every command's failure
// reported and the next one run, as hostrun --keep-going does.
//
// A script that cannot be split fails with LineError naming a line of the
// script; the commands read give their lines in rising order and their
// texts without blanks around them. Every run is bounded: idle time of more
// than kMaxIdleTicks ticks is left out (the host runs every tick it is
// asked for), so is a wait of more than kMaxWaitMs real milliseconds, and so
// is every command whose file lies outside the input's
// private folder or the session's output folder, so that a script can
// neither read nor write anywhere else. Anything else escaping the runner
// is a fault.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "host/hostrun/Commands.h"
#include "host/hostrun/Numbers.h"
#include "host/hostrun/ScriptReader.h"
#include "host/hostrun/ScriptRunner.h"
#include "host/hostrun/Session.h"
#include "testsupport/PdfText.h"
#include "testsupport/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using hostrun::ScriptCommand;
using vantorel::fuzz::require;

constexpr long long kMaxIdleTicks = 1000;
constexpr long long kMaxWaitMs = 10;
const char* const kBlankName = "blank.pdf";

// The commands that name a file, and the position of its argument.
const std::pair<const char*, std::size_t> kFileArguments[] = {
    {"open", 0}, {"save-as", 0}, {"snapshot", 0}, {"insert-pages", 1}};

std::string blankPdf() {
    return vantorel::testing::pdfText({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"},
                                      "/Root 1 0 R");
}

bool directlyBelow(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path normal = fs::path(path).lexically_normal();
    return normal.has_filename() && normal.parent_path() == fs::path(folder).lexically_normal();
}

// Whether the command stays inside the two folders and within bounded time.
bool isContained(const ScriptCommand& command, const hostrun::ScriptReader& reader, const std::string& outFolder) {
    if (command.name == "idle" && command.args.size() == 1) {
        const auto ticks = hostrun::parseInteger(command.args[0]);
        return !ticks || *ticks <= kMaxIdleTicks;
    }
    if (command.name == "wait" && command.args.size() == 1) {
        const auto milliseconds = hostrun::parseInteger(command.args[0]);
        return !milliseconds || *milliseconds <= kMaxWaitMs;
    }
    for (const auto& [name, index] : kFileArguments) {
        if (command.name != name || index >= command.args.size())
            continue;
        const std::string path = reader.resolvePath(command.args[index]);
        return directlyBelow(path, reader.scriptDir()) || directlyBelow(path, outFolder);
    }
    return true;
}

// The script's commands as the reader promises them; empty for a script
// that cannot be split.
std::vector<ScriptCommand> readScript(const std::string& text, const std::string& folder) {
    const hostrun::ScriptReader reader(folder, folder + "/out");
    std::vector<ScriptCommand> commands;
    try {
        commands = reader.readText(text);
    } catch (const hostrun::LineError& e) {
        require(e.line >= 1 && e.line <= 1 + int(std::count(text.begin(), text.end(), '\n')),
                "a line error names a line of the script");
        return {};
    }
    int previous = 0;
    for (const ScriptCommand& command : commands) {
        require(command.line > previous, "commands come in rising line order");
        previous = command.line;
        require(!command.text.empty() && command.text.find('\n') == std::string::npos,
                "a command's text is one line that is not empty");
        require(command.text.front() != ' ' && command.text.back() != ' ', "a command's text is trimmed");
    }
    return commands;
}

void runScript(const std::string& text, const vantorel::testing::TempFolder& folder,
               const vantorel::testing::TempFolder& plugIns) {
    hostrun::Options options;
    options.noWindows = true;
    options.keepGoing = true;
    options.pluginsFolder = plugIns.path();
    options.script = folder.pathOf("script.hostrun");
    std::ostringstream output, errors;
    hostrun::Transcript transcript(output);
    hostrun::Session session(options, transcript);
    session.loadPlugIns();
    // The reader replaces $OUT in words only.
    const std::string outFolder = session.reader().readText("x $OUT").front().args.front();
    std::vector<ScriptCommand> commands{ScriptCommand{0, "open", {kBlankName}, std::string("open ") + kBlankName}};
    for (ScriptCommand& command : session.reader().readText(text))
        if (isContained(command, session.reader(), outFolder))
            commands.push_back(std::move(command));
    const hostrun::CommandTable table;
    hostrun::ScriptRunner runner(session, table, std::move(commands), errors);
    (void)runner.run();
    session.finish();
}

} // namespace

VANTOREL_FUZZ_TARGET(HostrunScript) {
    static const std::string blank = blankPdf();
    static const vantorel::testing::TempFolder plugIns("vantorel-fuzz-plugins");
    const std::string text = vantorel::fuzz::asText(data, size);
    const vantorel::testing::TempFolder folder("vantorel-fuzz-hostrun");
    if (readScript(text, folder.path()).empty())
        return 0;
    folder.write(kBlankName, blank);
    runScript(text, folder, plugIns);
    return 0;
}
