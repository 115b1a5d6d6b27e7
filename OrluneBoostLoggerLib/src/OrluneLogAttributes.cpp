#include "OrluneLogAttributes.h"

#include <unistd.h>

#include <array>
#include <string_view>

#include <boost/log/attributes/clock.hpp>
#include <boost/log/attributes/current_process_name.hpp>
#include <boost/log/attributes/function.hpp>
#include <boost/log/core/core.hpp>

namespace orlune {

namespace {

thread_id_value CurrentKernelThreadId() {
    return static_cast<thread_id_value>(::gettid());
}

}  // namespace

void AddProcessAttributes() {
    namespace attrs = boost::log::attributes;
    const auto core = boost::log::core::get();
    core->add_global_attribute(kTimeStampAttribute, attrs::local_clock());
    core->add_global_attribute(kProcessAttribute, attrs::current_process_name());
    core->add_global_attribute(kProcessIdAttribute, attrs::current_process_id());
    core->add_global_attribute(kThreadIdAttribute, attrs::make_function(&CurrentKernelThreadId));
}

std::uint64_t get_native_process_id(const boost::log::value_ref<process_id_value>& value) {
    return value ? static_cast<std::uint64_t>(value->native_id()) : 0;
}

std::uint64_t get_native_thread_id(const boost::log::value_ref<thread_id_value>& value) {
    return value ? *value : 0;
}

std::ostream& operator<<(std::ostream& stream, log_severity_level level) {
    static constexpr std::array<std::string_view, 5> kNames = {"DEBUG", "INFO", "WARNING", "ERROR", "APPLICATION"};
    const auto nValue = static_cast<unsigned>(level);
    if (nValue < kNames.size()) {
        stream << kNames[nValue];
    } else {
        stream << nValue;
    }
    return stream;
}

}  // namespace orlune
