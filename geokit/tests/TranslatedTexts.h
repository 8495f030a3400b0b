#pragma once
// Translations of a text domain for the life of an instance: a message
// catalog (.mo) is written to a temporary folder, the domain is bound to it
// and the messages locale is switched to a non-"C" one (gettext translates
// nothing in "C"), with LANGUAGE naming the catalog's language. Everything
// is put back on destruction. Process-wide: use it only while no other
// thread translates.

#include "testsupport/TempFolder.h"

#include <libintl.h>
#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

class TranslatedTexts {
public:
    TranslatedTexts(const char* domain, const std::map<std::string, std::string>& translations) : domain_(domain) {
        folder_.write("xx/LC_MESSAGES/" + std::string(domain) + ".mo", catalogOf(translations));
        const char* previousLocale = setlocale(LC_MESSAGES, nullptr);
        previousLocale_ = previousLocale ? previousLocale : "C";
        if (!setlocale(LC_MESSAGES, "de_DE.utf8") && !setlocale(LC_MESSAGES, "C.utf8"))
            return;
        if (const char* language = getenv("LANGUAGE"))
            previousLanguage_ = language;
        setenv("LANGUAGE", "xx", 1);
        const char* previousFolder = bindtextdomain(domain, nullptr);
        previousFolder_ = previousFolder ? previousFolder : "";
        bindtextdomain(domain, folder_.path().c_str());
        active_ = true;
    }

    ~TranslatedTexts() {
        if (active_) {
            bindtextdomain(domain_.c_str(), previousFolder_.c_str());
            if (previousLanguage_)
                setenv("LANGUAGE", previousLanguage_->c_str(), 1);
            else
                unsetenv("LANGUAGE");
        }
        if (!previousLocale_.empty())
            setlocale(LC_MESSAGES, previousLocale_.c_str());
    }
    TranslatedTexts(const TranslatedTexts&) = delete;
    TranslatedTexts& operator=(const TranslatedTexts&) = delete;

    bool active() const { return active_; }

private:
    // The GNU catalog layout: a header, the tables of original and of
    // translated texts (length and offset each, originals in byte order,
    // as gettext searches them), then the texts with their terminators.
    static std::string catalogOf(std::map<std::string, std::string> translations) {
        translations[""] = "Content-Type: text/plain; charset=UTF-8\n";
        const uint32_t count = uint32_t(translations.size());
        const uint32_t originals = 28, translated = originals + 8 * count;
        std::string tables, texts;
        uint32_t offset = translated + 8 * count;
        auto add = [&](const std::string& text) {
            append(tables, uint32_t(text.size()));
            append(tables, offset);
            texts += text;
            texts += '\0';
            offset += uint32_t(text.size()) + 1;
        };
        for (const auto& entry : translations)
            add(entry.first);
        for (const auto& entry : translations)
            add(entry.second);
        std::string header;
        for (uint32_t word : {0x950412deu, 0u, count, originals, translated, 0u, offset})
            append(header, word);
        return header + tables + texts;
    }

    static void append(std::string& out, uint32_t word) {
        for (int i = 0; i < 4; ++i)
            out += char((word >> (8 * i)) & 0xFF);
    }

    std::string domain_;
    const vantorel::testing::TempFolder folder_{"translated-texts"};
    std::string previousLocale_;
    std::optional<std::string> previousLanguage_;
    std::string previousFolder_;
    bool active_ = false;
};
