#include "testsupport/RunningCommand.h"

#include <sys/wait.h>

namespace vantorel::testing {

RunningCommand::RunningCommand(const std::string& command)
    : pipe_(popen(("echo $$; exec " + command + " 2>&1").c_str(), "r")) {
    if (!pipe_)
        return;
    try {
        pid_ = std::stoi(readLine());
    } catch (...) {
        pid_ = 0;
    }
}

RunningCommand::~RunningCommand() {
    if (pipe_)
        pclose(pipe_);
}

bool RunningCommand::readUntil(const std::string& text, std::size_t from) {
    while (output_.find(text, from) == std::string::npos) {
        const std::string line = readLine();
        if (line.empty())
            return false;
        output_ += line;
    }
    return true;
}

int RunningCommand::finish() {
    if (!pipe_)
        return -1;
    for (std::string line; !(line = readLine()).empty();)
        output_ += line;
    const int status = pclose(pipe_);
    pipe_ = nullptr;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RunningCommand::readLine() {
    char buffer[4096];
    return pipe_ && std::fgets(buffer, sizeof buffer, pipe_) ? buffer : "";
}

std::string restOfLine(const std::string& text, const std::string& prefix, std::size_t from) {
    const std::size_t at = text.find(prefix, from);
    if (at == std::string::npos)
        return "";
    const std::size_t start = at + prefix.size();
    return text.substr(start, text.find('\n', start) - start);
}

} // namespace vantorel::testing
