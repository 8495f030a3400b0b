#include "testsupport/WrittenStoreText.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <vector>

namespace vantorel::testing {

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Replaces every match of pattern that does not occur in `input` by
// "<label N>", N counting distinct matches in order of first appearance, or
// by "<label>" when they are not to be told apart.
std::string markUnknownMatches(const std::string& text, const std::string& input, const std::regex& pattern,
                               const std::string& label, bool numbered) {
    const std::string knownText = lowered(input);
    std::map<std::string, int> numbers;
    std::string result;
    auto last = text.cbegin();
    for (std::sregex_iterator match(text.begin(), text.end(), pattern), end; match != end; ++match) {
        const std::string found = lowered(match->str());
        result.append(last, text.cbegin() + match->position());
        last = text.cbegin() + match->position() + match->length();
        if (knownText.find(found) != std::string::npos) {
            result += match->str();
            continue;
        }
        if (!numbered) {
            result += "<" + label + ">";
            continue;
        }
        const int number = numbers.emplace(found, int(numbers.size()) + 1).first->second;
        result += "<" + label + " " + std::to_string(number) + ">";
    }
    result.append(last, text.cend());
    return result;
}

const std::regex& uuidPattern() {
    static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-["
                                 "0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    return uuid;
}

// The store's coordinate systems are written in the order of their ids; with
// ids made up by the import that order changes from run to run, so the run
// of them is put in the order of their texts without ids.
std::string coordSysSorted(const std::string& written) {
    static const std::regex coordSys("<CoordSys id=\"[^\"]*\"[^>]*>[^<]*</CoordSys>");
    std::vector<std::string> run;
    size_t begin = std::string::npos, end = 0;
    for (std::sregex_iterator match(written.begin(), written.end(), coordSys), last; match != last; ++match) {
        if (begin != std::string::npos && size_t(match->position()) != end)
            break; // only the first run: the document's own list
        if (begin == std::string::npos)
            begin = size_t(match->position());
        end = size_t(match->position() + match->length());
        run.push_back(match->str());
    }
    if (run.size() < 2)
        return written;
    auto withoutIds = [](const std::string& element) { return std::regex_replace(element, uuidPattern(), ""); };
    std::stable_sort(run.begin(), run.end(),
                     [&](const std::string& a, const std::string& b) { return withoutIds(a) < withoutIds(b); });
    std::string sorted;
    for (const std::string& element : run)
        sorted += element;
    return written.substr(0, begin) + sorted + written.substr(end);
}

} // namespace

// The written store with what the run itself made up (ids, times, the
// scratch folder's name, the account) made comparable.
std::string normalisedStoreText(std::string written, const std::string& input, const std::string& folder) {
    for (size_t at = written.find(folder); at != std::string::npos; at = written.find(folder, at))
        written.replace(at, folder.size(), "<folder>");
    static const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:["
                                 "0-9]{2}(\\.[0-9]+)?(Z|[+-][0-9:]+)?");
    // Markups made by an import name the account that ran it.
    static const std::regex user("(<SimpleData name=\"user\">)[^<]*(</SimpleData>)");
    written = std::regex_replace(written, user, "$1<user>$2");
    written = markUnknownMatches(coordSysSorted(written), input, uuidPattern(), "id", true);
    return markUnknownMatches(written, input, time, "time", false);
}

// Where the two texts first differ, with some text around it (the written
// store is mostly one long line).
std::string firstDifference(const std::string& expected, const std::string& actual) {
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    const size_t from = at > 60 ? at - 60 : 0;
    return "byte " + std::to_string(at) + "\nexpected: " + expected.substr(from, 160) +
           "\nactual:   " + actual.substr(from, 160);
}

} // namespace vantorel::testing
