#include "twx/TwxImportReport.h"

#include "toolkit/UtfSeq.h"
#include "toolkit/logging/Logger.h"

#include <string>

namespace vantorel::twx {

void TwxImportReport::leftOut(const toolkit::String& singular, const toolkit::String& plural, int line,
                              const toolkit::String& detail, int count) {
    if (count < 1)
        return;
    Kind* kind = nullptr;
    for (Kind& known : kinds_)
        if (known.singular == singular)
            kind = &known;
    if (!kind) {
        kinds_.push_back(Kind{singular, plural, 0});
        kind = &kinds_.back();
    }
    kind->count += count;
    std::string message =
        "Import: " + std::to_string(count) + " " + (count == 1 ? singular : plural).toStdString();
    if (line > 0)
        message += " at line " + std::to_string(line);
    if (!detail.isEmpty())
        message += ": " + detail.toStdString();
    toolkit::Logger::get("vantorel::twx::Import")->warning(toolkit::String(message), "TwxImportReport::leftOut",
                                                            __LINE__);
}

int TwxImportReport::total() const {
    int sum = 0;
    for (const Kind& kind : kinds_)
        sum += kind.count;
    return sum;
}

std::vector<toolkit::String> TwxImportReport::lines() const {
    std::vector<toolkit::String> result;
    for (const Kind& kind : kinds_)
        result.emplace_back(std::to_string(kind.count) + " " +
                            (kind.count == 1 ? kind.singular : kind.plural).toStdString());
    return result;
}

std::string TwxImportReport::excerpt(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes)
        return std::string(text);
    size_t cut = maxBytes;
    while (cut > 0 && toolkit::utf8::isContinuation(static_cast<unsigned char>(text[cut])))
        --cut;
    return std::string(text.substr(0, cut)) + "...";
}

} // namespace vantorel::twx
