#pragma once
// Named options and plain arguments parsed from a converter's option text,
// for example: -pg=2 -mf:0 --title='two words' -merge file.twx

#include "toolkit/HashTable.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"

namespace vantorel::toolkit {

class OptionSet {
public:
    struct Entry {
        String name;
        String value;
    };

    // Never fails: malformed text gives plain arguments or options with
    // empty values.
    explicit OptionSet(const String& text);
    OptionSet(const OptionSet&) = delete;
    OptionSet& operator=(const OptionSet&) = delete;
    ~OptionSet();

    // The option's value (empty for a bare option), or null when absent.
    const String* find(const String& name) const;
    // Absent: the default; bare: true; "true"/"yes" and "false"/"no" in any
    // ASCII case; a whole number (decimal, 0 octal, 0x hexadecimal): whether
    // it is non-zero; anything else: the default.
    bool getBool(const String& name, bool defaultValue) const;
    // Option "mf" as a whole signed number, else -1.
    int mapframeIndex() const;
    // Option "pg" as a whole unsigned number, else 0.
    uint32_t pageIndex() const;

    const StringVec& arguments() const { return arguments_; }
    const String& text() const { return text_; }
    uint32_t optionCount() const { return options_.count(); }

private:
    void parse(const std::string& text);
    void addToken(std::string token);
    void setOption(const std::string& name, const std::string& value);

    StringVec arguments_;
    HashTable options_;
    String text_;
};

// Parses a whole number in prefix notation: decimal, octal with a leading 0,
// hexadecimal with a leading 0x or 0X, after an optional sign when signed.
// False for anything else, including out-of-range values.
bool parsePrefixedInteger(const char* text, bool allowSign, long long& value);

} // namespace vantorel::toolkit
