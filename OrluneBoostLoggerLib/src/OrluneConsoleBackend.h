#pragma once

#include <string>

#include <boost/log/sinks/basic_sink_backend.hpp>

#include "OrluneBoostLoggerLimits.h"

// The console's backend: each formatted record as one line on standard
// error, written only when the descriptor takes it at once. A reader that
// does not read (a pipe nobody drains, a stopped terminal) costs the lines
// it cannot take, never the thread that logs: a logging thread is often a
// network thread. A line longer than a pipe takes in one piece is cut.
class COrluneConsoleBackend
    : public boost::log::sinks::basic_formatted_sink_backend<char, boost::log::sinks::synchronized_feeding> {
public:
    void consume(const boost::log::record_view& record, const string_type& text);
};
