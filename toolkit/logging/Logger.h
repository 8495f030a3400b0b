#pragma once
// Named loggers. Code asks for the logger of a name (usually its qualified
// class or function name, parts joined by "::") and calls one operation per
// severity; an admitted call becomes a LogEntry for the process's log
// manager. A new logger takes, once, the level of its nearest existing
// ancestor ("a::b" for "a::b::c", then "a"), else the root logger's.
//
// Every operation may be called from any thread.

#include "toolkit/String.h"
#include "toolkit/logging/LogEntry.h"

#include <atomic>
#include <cstdint>

namespace vantorel::toolkit {

class ILogManager;

class ILogger {
public:
    virtual ~ILogger() = default;

    virtual int32_t level() const = 0;
    virtual void setLevel(int32_t level) = 0;

    // Each takes the message, the caller's function name and line.
    virtual void beginBlock(const String& message, const String& function, int32_t line) = 0;
    virtual void endBlock(const String& message, const String& function, int32_t line) = 0;
    virtual void error(const String& message, const String& function, int32_t line) = 0;
    virtual void warning(const String& message, const String& function, int32_t line) = 0;
    virtual void info(const String& message, const String& function, int32_t line) = 0;
    virtual void debug(const String& message, const String& function, int32_t line) = 0;
    virtual void critical(const String& message, const String& function, int32_t line) = 0;

    // Takes ownership of the entry.
    virtual void log(LogEntry* entry) = 0;
    virtual void log(int32_t kind, const String& message, const String& function, int32_t line) = 0;

    virtual bool isErrorEnabled() const = 0;
    virtual bool isCriticalEnabled() const = 0;
    virtual bool isWarningEnabled() const = 0;
    virtual bool isInfoEnabled() const = 0;
    virtual bool isDebugEnabled() const = 0;
};

class Logger : public ILogger {
public:
    // The logger of that name, made on first use. Loggers live until the
    // process exits; the pointer stays valid until then.
    static Logger* get(const String& name);
    // The logger of the empty name.
    static Logger* root();
    // "critical" 1, "error" 2, "warn" or "warning" 3, "info" 4, "debug" 5,
    // "log" 8, ASCII case ignored; any other text 0.
    static int32_t parseLevel(const String& name);

    Logger(const String& name, ILogManager* manager);
    ~Logger() override;

    const String& name() const { return name_; }

    int32_t level() const override { return level_.load(std::memory_order_relaxed); }
    void setLevel(int32_t level) override { level_.store(level, std::memory_order_relaxed); }

    // Begin and end block entries are admitted at level info.
    void beginBlock(const String& message, const String& function, int32_t line) override;
    void endBlock(const String& message, const String& function, int32_t line) override;
    void error(const String& message, const String& function, int32_t line) override;
    void warning(const String& message, const String& function, int32_t line) override;
    void info(const String& message, const String& function, int32_t line) override;
    void debug(const String& message, const String& function, int32_t line) override;
    void critical(const String& message, const String& function, int32_t line) override;

    // Writes the entry when the level admits its kind, else deletes it.
    void log(LogEntry* entry) override;
    // Nothing for a kind outside 1 to 8 or above the level; otherwise the
    // operation of that kind (8, "everything", logs as debug).
    void log(int32_t kind, const String& message, const String& function, int32_t line) override;

    bool isErrorEnabled() const override { return level() > kLogCritical; }
    bool isCriticalEnabled() const override { return level() > kLogNothing; }
    bool isWarningEnabled() const override { return level() > kLogError; }
    bool isInfoEnabled() const override { return level() > kLogWarning; }
    bool isDebugEnabled() const override { return level() > kLogInfo; }

private:
    // Builds and writes an entry of that kind when the level reaches the
    // threshold.
    void emit(int32_t threshold, int32_t kind, const String& message, const String& function, int32_t line);

    std::atomic<int32_t> level_{kLogError};
    String name_;
    ILogManager* manager_;
};

} // namespace vantorel::toolkit
