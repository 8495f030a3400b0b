#include "testsupport/PointOracle.h"

#include "testsupport/Command.h"
#include "testsupport/OutputText.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

namespace vantorel::testing {

namespace {

// Oracle processes at a time: most of a run is the program's start, so a
// few overlap well even on two cores.
constexpr int kTransformWorkers = 4;

std::string pointLines(const std::vector<OraclePoint>& points) {
    std::string input;
    char line[96];
    for (const OraclePoint& p : points) {
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p.x, p.y, p.z);
        input += line;
    }
    return input;
}

// The lines a tool printed, one per input, or why there are none.
OracleLines answerLines(const std::string& program, const CommandResult& run, size_t inputs, bool errorsEndIt) {
    OracleLines answer;
    answer.lines = linesOf(run.output);
    if ((errorsEndIt && !run.ok()) || run.status < 0 || run.status > 1 || answer.lines.size() != inputs) {
        // Asked only now: the question is a process of its own.
        answer.failure = !toolAvailable(program)
                             ? missingTool(program)
                             : program + " ended with status " + std::to_string(run.status) + " after " +
                                   std::to_string(answer.lines.size()) + " lines for " + std::to_string(inputs) +
                                   " inputs:\n" + run.output;
        answer.lines.clear();
    }
    return answer;
}

// The points of a tool's lines: three numbers each, or the tool's words for
// a point it could not convert.
OraclePoints oraclePointsOf(const OracleLines& lines, bool (*refused)(const std::string&)) {
    OraclePoints answer;
    answer.failure = lines.failure;
    for (size_t i = 0; answer.ok() && i < lines.lines.size(); ++i) {
        const std::vector<double> numbers = numbersOf(lines.lines[i]);
        OraclePoint p;
        p.ok = numbers.size() == 3 && std::isfinite(numbers[0]) && std::isfinite(numbers[1]);
        if (p.ok)
            p.x = numbers[0], p.y = numbers[1], p.z = numbers[2];
        else if (!refused(lines.lines[i]))
            answer.failure = "unexpected answer \"" + lines.lines[i] + "\" for point " + std::to_string(i);
        answer.points.push_back(p);
    }
    if (!answer.ok())
        answer.points.clear();
    return answer;
}

// A PROJ definition as separate words for cs2cs, which takes them so.
std::string definitionWords(const std::string& definition) {
    std::istringstream in(definition);
    std::string words;
    for (std::string word; in >> word;)
        words += " " + shellQuoted(word);
    return words;
}

} // namespace

OraclePoints gdalTransform(const std::string& source, const std::string& target,
                           const std::vector<OraclePoint>& points) {
    const CommandResult run = runCommand(
        "gdaltransform -s_srs " + shellQuoted(source) + " -t_srs " + shellQuoted(target), pointLines(points));
    return oraclePointsOf(answerLines("gdaltransform", run, points.size(), true),
                    [](const std::string& line) { return line == "transformation failed."; });
}

OraclePoints projTransform(const std::string& source, const std::string& target,
                           const std::vector<OraclePoint>& points) {
    const CommandResult run = runCommand("cs2cs -f %.17g" + definitionWords(source) + " +to" +
                                             definitionWords(target),
                                         pointLines(points));
    // cs2cs writes "*" for each coordinate it could not convert.
    return oraclePointsOf(answerLines("cs2cs", run, points.size(), true),
                    [](const std::string& line) { return line.rfind('*', 0) == 0; });
}

std::vector<OraclePoints> transformEach(const std::vector<TransformJob>& jobs) {
    std::vector<OraclePoints> answers(jobs.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++)
            answers[i] = jobs[i].tool == TransformJob::Tool::gdal
                             ? gdalTransform(jobs[i].source, jobs[i].target, jobs[i].points)
                             : projTransform(jobs[i].source, jobs[i].target, jobs[i].points);
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < kTransformWorkers; ++i)
        workers.emplace_back(work);
    for (std::thread& worker : workers)
        worker.join();
    return answers;
}

OracleLines geoConvert(const std::string& options, const std::vector<std::string>& inputs) {
    std::string input;
    for (const std::string& line : inputs)
        input += line + "\n";
    // Status 1 only says that some line was refused; each refusal has its
    // own "ERROR:" line.
    return answerLines("GeoConvert", runCommand("GeoConvert " + options, input), inputs.size(), false);
}

} // namespace vantorel::testing
