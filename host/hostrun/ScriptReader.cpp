/*
 * Turns script text into ScriptCommands. readFile fetches the whole text and hands it to readText,
 * which goes line by line through splitWords; that removes quotes and comments and passes each
 * finished word to expand for its variable. Everything is split before any command is returned, so
 * an unclosed quote on the last line fails the whole read.
 */
#include "host/hostrun/ScriptReader.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

namespace hostrun {

namespace {

// '\r' counts as a blank, so lines ending in CR LF leave no stray character on their last word.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The word with a variable at its start replaced, when it is one of ours.
std::string replaceVariable(const std::string& word, const std::string& name, const std::string& value,
                            bool& replaced) {
    // Including the slash in the comparison keeps "$OUTPUT" from being taken for "$OUT".
    // "$OUT/a.pdf" becomes the value followed by "/a.pdf".
    if (word == name || word.compare(0, name.size() + 1, name + "/") == 0) {
        replaced = true;
        return value + word.substr(name.size());
    }
    return word;
}

} // namespace

ScriptReader::ScriptReader(std::string scriptDir, std::string outDir)
    : scriptDir_(std::move(scriptDir)), outDir_(std::move(outDir)) {}

std::vector<ScriptCommand> ScriptReader::readFile(const std::string& path) const {
    std::ostringstream text;
    if (path == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw UsageError("cannot read the script " + path);
        // Inserting an empty buffer sets the failbit of text, which is not tested: an empty script
        // simply yields no commands.
        text << in.rdbuf();
    }
    return readText(text.str());
}

std::vector<ScriptCommand> ScriptReader::readText(const std::string& text) const {
    std::vector<ScriptCommand> commands;
    std::istringstream lines(text);
    std::string line;
    // Counts every line, including those skipped below, so that errors name the line as an editor
    // shows it.
    for (int number = 1; std::getline(lines, line); ++number) {
        ScriptCommand command;
        std::vector<std::string> words = splitWords(line, number, command.text);
        if (words.empty())
            continue;
        command.line = number;
        command.name = words.front();
        command.args.assign(words.begin() + 1, words.end());
        commands.push_back(std::move(command));
    }
    return commands;
}

// Quotes may start in the middle of a word and join what touches them: a"b c"d is the one word "ab
// cd", and "" is an empty word. A '#' outside quotes ends the word even without a blank before it,
// so a#b gives "a".
std::vector<std::string> ScriptReader::splitWords(const std::string& line, int number, std::string& text) const {
    std::vector<std::string> words;
    std::size_t i = 0;
    std::size_t end = line.size();
    while (true) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i >= line.size() || line[i] == '#') {
            end = i;
            break;
        }
        std::string word;
        while (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            for (++i;; ++i) {
                if (i >= line.size())
                    throw LineError(number, "a quote is not closed");
                if (line[i] == '"')
                    break;
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                    ++i;
                word += line[i];
            }
            ++i;
        }
        // Expanded after the quotes are gone, so "$OUT/a b.pdf" in quotes is replaced too, and
        // blanks in the folder's name cannot split the word.
        words.push_back(expand(word));
    }
    // Cut from the line itself, not joined from the words, so the echo keeps quotes and variable
    // names.
    text = trimmed(line.substr(0, end));
    return words;
}

// The second variable is tried only when the first did not match, so a replaced value is not
// searched again.
std::string ScriptReader::expand(const std::string& word) const {
    bool replaced = false;
    std::string result = replaceVariable(word, "$OUT", outDir_, replaced);
    if (!replaced)
        result = replaceVariable(word, "$SCRIPT_DIR", scriptDir_, replaced);
    return result;
}

std::string ScriptReader::resolvePath(const std::string& path) const {
    if (path.empty() || path.front() == '/')
        return path;
    return scriptDir_ + "/" + path;
}

} // namespace hostrun
