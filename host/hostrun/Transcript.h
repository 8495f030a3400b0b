#pragma once
// What hostrun prints on standard output: each command echoed after "> ",
// and what it and the host did meanwhile indented beneath it. Lines printed
// outside any command (the plug-in loader's at the start and the end) stand
// unindented. Every line printed is also kept in the expect buffer, which
// `expect` searches and then empties, so that each `expect` sees the output
// since the previous one (its own echo left out).
//
// Thread: the user-interface thread only (the host's activity listener
// prints through it).

#include <ostream>
#include <string>

namespace hostrun {

class Transcript {
public:
    explicit Transcript(std::ostream& out);

    // Echoes a command and indents what follows beneath it. An `expect`
    // echo stays out of the expect buffer, so that it cannot find itself.
    // Commands nest (one runs inside a modal dialog that another opened):
    // echoes stand unindented, results are indented while any command runs.
    void beginCommand(const std::string& text, bool keepInBuffer = true);
    void endCommand();
    // Prints one line (a text with newlines as several lines).
    void line(const std::string& text);

    // Whether the output since the previous call holds the text; empties
    // the buffer either way.
    bool takeExpected(const std::string& text);
    // No `expect` follows: the buffer is emptied and keeps nothing more, so
    // that a long script without one holds no copy of its whole output.
    void stopKeeping();

private:
    void put(const std::string& line, bool indented, bool keepInBuffer);

    std::ostream& out_;
    int running_ = 0;  // commands begun and not ended
    std::string buffer_;
    bool keeping_ = true;
};

} // namespace hostrun
