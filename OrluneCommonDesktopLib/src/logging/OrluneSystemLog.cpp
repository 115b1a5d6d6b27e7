#include "logging/OrluneSystemLog.h"

#include <syslog.h>

#include <mutex>

namespace orlune {

namespace {

std::mutex g_sinkLock;
std::function<void(const std::string&)> g_sink;

}  // namespace

void WriteSystemLog(const std::string& text) {
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkLock);
        sink = g_sink;
    }
    if (sink) {
        sink(text);
        return;
    }
    ::syslog(LOG_NOTICE, "%s", text.c_str());
}

void SetSystemLogSinkForTesting(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_sink = std::move(sink);
}

}  // namespace orlune
