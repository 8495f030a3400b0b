#include "toolkit/logging/Logger.h"

#include "toolkit/TypedMap.h"
#include "toolkit/logging/LogManager.h"

#include <mutex>
#include <string>

namespace vantorel::toolkit {

namespace {

// The process's loggers by name, made on first use; the map owns them and
// deletes them at process exit.
struct LoggerRegistry {
    std::mutex mutex;
    TypedMap<String, Logger> loggers{1.0, true};
};

LoggerRegistry& registry() {
    static LoggerRegistry instance;
    return instance;
}

Logger* findOrCreate(LoggerRegistry& reg, const String& name);

// The level a new logger starts with: its nearest existing ancestor's, found
// by cutting the name at "::" from the right, else the root logger's.
int32_t inheritedLevel(LoggerRegistry& reg, const String& name) {
    const std::string text = name.toStdString();
    long i = long(text.rfind(':'));
    while (i >= 0) {
        // The part before the "::" whose second ':' is at i.
        const long cut = i >= 1 ? i - 1 : 0;
        if (Logger* ancestor = reg.loggers.find(String(text.substr(0, size_t(cut)))))
            return ancestor->level();
        if (i <= 2)
            break;
        i = long(text.rfind(':', size_t(i - 3)));
    }
    return findOrCreate(reg, String())->level();
}

Logger* findOrCreate(LoggerRegistry& reg, const String& name) {
    if (Logger* existing = reg.loggers.find(name))
        return existing;
    auto* logger = new Logger(name, LogManager::instance());
    reg.loggers.put(name, logger);
    if (!name.isEmpty())
        logger->setLevel(inheritedLevel(reg, name));
    return logger;
}

bool equalsNoCase(const String& a, const char* b) { return compareNoCase(a.c_str(), b) == 0; }

} // namespace

Logger* Logger::get(const String& name) {
    LoggerRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    return findOrCreate(reg, name);
}

Logger* Logger::root() { return get(String()); }

int32_t Logger::parseLevel(const String& name) {
    static const struct {
        const char* name;
        int32_t level;
    } kLevels[] = {{"critical", kLogCritical}, {"error", kLogError}, {"warn", kLogWarning},
                   {"warning", kLogWarning},   {"info", kLogInfo},   {"debug", kLogDebug},
                   {"log", kLogEverything}};
    for (const auto& entry : kLevels) {
        if (equalsNoCase(name, entry.name))
            return entry.level;
    }
    return kLogNothing;
}

Logger::Logger(const String& name, ILogManager* manager) : name_(name), manager_(manager) {}

Logger::~Logger() = default;

void Logger::emit(int32_t threshold, int32_t kind, const String& message, const String& function, int32_t line) {
    if (level() >= threshold)
        manager_->write(new LogEntry(kind, message, name_, function, line));
}

void Logger::beginBlock(const String& message, const String& function, int32_t line) {
    emit(kLogInfo, kLogBeginBlock, message, function, line);
}

void Logger::endBlock(const String& message, const String& function, int32_t line) {
    emit(kLogInfo, kLogEndBlock, message, function, line);
}

void Logger::error(const String& message, const String& function, int32_t line) {
    emit(kLogError, kLogError, message, function, line);
}

void Logger::warning(const String& message, const String& function, int32_t line) {
    emit(kLogWarning, kLogWarning, message, function, line);
}

void Logger::info(const String& message, const String& function, int32_t line) {
    emit(kLogInfo, kLogInfo, message, function, line);
}

void Logger::debug(const String& message, const String& function, int32_t line) {
    emit(kLogDebug, kLogDebug, message, function, line);
}

void Logger::critical(const String& message, const String& function, int32_t line) {
    emit(kLogCritical, kLogCritical, message, function, line);
}

void Logger::log(LogEntry* entry) {
    if (!entry)
        return;
    if (level() >= entry->kind)
        manager_->write(entry);
    else
        delete entry;
}

void Logger::log(int32_t kind, const String& message, const String& function, int32_t line) {
    if (kind < kLogCritical || kind > kLogEverything || level() < kind)
        return;
    switch (kind) {
    case kLogCritical: critical(message, function, line); break;
    case kLogError: error(message, function, line); break;
    case kLogWarning: warning(message, function, line); break;
    case kLogInfo: info(message, function, line); break;
    case kLogBeginBlock: beginBlock(message, function, line); break;
    case kLogEndBlock: endBlock(message, function, line); break;
    default: debug(message, function, line); break;
    }
}

} // namespace vantorel::toolkit
