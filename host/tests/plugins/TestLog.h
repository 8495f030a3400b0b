#pragma once
// How the test plug-ins tell the test what they did: the test publishes the
// table "TEST:LOG" (version 1) before loading them; selector 1 takes a line.
// Each module numbers its lines with a counter of its own (TestLog.cpp is
// compiled into every module), so the numbers show whether modules share
// static state.

#include <cstdint>
#include <string>

namespace testplugins {

constexpr const char* LogTableName = "TEST:LOG";
constexpr std::uint32_t LogTableVersion = 1;
constexpr std::uint32_t LogSelectorLine = 1;
using LogLineProc = void (*)(const char* line);

// Sends "<module> <n> <text>", n counting this module's lines from 1.
void logLine(const char* module, const std::string& text);

} // namespace testplugins
