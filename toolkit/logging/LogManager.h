#pragma once
// The process's one log manager: the list of writers and the path every
// entry takes to them. All operations may be called from any thread; one
// recursive lock serialises the write path with adding, removing and
// clearing writers, so a writer that removeWriter has returned for is no
// longer in use and may be deleted by its owner.

#include "toolkit/Semaphore.h"
#include "toolkit/TypedVec.h"
#include "toolkit/logging/LogEntry.h"
#include "toolkit/logging/LogWriter.h"

namespace vantorel::toolkit {

class Config;

class ILogManager {
public:
    virtual ~ILogManager() = default;

    virtual void addWriter(ILogWriter* writer) = 0;
    virtual void removeWriter(ILogWriter* writer) = 0;
    virtual void clearWriters() = 0;
    // Takes ownership of the entry.
    virtual void write(LogEntry* entry) = 0;
};

class LogManager : public ILogManager {
public:
    // The process's manager, made on first use and destroyed at process exit
    // together with every writer still registered.
    static LogManager* instance();

    // Replaces the writers with those the "Logging" keys ask for and sets the
    // root logger's level from "Logging/logger/@level" when present.
    static void configure(const Config& config);

    LogManager();
    // Deletes every writer still registered.
    ~LogManager() override;

    // Appends the writer unless it is already registered; the manager then
    // owns it until removeWriter hands it back.
    void addWriter(ILogWriter* writer) override;
    // Takes the writer out (the last one moves into its place) without
    // deleting it.
    void removeWriter(ILogWriter* writer) override;
    // Deletes every writer and empties the list.
    void clearWriters() override;
    // Offers the entry to every writer in list order, then deletes it. A
    // writer that throws is reported on standard error and skipped.
    void write(LogEntry* entry) override;

    uint32_t writerCount() const;

private:
    void offer(ILogWriter& writer, const LogEntry& entry);

    mutable CriticalSection lock_;
    TypedVec<ILogWriter> writers_{-1, 64, false};
};

} // namespace vantorel::toolkit
