#include "host/hostrun/WindowCommands.h"

#include "host/hostrun/Commands.h"
#include "host/hostrun/Transcript.h"

namespace hostrun {

namespace {

// Without windows on screen there is nothing to look at or press.
class NoWindowCommands : public WindowCommands {
public:
    std::vector<std::string> showWindows() override { throw needsWindows("show windows"); }
    void answer(const std::string&) override { throw needsWindows("answer"); }
    void type(const std::string&) override { throw needsWindows("type"); }
    void snapshot(const std::string&) override { throw needsWindows("snapshot"); }
    void interact(Transcript& transcript) override {
        transcript.line("no display: nothing to hand over, the session goes on");
    }
    void closeModalWindows() override {}

private:
    static CommandFailure needsWindows(const std::string& command) {
        return CommandFailure(command + " needs windows: no display, or --no-windows");
    }
};

// Windows are on screen, but reading and pressing their widgets is not part
// of this program yet: each command says so rather than doing nothing.
class PendingWindowCommands : public WindowCommands {
public:
    std::vector<std::string> showWindows() override { throw notYet("show windows"); }
    void answer(const std::string&) override { throw notYet("answer"); }
    void type(const std::string&) override { throw notYet("type"); }
    void snapshot(const std::string&) override { throw notYet("snapshot"); }
    void interact(Transcript&) override { throw notYet("interact"); }
    void closeModalWindows() override {}

private:
    static CommandFailure notYet(const std::string& command) {
        return CommandFailure(command + ": the window commands are not available in this build");
    }
};

} // namespace

std::unique_ptr<WindowCommands> makeWindowCommands(bool windowsOn) {
    if (windowsOn)
        return std::make_unique<PendingWindowCommands>();
    return std::make_unique<NoWindowCommands>();
}

} // namespace hostrun
