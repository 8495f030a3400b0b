#include "host/hostrun/Transcript.h"

#include <sstream>

namespace hostrun {

Transcript::Transcript(std::ostream& out) : out_(out) {}

void Transcript::beginCommand(const std::string& text, bool keepInBuffer) {
    inCommand_ = false;
    put("> " + text, keepInBuffer);
    inCommand_ = true;
}

void Transcript::endCommand() { inCommand_ = false; }

void Transcript::line(const std::string& text) {
    std::istringstream lines(text);
    std::string one;
    while (std::getline(lines, one))
        put(one, true);
}

bool Transcript::takeExpected(const std::string& text) {
    const bool found = buffer_.find(text) != std::string::npos;
    buffer_.clear();
    return found;
}

void Transcript::put(const std::string& line, bool keepInBuffer) {
    const std::string indented = (inCommand_ ? "  " : "") + line + "\n";
    // Flushed line by line, so that the transcript and standard error
    // interleave in the order things happened.
    out_ << indented << std::flush;
    if (keepInBuffer)
        buffer_ += indented;
}

} // namespace hostrun
