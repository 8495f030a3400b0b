#pragma once
// Log lines gathered in the twx tests. Loggers pass only errors unless
// told otherwise: while a capture lives, the loggers it names pass
// warnings too, and every line written reaches it.

#include "toolkit/logging/LogManager.h"
#include "toolkit/logging/Logger.h"
#include "twx/TwxLogWriter.h"

#include <string>
#include <utility>
#include <vector>

namespace vantorel::twx::testing {

class LogCapture {
public:
    // The loggers of these names pass warnings; an empty name is the root
    // logger, whose level the others inherit when made.
    explicit LogCapture(std::vector<const char*> names) {
        for (const char* name : names) {
            toolkit::Logger* logger = *name ? toolkit::Logger::get(name) : toolkit::Logger::root();
            loggers_.emplace_back(logger, logger->level());
            logger->setLevel(toolkit::kLogWarning);
        }
        toolkit::LogManager::instance()->addWriter(&writer_);
    }
    ~LogCapture() {
        toolkit::LogManager::instance()->removeWriter(&writer_);
        for (const auto& [logger, level] : loggers_)
            logger->setLevel(level);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line so far, each ended by a line feed.
    std::string all() const {
        std::string text;
        const toolkit::StringVec lines = writer_.lines();
        for (uint32_t i = 0; i < lines.count(); ++i)
            text += std::string(lines.at(i)->c_str()) + "\n";
        return text;
    }

private:
    std::vector<std::pair<toolkit::Logger*, int32_t>> loggers_;
    TwxLogWriter writer_;
};

} // namespace vantorel::twx::testing
