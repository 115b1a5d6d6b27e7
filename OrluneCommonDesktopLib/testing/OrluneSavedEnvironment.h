#pragma once

// Test helper: remembers environment variables and puts them back as they
// were, set or unset, so that a fixture can point HOME and its kin at a
// folder of its own for one test.
//
//     m_environment.Save({"HOME", "XDG_CONFIG_HOME"});
//     ::setenv("HOME", ..., 1);
//     ...
//     m_environment.Restore();  // in TearDown; the destructor does it too

#include <stdlib.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orlune::test {

class CSavedEnvironment {
public:
    CSavedEnvironment() = default;
    ~CSavedEnvironment() { Restore(); }
    CSavedEnvironment(const CSavedEnvironment&) = delete;
    CSavedEnvironment& operator=(const CSavedEnvironment&) = delete;

    // Remembers the present values of these variables (in addition to any
    // remembered before).
    void Save(std::initializer_list<const char*> names) {
        for (const char* pszName : names) {
            const char* pszValue = ::getenv(pszName);
            m_saved.emplace_back(pszName, pszValue != nullptr ? std::optional<std::string>(pszValue) : std::nullopt);
        }
    }

    // Puts every remembered variable back and forgets them.
    void Restore() {
        for (const auto& [strName, value] : m_saved) {
            if (value) {
                ::setenv(strName.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(strName.c_str());
            }
        }
        m_saved.clear();
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace orlune::test
