#pragma once
// An environment variable set for one test and put back as it was afterwards:
// a later test of the same process must not find it pointing at a folder
// that has since been removed.
#include <cstdlib>
#include <optional>
#include <string>

namespace kelvra::test {

class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* before = std::getenv(name_.c_str())) before_ = before;
        setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (before_) {
            setenv(name_.c_str(), before_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    void set(const std::string& value) { setenv(name_.c_str(), value.c_str(), 1); }

private:
    const std::string name_;
    std::optional<std::string> before_;
};

}  // namespace kelvra::test
