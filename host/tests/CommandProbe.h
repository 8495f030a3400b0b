#pragma once
// Procedures of menu items and tool buttons for the tests: they count their
// calls in the client data (a CommandProbe) and answer its flags.

namespace hosttest {

struct CommandProbe {
    bool enabled = true;
    bool marked = false;
    int enabledAsked = 0;
    int runs = 0;
};

inline void runProbe(void* d) { ++static_cast<CommandProbe*>(d)->runs; }
inline bool enabledProbe(void* d) {
    auto* p = static_cast<CommandProbe*>(d);
    ++p->enabledAsked;
    return p->enabled;
}
inline bool markedProbe(void* d) { return static_cast<CommandProbe*>(d)->marked; }

} // namespace hosttest
