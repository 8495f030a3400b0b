/*
 * Answers SQL statements by running the sqlite3 tool and splitting what it prints into lines. The
 * catalogue and PROJ queries only find their database file; both then go through querySqliteFile,
 * which runs the tool. Problems come back as text in the answer's failure, with lines left empty,
 * so callers check ok() before they read lines.
 */
#include "testsupport/CatalogueOracle.h"

#include "testsupport/Command.h"

#include <cstdlib>
#include <sys/stat.h>

namespace vantorel::testing {

namespace {

// A final newline adds no empty entry, but an empty line in between is kept: "a\n\nb\n" gives "a",
// "" and "b".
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

// Bytes outside A to Z stay as they are, whatever the locale, so UTF-8 letters are compared
// exactly.
std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// stat follows symbolic links, so a link to a regular file counts and a folder does not.
bool isFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string cataloguePath() {
    const char* common = std::getenv("VANTOREL_COMMON_DIR");
    // A variable set to the empty string counts as unset; otherwise the path would start at the
    // file system's root.
    return common && *common ? std::string(common) + "/epsgdb-6.17/geodb.db3" : std::string();
}

CatalogueAnswer queryCatalogue(const std::string& statement) {
    const std::string path = cataloguePath();
    // Tested here as well as in querySqliteFile so that the failure can name the variable to set.
    if (path.empty() || !isFile(path)) {
        CatalogueAnswer answer;
        answer.failure = "no catalogue at '" + path + "' (VANTOREL_COMMON_DIR names the common data folder)";
        return answer;
    }
    return querySqliteFile(path, statement);
}

CatalogueAnswer querySqliteFile(const std::string& path, const std::string& statement) {
    CatalogueAnswer answer;
    if (!toolAvailable("sqlite3")) {
        answer.failure = missingTool("sqlite3");
        return answer;
    }
    if (!isFile(path)) {
        answer.failure = "no SQLite file at '" + path + "'";
        return answer;
    }
    // -readonly: a wrong path must not leave an empty database behind.
    const CommandResult run =
        runCommand("sqlite3 -readonly -batch -bail " + shellQuoted(path) + " 2>&1", statement + "\n");
    // With -bail an SQL error gives a non-zero status. Rows printed before the error then appear
    // only in the failure text, next to sqlite3's message, never in lines.
    if (!run.ok()) {
        answer.failure =
            "sqlite3 failed (status " + std::to_string(run.status) + ") on '" + statement + "': " + run.output;
        return answer;
    }
    answer.lines = linesOf(run.output);
    return answer;
}

CatalogueAnswer queryProjDatabase(const std::string& statement) {
    CatalogueAnswer answer;
    if (!toolAvailable("projinfo")) {
        answer.failure = missingTool("projinfo");
        return answer;
    }
    // Standard error is not merged in here, since a warning among the output would be taken for a
    // folder.
    const CommandResult folders = runCommand("projinfo --searchpaths");
    if (!folders.ok()) {
        answer.failure = "projinfo --searchpaths failed (status " + std::to_string(folders.status) + ")";
        return answer;
    }
    // The printed order decides: the first folder with a proj.db is queried, and a failure there
    // is returned without trying the next.
    for (const std::string& folder : linesOf(folders.output)) {
        if (isFile(folder + "/proj.db"))
            return querySqliteFile(folder + "/proj.db", statement);
    }
    answer.failure = "no proj.db in the folders projinfo searches: " + folders.output;
    return answer;
}

CatalogueAnswer geographicSystemWithoutWgs84Shift() {
    // Besides the conditions on name, datum and shift, the statement excludes a system whose name
    // is also the name of another datum, so that the name points to one datum only. Ordering by
    // code before LIMIT 1 makes the choice repeatable. If no system qualifies, the answer is ok()
    // with no lines, so a caller must check for that before taking the first.
    return queryCatalogue(
        "SELECT c.COORD_REF_SYS_CODE FROM [Coordinate Reference System] c JOIN DATUM d ON c.DATUM_CODE = d.DATUM_CODE "
        "WHERE c.COORD_REF_SYS_KIND = 'geographic 2D' "
        "AND (c.COORD_REF_SYS_NAME = d.DATUM_NAME OR c.COORD_REF_SYS_NAME IN "
        "(SELECT ALIAS FROM ALIAS WHERE OBJECT_CODE = d.DATUM_CODE AND OBJECT_TABLE_NAME = 'Datum')) "
        "AND NOT EXISTS (SELECT 1 FROM DATUM o WHERE o.DATUM_NAME = c.COORD_REF_SYS_NAME "
        "AND o.DATUM_CODE <> d.DATUM_CODE) "
        "AND (SELECT COUNT(*) FROM [Coordinate Reference System] x WHERE x.DATUM_CODE = d.DATUM_CODE) = 1 "
        "AND NOT EXISTS (SELECT 1 FROM COORDINATE_OPERATION o WHERE o.SOURCE_CRS_CODE = c.COORD_REF_SYS_CODE "
        "AND o.TARGET_CRS_CODE = 4326 AND o.COORD_OP_METHOD_CODE IN (9603, 9606, 9607)) "
        "ORDER BY c.COORD_REF_SYS_CODE LIMIT 1;");
}

std::vector<std::string> namesContaining(const std::vector<std::string>& names, const std::string& text) {
    // Lowered once, outside the loop. An empty text is found in every name and so keeps the whole
    // list.
    const std::string wanted = asciiLower(text);
    std::vector<std::string> kept;
    for (const std::string& name : names)
        if (asciiLower(name).find(wanted) != std::string::npos)
            kept.push_back(name);
    return kept;
}

std::string sqlQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        // The quote itself was already added above, so this gives the second one: O'Hare becomes
        // 'O''Hare'.
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

} // namespace vantorel::testing
