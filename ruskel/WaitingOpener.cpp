#include "ruskel/WaitingOpener.h"

#include "platform/RunProgram.h"

namespace vantorel::ruskel {

bool WaitingOpener::open(const std::string& target) {
    lastStatus_ = platform::runProgramAndWait(platform::shellOpenCommand(target));
    return lastStatus_ == 0;
}

} // namespace vantorel::ruskel
