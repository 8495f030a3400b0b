/*
 * Writes the transcript line by line and keeps a searchable copy until told to stop.
 */
#include "host/hostrun/Transcript.h"

#include <sstream>

namespace hostrun {

Transcript::Transcript(std::ostream& out) : out_(out) {}

void Transcript::beginCommand(const std::string& text, bool keepInBuffer) {
    put("> " + text, false, keepInBuffer);
    // Raised after the command's own line, so that only its output is indented.
    ++running_;
}

void Transcript::endCommand() {
    if (running_ > 0)
        --running_;
}

void Transcript::line(const std::string& text) {
    std::istringstream lines(text);
    std::string one;
    // Empty text prints nothing; "a\nb" prints two lines.
    while (std::getline(lines, one))
        put(one, running_ > 0, true);
}

bool Transcript::takeExpected(const std::string& text) {
    const bool found = buffer_.find(text) != std::string::npos;
    // Cleared even on a miss, so the next search sees only later output.
    buffer_.clear();
    return found;
}

void Transcript::stopKeeping() {
    keeping_ = false;
    // Swapping gives the memory back, which clear need not do.
    std::string().swap(buffer_);
}

void Transcript::put(const std::string& line, bool indent, bool keepInBuffer) {
    const std::string indented = (indent ? "  " : "") + line + "\n";
    // Flushed line by line, so that the transcript and standard error
    // interleave in the order things happened.
    out_ << indented << std::flush;
    if (keepInBuffer && keeping_)
        buffer_ += indented;
}

} // namespace hostrun
