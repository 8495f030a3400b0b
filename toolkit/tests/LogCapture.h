#pragma once
// Test helpers for code that logs: a writer that keeps its lines, a guard
// that registers a writer with the process's log manager for one scope, and
// a capture that collects the formatted lines between start and stop.

#include "toolkit/logging/LogFormatter.h"
#include "toolkit/logging/LogManager.h"
#include "toolkit/logging/LogWriter.h"

#include <mutex>
#include <string>
#include <vector>

namespace vantorel::toolkit {

// Keeps every line it is given.
class CollectingWriter : public ILogWriter {
public:
    explicit CollectingWriter(int32_t level = kLogEverything, const String& filter = String(),
                              ILogFormatter* formatter = nullptr)
        : ILogWriter(filter, formatter, level) {}

    bool isOpen() const override { return true; }
    bool write(const String& line) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line.toStdString());
        return true;
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Registers a writer with the process's manager for one scope; takes it out
// and deletes it afterwards.
template <class W>
class Registered {
public:
    explicit Registered(W* writer) : writer_(writer) { LogManager::instance()->addWriter(writer_); }
    ~Registered() {
        LogManager::instance()->removeWriter(writer_);
        delete writer_;
    }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;
    W* operator->() const { return writer_; }
    W* get() const { return writer_; }

private:
    W* writer_;
};

// Every formatted line (each ends with its line feed) logged between start
// and stop.
class LogCapture {
public:
    ~LogCapture() { stop(); }
    void start() {
        stop();
        writer_ = new CollectingWriter(kLogEverything, String(), new LogFormatter());
        LogManager::instance()->addWriter(writer_);
    }
    std::string stop() {
        std::string text;
        if (!writer_)
            return text;
        LogManager::instance()->removeWriter(writer_);
        for (const std::string& line : writer_->lines())
            text += line;
        delete writer_;
        writer_ = nullptr;
        return text;
    }

private:
    CollectingWriter* writer_ = nullptr;
};

} // namespace vantorel::toolkit
