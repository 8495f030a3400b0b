/*
 * Builds a formatter that leaves just the message text, hands it to the base writer, and strips
 * line ends before a line goes to the message box.
 */
#include "plugin/menus/AcroLogWriter.h"

#include "guikit/MessageBoxes.h"
#include "toolkit/logging/LogFormatter.h"

#include <string>

namespace vantorel::libacro {

namespace {

// The new formatter goes to the base class constructor as a raw pointer, and no other pointer to
// it is kept here.
toolkit::LogFormatter* bareFormatter() {
    auto* formatter = new toolkit::LogFormatter();
    formatter->setShowSeverity(false);
    formatter->setShowProcessId(false);
    formatter->setShowDate(false);
    formatter->setShowTime(false);
    formatter->setShowSource(false);
    formatter->setShowFunction(false);
    return formatter;
}

} // namespace

AcroLogWriter::AcroLogWriter(const toolkit::Config& config)
    : ILogWriter(toolkit::String(), bareFormatter(), toolkit::kLogError) {
    // enabled_ is already false when the body runs, so a key that getBool leaves unanswered means
    // disabled.
    config.getBool("Logging/Acrobat/@enabled", enabled_);
}

AcroLogWriter::~AcroLogWriter() = default;

bool AcroLogWriter::write(const toolkit::String& line) {
    // The formatter ends every line with a line feed; a box needs none.
    std::string text = line.toStdString();
    // "failed\r\n" becomes "failed"; line ends inside the text stay.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    guikit::messageBoxUtf8(text);
    return true;
}

} // namespace vantorel::libacro
