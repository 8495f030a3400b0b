#include "testsupport/PointOracle.h"

#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/TempFolder.h"

#include <atomic>
#include <functional>
#include <map>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

namespace {

// The text as XML character data or attribute value.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// gdalTransform of every job of one target at once: one ogr2ogr over an
// OGR VRT of a layer per job, whose system is the job's source and whose
// points come from a CSV file of its own, all reprojected into the target
// (GDAL's conversion as gdaltransform makes it, the axes in the same
// traditional order, 15 significant digits) and written as CSV files.
// A point GDAL cannot convert comes back with empty coordinates: ok false.
std::vector<OraclePoints> gdalTransformLayers(const std::string& target, const std::vector<const TransformJob*>& jobs) {
    std::vector<OraclePoints> answers(jobs.size());
    const TempFolder folder("gdal-layers");
    std::string vrt = "<OGRVRTDataSource>\n";
    for (size_t i = 0; i < jobs.size(); ++i) {
        std::string csv = "id,x,y\n";
        char line[96];
        for (size_t p = 0; p < jobs[i]->points.size(); ++p) {
            std::snprintf(line, sizeof line, "%zu,%.17g,%.17g\n", p, jobs[i]->points[p].x, jobs[i]->points[p].y);
            csv += line;
        }
        const std::string name = "points" + std::to_string(i);
        vrt += "<OGRVRTLayer name=\"r" + std::to_string(i) + "\"><SrcDataSource>" +
               xmlEscaped(folder.write(name + ".csv", csv)) + "</SrcDataSource><SrcLayer>" + name +
               "</SrcLayer><LayerSRS>" + xmlEscaped(jobs[i]->source) +
               "</LayerSRS><GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\"/></OGRVRTLayer>\n";
    }
    vrt += "</OGRVRTDataSource>\n";
    const std::string in = folder.write("in.vrt", vrt);
    const CommandResult run = runCommand("ogr2ogr -skipfailures -f CSV -lco GEOMETRY=AS_XY -t_srs " +
                                         shellQuoted(target) + " " + shellQuoted(folder.pathOf("out")) + " " +
                                         shellQuoted(in) + " 2>&1");
    for (size_t i = 0; i < jobs.size(); ++i) {
        // "X,Y,id,x,y" and a line per point: X and Y empty where the point
        // could not be converted.
        const std::vector<std::string> lines =
            linesOf(readFile(folder.pathOf("out/r" + std::to_string(i) + ".csv")));
        OraclePoints& answer = answers[i];
        for (size_t p = 0; p + 1 < lines.size() && p < jobs[i]->points.size(); ++p) {
            OraclePoint point;
            const char* row = lines[p + 1].c_str();
            char* end = nullptr;
            point.x = std::strtod(row, &end);
            point.ok = end != row && *end == ',';
            if (point.ok) {
                const char* y = end + 1;
                point.y = std::strtod(y, &end);
                point.ok = end != y && *end == ',';
            }
            answer.points.push_back(point);
        }
        if (answer.points.size() != jobs[i]->points.size()) {
            answer.failure = !toolAvailable("ogr2ogr") ? missingTool("ogr2ogr")
                                                        : "ogr2ogr gave " + std::to_string(answer.points.size()) +
                                                              " points for " + std::to_string(jobs[i]->points.size()) +
                                                              " from " + jobs[i]->source + " to " + target + ":\n" +
                                                              run.output;
            answer.points.clear();
        }
    }
    return answers;
}

} // namespace

std::vector<OraclePoints> transformEach(const std::vector<TransformJob>& jobs) {
    std::vector<OraclePoints> answers(jobs.size());
    // A task per cs2cs job, and one per target of the GDAL jobs: GDAL
    // converts every source into one target in one process.
    std::map<std::string, std::vector<size_t>> gdalByTarget;
    std::vector<std::function<void()>> tasks;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i].tool == TransformJob::Tool::gdal)
            gdalByTarget[jobs[i].target].push_back(i);
        else
            tasks.push_back([&, i] {
                answers[i] = projTransform(jobs[i].source, jobs[i].target, jobs[i].points);
            });
    }
    for (const auto& group : gdalByTarget) {
        tasks.push_back([&] {
            std::vector<const TransformJob*> members;
            for (size_t i : group.second)
                members.push_back(&jobs[i]);
            const std::vector<OraclePoints> answered = gdalTransformLayers(group.first, members);
            for (size_t k = 0; k < group.second.size(); ++k)
                answers[group.second[k]] = answered[k];
        });
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < tasks.size(); i = next++)
            tasks[i]();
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
