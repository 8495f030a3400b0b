#include "testsupport/CatalogueOracle.h"

#include "testsupport/Command.h"

#include <cstdlib>
#include <sys/stat.h>

namespace vantorel::testing {

namespace {

std::vector<std::string> linesOf(const std::string& output) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < output.size()) {
        std::string::size_type end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool isFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string cataloguePath() {
    const char* common = std::getenv("VANTOREL_COMMON_DIR");
    return common && *common ? std::string(common) + "/epsgdb-6.17/geodb.db3" : std::string();
}

CatalogueAnswer queryCatalogue(const std::string& statement) {
    CatalogueAnswer answer;
    if (!toolAvailable("sqlite3")) {
        answer.failure = missingTool("sqlite3");
        return answer;
    }
    const std::string path = cataloguePath();
    if (path.empty() || !isFile(path)) {
        answer.failure = "no catalogue at '" + path + "' (VANTOREL_COMMON_DIR names the common data folder)";
        return answer;
    }
    // -readonly: a wrong path must not leave an empty database behind.
    const CommandResult run =
        runCommand("sqlite3 -readonly -batch -bail " + shellQuoted(path) + " 2>&1", statement + "\n");
    if (!run.ok()) {
        answer.failure =
            "sqlite3 failed (status " + std::to_string(run.status) + ") on '" + statement + "': " + run.output;
        return answer;
    }
    answer.lines = linesOf(run.output);
    return answer;
}

std::string sqlQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

} // namespace vantorel::testing
