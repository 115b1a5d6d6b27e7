#pragma once

// Test helper for the tables that pin a library's limits: each row sets the
// product's figure beside the one the test types from what the behaviour
// needs, so that a figure changed by mistake fails under the row's name.
// Counts and byte sizes compare by value whatever their integer types; times
// compare exactly in the finer of their two units, so that a slip of a
// microsecond still fails where a conversion to milliseconds would hide it.

#include <chrono>
#include <concepts>
#include <initializer_list>
#include <ratio>
#include <string>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

namespace orlune::test {

// A time as a count of the unit it is compared in, for the failure message.
template <typename Rep, typename Period>
std::string LimitTimeText(std::chrono::duration<Rep, Period> time) {
    const std::string count = std::to_string(time.count());
    if constexpr (std::is_same_v<Period, std::nano>) {
        return count + " ns";
    } else if constexpr (std::is_same_v<Period, std::micro>) {
        return count + " us";
    } else if constexpr (std::is_same_v<Period, std::milli>) {
        return count + " ms";
    } else if constexpr (std::is_same_v<Period, std::ratio<1>>) {
        return count + " s";
    } else {
        return count + " x " + std::to_string(Period::num) + "/" + std::to_string(Period::den) + " s";
    }
}

// One row: the limit's name, the product's figure and the typed figure (as
// text, for the message) and whether the two are the same.
struct CLimitPin {
    template <std::integral Product, std::integral Typed>
    CLimitPin(const char* name, Product product, Typed typed)
        : m_name(name),
          m_product(std::to_string(product)),
          m_typed(std::to_string(typed)),
          m_bSame(std::cmp_equal(product, typed)) {}

    template <typename ProductRep, typename ProductPeriod, typename TypedRep, typename TypedPeriod>
    CLimitPin(const char* name, std::chrono::duration<ProductRep, ProductPeriod> product,
              std::chrono::duration<TypedRep, TypedPeriod> typed)
        : m_name(name), m_bSame(product == typed) {
        using Common = std::common_type_t<decltype(product), decltype(typed)>;
        m_product = LimitTimeText(Common{product});
        m_typed = LimitTimeText(Common{typed});
    }

    const char* m_name;
    std::string m_product;
    std::string m_typed;
    bool m_bSame;
};

// Checks every row; a failure names the row and both figures.
inline void ExpectLimitPins(std::initializer_list<CLimitPin> pins) {
    for (const CLimitPin& pin : pins) {
        if (!pin.m_bSame) {
            ADD_FAILURE() << pin.m_name << ": the product has " << pin.m_product << ", the test types " << pin.m_typed;
        }
    }
}

}  // namespace orlune::test
