#pragma once
// Setting records: one preference value together with its default and its
// registry value name under the preferences key. Building a record reads its
// value from the registry (the default when the value is missing or cannot
// be read; the key is created by the attempt).
//
// Thread: a record is read from worker threads (the peer server's folder of
// received packages) while the user-interface thread replaces it, so each
// record guards its value with a lock of its own: value() copies the value
// out under it and only UserPreferences' setters store under it. The lock is
// never held while the registry is written or observers are notified, and
// no other lock is taken while it is held.

#include "toolkit/String.h"

#include <cstdint>
#include <mutex>

namespace vantorel::plugin {

class UserPreferences;

template <class T>
class SettingRecord {
public:
    // Stores the default and the name, then reads the value. The name must
    // outlive the record (the records are given string literals).
    SettingRecord(const T& defaultValue, const char16_t* name);
    SettingRecord(const SettingRecord&) = delete;
    SettingRecord& operator=(const SettingRecord&) = delete;

    // A copy of the current value.
    T value() const {
        std::lock_guard<std::mutex> guard(lock_);
        return value_;
    }
    const T& defaultValue() const { return default_; }
    const char16_t* name() const { return name_; }

private:
    friend class UserPreferences;

    // Stores the new value; returns the one it replaced.
    T exchange(const T& value) {
        std::lock_guard<std::mutex> guard(lock_);
        T previous = value_;
        value_ = value;
        return previous;
    }

    mutable std::mutex lock_;
    T value_;
    const T default_;
    const char16_t* const name_;
};

using BoolSetting = SettingRecord<bool>;
using IntSetting = SettingRecord<int32_t>;
using DoubleSetting = SettingRecord<double>;
using StringSetting = SettingRecord<toolkit::String>;

// The keys below HKEY_CURRENT_USER.
extern const char16_t* const kPreferencesKey;   // every setting unless noted
extern const char16_t* const kCustomAnnotKey;   // five annotation-drawing values
extern const char16_t* const kFormsListKey;     // the user's registered forms

// Reads of one REG_SZ value, creating the key. out receives the value or,
// when it is missing (for numbers also when empty), the default; the result
// says whether the value was used. Booleans: any text but exactly "false" is
// true. Integers: the leading decimal number ("12abc" 12, "abc" 0). Reals:
// the leading number in the "C" locale ("abc" 0). Texts: an empty value is
// the empty text.
bool readSetting(bool& out, const toolkit::String& key, const toolkit::String& name, bool defaultValue);
bool readSetting(int32_t& out, const toolkit::String& key, const toolkit::String& name, int32_t defaultValue);
bool readSetting(double& out, const toolkit::String& key, const toolkit::String& name, double defaultValue);
bool readSetting(toolkit::String& out, const toolkit::String& key, const toolkit::String& name,
                 const toolkit::String& defaultValue);

// Writes of one REG_SZ value, creating the key: "true"/"false", decimal text,
// "%.16g" in the "C" locale, the text itself. True on success.
bool writeSetting(const toolkit::String& key, const toolkit::String& name, bool value);
bool writeSetting(const toolkit::String& key, const toolkit::String& name, int32_t value);
bool writeSetting(const toolkit::String& key, const toolkit::String& name, double value);
bool writeSetting(const toolkit::String& key, const toolkit::String& name, const toolkit::String& value);

template <class T>
SettingRecord<T>::SettingRecord(const T& defaultValue, const char16_t* name) : default_(defaultValue), name_(name) {
    readSetting(value_, kPreferencesKey, name_, default_);
}

} // namespace vantorel::plugin
