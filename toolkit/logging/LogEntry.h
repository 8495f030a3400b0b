#pragma once
// One logged event and the severity scale shared by entries, loggers and
// writers. An entry passes a level when its kind is less than or equal to
// the level, so level 0 passes nothing and level 8 everything.

#include "toolkit/String.h"

#include <cstdint>

namespace vantorel::toolkit {

enum LogKind : int32_t {
    kLogNothing = 0,
    kLogCritical = 1,
    kLogError = 2,
    kLogWarning = 3,
    kLogInfo = 4,
    kLogDebug = 5,
    kLogBeginBlock = 6,
    kLogEndBlock = 7,
    kLogEverything = 8,
};

// Made by a logger, handed with ownership to the log manager, which deletes
// it once every writer has seen it.
struct LogEntry {
    // The process id is taken here, when the event happens.
    LogEntry(int32_t kind, const String& message, const String& loggerName, const String& function, int32_t line);

    String message;
    String loggerName;
    // Where the call came from, in practice the qualified function name.
    String function;
    int32_t line;
    int32_t kind;
    int32_t processId;
};

} // namespace vantorel::toolkit
