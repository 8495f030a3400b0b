#pragma once
// Turns a log entry into one line of text: indentation by open blocks,
// severity marker, process id, time stamp, source, message, newline. Each
// formatter counts the blocks of the entries it formats itself, so every
// writer indents by what it has shown.

#include "toolkit/String.h"
#include "toolkit/logging/LogEntry.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vantorel::toolkit {

class ILogFormatter {
public:
    virtual ~ILogFormatter() = default;

    virtual String format(const LogEntry& entry) = 0;
    virtual void setShowTime(bool on) = 0;
    virtual void setShowDate(bool on) = 0;
    virtual bool showTime() const = 0;
    virtual bool showDate() const = 0;
    virtual void setShowProcessId(bool on) = 0;
    virtual void setShowSeverity(bool on) = 0;
    virtual bool showProcessId() const = 0;
    virtual bool showSeverity() const = 0;
    virtual void setShowSource(bool on) = 0;
    virtual void setShowFunction(bool on) = 0;
    virtual bool showSource() const = 0;
    virtual bool showFunction() const = 0;
};

class LogFormatter : public ILogFormatter {
public:
    // Time, source, function and severity shown; date and process id not.
    LogFormatter();

    // The line in UTF-8, ending with a newline. A begin-block entry is
    // indented one step deeper than the lines before it, the lines after an
    // end-block entry one step less; the depth never goes below 0. Safe to
    // call from several threads.
    String format(const LogEntry& entry) override;

    void setShowTime(bool on) override { showTime_ = on; }
    void setShowDate(bool on) override { showDate_ = on; }
    bool showTime() const override { return showTime_; }
    bool showDate() const override { return showDate_; }
    void setShowProcessId(bool on) override { showProcessId_ = on; }
    void setShowSeverity(bool on) override { showSeverity_ = on; }
    bool showProcessId() const override { return showProcessId_; }
    bool showSeverity() const override { return showSeverity_; }
    void setShowSource(bool on) override { showSource_ = on; }
    void setShowFunction(bool on) override { showFunction_ = on; }
    bool showSource() const override { return showSource_; }
    bool showFunction() const override { return showFunction_; }

    // The codec id of the lines (always UTF-8).
    int32_t encoding() const { return encoding_; }
    // Blocks open at the moment.
    uint16_t depth() const;
    uint16_t indentWidth() const { return indentWidth_; }

private:
    void appendSeverity(String& line, int32_t kind) const;
    void appendTimeStamp(String& line) const;
    void appendSource(String& line, const LogEntry& entry) const;

    std::atomic<bool> showDate_{false};
    std::atomic<bool> showTime_{true};
    std::atomic<bool> showSource_{true};
    std::atomic<bool> showFunction_{true};
    std::atomic<bool> showSeverity_{true};
    std::atomic<bool> showProcessId_{false};
    int32_t encoding_;
    mutable std::mutex depthMutex_;
    uint16_t depth_ = 0;
    uint16_t indentWidth_ = 3;
};

} // namespace vantorel::toolkit
