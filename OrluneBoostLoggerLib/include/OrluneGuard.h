#pragma once

#include <exception>
#include <type_traits>
#include <utility>

#include "OrluneLogger.h"

namespace orlune {

// Runs body and hands back what it returns. An exception never leaves: it is
// logged as "Exception caught: {<file>:<line>}" (its message, when it has
// one, at DEBUG) and fallback is returned instead. This is the one place where public
// operations turn exceptions into a false or empty result.
template <typename Result, typename Body>
Result Guarded(const char* file, int line, Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        LogException(file, line, error.what());
    } catch (...) {
        LogException(file, line);
    }
    return fallback;
}

// The same for a body that returns nothing.
template <typename Body>
void GuardedVoid(const char* file, int line, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& error) {
        LogException(file, line, error.what());
    } catch (...) {
        LogException(file, line);
    }
}

}  // namespace orlune

// return ORLUNE_GUARDED(false, [&] { ...; return true; });
#define ORLUNE_GUARDED(fallback, ...) ::orlune::Guarded(__FILE__, __LINE__, fallback, __VA_ARGS__)
// ORLUNE_GUARDED_VOID([&] { ... });
#define ORLUNE_GUARDED_VOID(...) ::orlune::GuardedVoid(__FILE__, __LINE__, __VA_ARGS__)
