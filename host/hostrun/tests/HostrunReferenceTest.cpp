// docs/hostrun.md against the program: every script command of the command
// table has its section, headed by its name and usage exactly as the table
// gives them, with an example; every option the program takes is in the
// options table; and nothing is documented that the program does not have.
#include "host/hostrun/Commands.h"
#include "host/hostrun/Options.h"
#include "testsupport/OutputText.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vantorel::testing::linesOf;

const std::string referencePath = std::string(VANTOREL_TEST_SOURCE_ROOT) + "/docs/hostrun.md";

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A command's section: its heading "### `NAME USAGE`" and the hostrun
// examples up to the next heading, each as its lines.
struct CommandSection {
    std::string heading;  // between the backquotes
    std::vector<std::vector<std::string>> examples;
};

// The command sections of the page, in order. Headings inside fenced
// blocks are not headings; any heading ends the section before it.
std::vector<CommandSection> commandSections(const std::vector<std::string>& lines) {
    std::vector<CommandSection> sections;
    bool inSection = false;
    bool inFence = false;
    std::vector<std::string>* example = nullptr;
    for (const std::string& line : lines) {
        if (startsWith(line, "```")) {
            if (!inFence && inSection && line == "```hostrun") {
                sections.back().examples.emplace_back();
                example = &sections.back().examples.back();
            } else {
                example = nullptr;
            }
            inFence = !inFence;
        } else if (inFence) {
            if (example)
                example->push_back(line);
        } else if (startsWith(line, "#")) {
            inSection = startsWith(line, "### `") && line.size() > 5 && line.back() == '`';
            if (inSection)
                sections.push_back({line.substr(5, line.size() - 6), {}});
        }
    }
    return sections;
}

std::string firstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// The first line of an example that is neither blank nor a comment.
std::string firstCommandLine(const std::vector<std::string>& example) {
    for (const std::string& line : example) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line[start] != '#')
            return line.substr(start);
    }
    return "";
}

std::string headingOf(const std::string& name, const hostrun::CommandSpec& spec) {
    return name + (spec.usage[0] ? " " : "") + spec.usage;
}

TEST(HostrunReference, EveryCommandHasOneSectionWithItsUsageAndAnExample) {
    const std::string text = vantorel::testing::readFile(referencePath);
    ASSERT_FALSE(text.empty()) << "cannot read " << referencePath;
    const std::vector<CommandSection> sections = commandSections(linesOf(text));
    const hostrun::CommandTable table;
    const auto& specs = table.specs();

    std::map<std::string, std::vector<const CommandSection*>> byName;
    for (const CommandSection& section : sections)
        byName[firstWord(section.heading)].push_back(&section);

    for (const auto& [name, spec] : specs) {
        const std::string wanted = headingOf(name, spec);
        const auto found = byName.find(name);
        if (found == byName.end()) {
            ADD_FAILURE() << "command " << name << ": no section \"### `" << wanted << "`\" in docs/hostrun.md";
            continue;
        }
        if (found->second.size() != 1) {
            ADD_FAILURE() << "command " << name << ": " << found->second.size() << " sections, wants one";
            continue;
        }
        const CommandSection& section = *found->second.front();
        EXPECT_EQ(section.heading, wanted) << "command " << name << ": the heading's usage differs from the table's";
        if (section.examples.size() != 1) {
            ADD_FAILURE() << "command " << name << ": wants one ```hostrun example, has " << section.examples.size();
            continue;
        }
        EXPECT_EQ(firstWord(firstCommandLine(section.examples.front())), name)
            << "command " << name << ": the example's first command is \""
            << firstCommandLine(section.examples.front()) << "\"";
    }
    for (const auto& [name, found] : byName) {
        EXPECT_TRUE(specs.count(name)) << "docs/hostrun.md documents \"" << found.front()->heading
                                       << "\", which is no command of hostrun";
    }
}

// Every option the program takes, with the word of its value (empty: none),
// as the usage text lists them ("options: --script FILE --map FILE ...").
std::map<std::string, std::string> takenOptions() {
    const std::string usage = hostrun::usageText();
    std::istringstream words(usage.substr(usage.find("options:") + 8));
    std::map<std::string, std::string> options;
    std::string last;
    for (std::string word; words >> word;) {
        if (startsWith(word, "--"))
            options[last = word];
        else if (!last.empty())
            options[last] = word;
    }
    return options;
}

TEST(HostrunReference, TheOptionsTableHoldsEveryOptionTheProgramTakesAndNoOther) {
    const std::map<std::string, std::string> options = takenOptions();
    // The usage's list is the whole of what the help, made from the
    // program's own option table, names.
    std::set<std::string> helped;
    for (const std::string& line : linesOf(hostrun::optionsHelpText())) {
        if (startsWith(line, "  --"))
            helped.insert(firstWord(line.substr(2)));
    }
    std::set<std::string> listed;
    for (const auto& [name, value] : options)
        listed.insert(name);
    ASSERT_EQ(listed, helped) << "the usage text's option list and --help disagree";

    const std::string text = vantorel::testing::readFile(referencePath);
    ASSERT_FALSE(text.empty()) << "cannot read " << referencePath;
    std::map<std::string, std::vector<std::string>> documented;  // option name: the first cells naming it
    for (const std::string& line : linesOf(text)) {
        if (!startsWith(line, "| `--"))
            continue;
        const std::string cell = line.substr(3, line.find('`', 3) - 3);
        documented[firstWord(cell)].push_back(cell);
    }
    for (const auto& [name, value] : options) {
        const std::string wanted = name + (value.empty() ? "" : " " + value);
        EXPECT_EQ(documented[name], std::vector<std::string>{wanted})
            << "option " << name << ": wants one row \"| `" << wanted << "` |\" in the options table";
    }
    for (const auto& [name, cells] : documented) {
        EXPECT_TRUE(options.count(name)) << "docs/hostrun.md documents the option " << name
                                         << ", which hostrun does not take";
    }
    // The two ways to call it, as the usage text gives them.
    for (const std::string& line : linesOf(hostrun::usageText())) {
        const std::size_t call = line.find("hostrun ");
        if (call == std::string::npos)
            continue;
        EXPECT_NE(text.find("\n" + line.substr(call) + "\n"), std::string::npos)
            << "the usage line \"" << line.substr(call) << "\" is not in docs/hostrun.md";
    }
}

} // namespace
