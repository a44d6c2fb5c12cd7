#pragma once

#include "fakes/TestSupport.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace wisp::test {

// Sets (with a value) or removes one variable of this process's environment while it lives,
// then puts back what was there before. Children started meanwhile inherit it.
class ScopedVariable {
public:
    // A null `value` removes the variable.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setEnvironment(name, value);
        } else {
            unsetEnvironment(name);
        }
    }
    ScopedVariable(const char* name, const std::string& value) : ScopedVariable(name, value.c_str()) {}
    // Removes the variable.
    explicit ScopedVariable(const char* name) : ScopedVariable(name, nullptr) {}
    ~ScopedVariable() {
        if (old_) {
            setEnvironment(name_.c_str(), old_->c_str());
        } else {
            unsetEnvironment(name_.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace wisp::test
