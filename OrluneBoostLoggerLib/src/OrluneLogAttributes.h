#pragma once

#include <cstdint>
#include <ostream>

#include <boost/log/attributes/current_process_id.hpp>
#include <boost/log/utility/value_ref.hpp>

#include "OrluneLogger.h"

namespace orlune {

// Names under which every record carries its attributes.
inline constexpr char kSeverityAttribute[] = "Severity";
inline constexpr char kTimeStampAttribute[] = "TimeStamp";
inline constexpr char kProcessAttribute[] = "Process";
inline constexpr char kProcessIdAttribute[] = "ProcessID";
inline constexpr char kThreadIdAttribute[] = "ThreadID";

using process_id_value = boost::log::attributes::current_process_id::value_type;
// The kernel's id of the logging thread (what ps, top and gdb show), not the
// pthread handle that boost.log would record on Linux.
using thread_id_value = std::uint64_t;

// Registers time stamp, process name, process id and thread id with the
// logging core; values are taken in the thread that opens a record. A second
// call leaves the registered attributes as they are.
void AddProcessAttributes();

// The two ids as plain numbers; 0 when the record lacks the attribute.
std::uint64_t get_native_process_id(const boost::log::value_ref<process_id_value>& value);
std::uint64_t get_native_thread_id(const boost::log::value_ref<thread_id_value>& value);

// Writes the severity's name, or its number for values without a name.
std::ostream& operator<<(std::ostream& stream, log_severity_level level);

}  // namespace orlune
