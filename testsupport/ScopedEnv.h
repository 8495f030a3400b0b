#pragma once
// Environment variables set or unset for one test.

#include <map>
#include <optional>
#include <string>

namespace vantorel::testing {

// Sets or unsets environment variables, restoring each to what it was when
// the object first changed it. Process-wide: use it only while no other
// thread reads the environment.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // A missing value unsets the variable.
    void set(const std::string& name, const std::optional<std::string>& value);

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace vantorel::testing
