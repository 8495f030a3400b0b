#include "toolkit/logging/LogManager.h"

#include "toolkit/Config.h"
#include "toolkit/logging/FileLogWriter.h"
#include "toolkit/logging/LogFormatter.h"
#include "toolkit/logging/LogWriter.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/logging/StdoutLogWriter.h"

#include <cstdio>
#include <memory>

namespace vantorel::toolkit {

LogManager* LogManager::instance() {
    static LogManager manager;
    return &manager;
}

void LogManager::configure(const Config& config) {
    LogManager* manager = instance();
    manager->clearWriters();

    bool stdoutEnabled = false;
    config.getBool("Logging/stdout/@enabled", stdoutEnabled);
    if (stdoutEnabled) {
        String level;
        config.getString("Logging/stdout/@level", level);
        manager->addWriter(new StdoutLogWriter(String(), new LogFormatter(), Logger::parseLevel(level)));
    }

    String path;
    if (config.getString("Logging/file", path))
        manager->addWriter(new FileLogWriter(config));

    String rootLevel;
    if (config.getString("Logging/logger/@level", rootLevel))
        Logger::root()->setLevel(Logger::parseLevel(rootLevel));
}

LogManager::LogManager() = default;

LogManager::~LogManager() { clearWriters(); }

void LogManager::addWriter(ILogWriter* writer) {
    if (!writer)
        return;
    CriticalSectionLock guard(lock_);
    uint32_t index = 0;
    if (!writers_.findIndex(writer, index))
        writers_.append(writer);
}

void LogManager::removeWriter(ILogWriter* writer) {
    CriticalSectionLock guard(lock_);
    uint32_t index = 0;
    if (!writers_.findIndex(writer, index))
        return;
    ILogWriter* last = nullptr;
    writers_.removeAt(writers_.count() - 1, &last);
    if (last != writer) {
        writers_.removeAt(index);
        writers_.insertAt(index, last);
    }
}

void LogManager::clearWriters() {
    CriticalSectionLock guard(lock_);
    ILogWriter* writer = nullptr;
    while (writers_.removeAt(writers_.count() - 1, &writer))
        delete writer;
}

void LogManager::write(LogEntry* entry) {
    if (!entry)
        return;
    std::unique_ptr<LogEntry> owned(entry);
    CriticalSectionLock guard(lock_);
    // The count is read on every turn: a writer may log from its own write,
    // which comes back here on the same thread.
    for (uint32_t i = 0; i < writers_.count(); ++i) {
        try {
            offer(*writers_[i], *owned);
        } catch (...) {
            std::fprintf(stderr, "failed to write entry: %s\n", owned->message.c_str());
        }
    }
}

uint32_t LogManager::writerCount() const {
    CriticalSectionLock guard(lock_);
    return writers_.count();
}

void LogManager::offer(ILogWriter& writer, const LogEntry& entry) {
    if (!writer.isOpen() || writer.level() < entry.kind || !writer.passesFilter(entry.loggerName))
        return;
    ILogFormatter* formatter = writer.formatter();
    writer.write(formatter ? formatter->format(entry) : entry.message);
}

} // namespace vantorel::toolkit
