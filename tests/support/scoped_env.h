// Environment variables set (or unset) for one test and restored afterwards.
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace fixture {

// Restores environment variables to their values from before the first Set: Set records each
// name's old value, or its absence, and the destructor sets or unsets it again. Copying is
// deleted, so each variable is restored once.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // `value` nullopt unsets the variable.
    void Set(const std::string& name, const std::optional<std::string>& value) {
        // Only the first Set of a name saves it, so after several Sets the value from before the
        // first is still the one restored.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace fixture
