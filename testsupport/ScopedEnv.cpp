/*
 * Changes environment variables through set, which notes the earlier values in saved_ for the
 * destructor to put back.
 */
#include "testsupport/ScopedEnv.h"

#include <cstdlib>

namespace vantorel::testing {

namespace {

void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace

ScopedEnv::~ScopedEnv() {
    for (const auto& [name, value] : saved_)
        apply(name, value);
}

void ScopedEnv::set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change is noted: after "1" and then "2", the value before "1" returns.
    if (!saved_.count(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    apply(name, value);
}

} // namespace vantorel::testing
