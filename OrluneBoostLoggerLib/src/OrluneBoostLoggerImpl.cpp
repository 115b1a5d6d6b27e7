#include "OrluneBoostLoggerImpl.h"

#include <filesystem>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/support/date_time.hpp>
#include <boost/log/utility/exception_handler.hpp>
#include <boost/make_shared.hpp>
#include <boost/phoenix/bind/bind_function.hpp>

#include "OrluneGuard.h"
#include "OrluneLogAttributes.h"

namespace expr = boost::log::expressions;
namespace keywords = boost::log::keywords;
namespace sinks = boost::log::sinks;

namespace {

constexpr char kFileNamePattern[] = "%Y%m%d_%H%M%S_%5N.log";
constexpr char kLineFormat[] = "[%1%] [%2%] [%3% - %4%] [%5%] %6%";
constexpr char kTimeFormat[] = "%d.%m.%Y %H:%M:%S.%f";
constexpr char kDefaultFolder[] = "Log";

auto SeverityAtLeast(orlune::log_severity_level level) {
    return expr::attr<orlune::log_severity_level>(orlune::kSeverityAttribute) >= level;
}

}  // namespace

IOrluneLogger* GetOrluneLogger() {
    return &COrluneBoostLogger::GetInstance();
}

COrluneBoostLogger& COrluneBoostLogger::GetInstance() {
    static COrluneBoostLogger s_logger;
    return s_logger;
}

void COrluneBoostLogger::UpdateStartedFlag() {
    // Each sink answers for itself: stopping one never silences the other.
    m_bStarted.store(m_spFileSink != nullptr || m_spConsoleSink != nullptr);
}

bool COrluneBoostLogger::StartFileLogging(orlune::log_severity_level level, const std::string& folder,
                                          std::uint32_t rotationSize, std::uint32_t maxSize,
                                          std::uint32_t minFreeSpace) {
    const std::lock_guard<std::mutex> lock(m_mtxSinks);
    if (m_spFileSink) {
        return true;
    }
    try {
        const std::filesystem::path target =
            folder.empty() ? std::filesystem::current_path() / kDefaultFolder : std::filesystem::path(folder);

        orlune::AddProcessAttributes();

        auto spBackend = boost::make_shared<sinks::text_file_backend>(
            keywords::file_name = (target / kFileNamePattern).string(), keywords::rotation_size = rotationSize);
        spBackend->auto_flush(true);
        // Making the collector creates the folder and its missing parents.
        spBackend->set_file_collector(sinks::file::make_collector(
            keywords::target = target.string(), keywords::max_size = maxSize, keywords::min_free_space = minFreeSpace));
        // Files from earlier runs count toward the limits and the counter goes on after them.
        spBackend->scan_for_files(sinks::file::scan_matching);

        auto spSink = boost::make_shared<file_sink_t>(spBackend);
        spSink->set_formatter(
            expr::format(kLineFormat) % expr::attr<orlune::log_severity_level>(orlune::kSeverityAttribute) %
            expr::format_date_time<boost::posix_time::ptime>(orlune::kTimeStampAttribute, kTimeFormat) %
            expr::attr<std::string>(orlune::kProcessAttribute) %
            boost::phoenix::bind(&orlune::get_native_process_id,
                                 expr::attr<orlune::process_id_value>(orlune::kProcessIdAttribute)) %
            boost::phoenix::bind(&orlune::get_native_thread_id,
                                 expr::attr<orlune::thread_id_value>(orlune::kThreadIdAttribute)) %
            expr::smessage);
        spSink->set_filter(SeverityAtLeast(level));
        // A failed rotation (folder removed, disk full) would otherwise end the
        // feeding thread with an exception and with it the process.
        spSink->set_exception_handler(boost::log::make_exception_suppressor());

        boost::log::core::get()->add_sink(spSink);
        m_spFileSink = std::move(spSink);
        UpdateStartedFlag();
        return true;
    } catch (const std::exception& e) {
        LogMessage(std::string("COrluneBoostLogger::StartFileLogging - cannot log to \"") + folder + "\": " + e.what(),
                   orlune::eError);
    } catch (...) {
        ORLUNE_LOG_EXCEPTION();
    }
    return false;
}

bool COrluneBoostLogger::StopFileLogging() {
    const std::lock_guard<std::mutex> lock(m_mtxSinks);
    if (!m_spFileSink) {
        return true;
    }
    try {
        boost::log::core::get()->remove_sink(m_spFileSink);
        m_spFileSink->stop();
        // Writes what was still queued, in this thread, so nothing logged before the stop is lost.
        m_spFileSink->flush();
    } catch (...) {
        // The sink is released below either way; its records cannot be saved any more.
    }
    m_spFileSink.reset();
    UpdateStartedFlag();
    return true;
}

bool COrluneBoostLogger::StartConsoleLogging(orlune::log_severity_level level) {
    const std::lock_guard<std::mutex> lock(m_mtxSinks);
    if (m_spConsoleSink) {
        return true;
    }
    return ORLUNE_GUARDED(false, [&] {
        auto spSink = boost::make_shared<console_sink_t>(boost::make_shared<COrluneConsoleBackend>());
        spSink->set_formatter(expr::stream << expr::smessage);
        spSink->set_filter(SeverityAtLeast(level));
        spSink->set_exception_handler(boost::log::make_exception_suppressor());

        boost::log::core::get()->add_sink(spSink);
        m_spConsoleSink = std::move(spSink);
        UpdateStartedFlag();
        return true;
    });
}

bool COrluneBoostLogger::StopConsoleLogging() {
    const std::lock_guard<std::mutex> lock(m_mtxSinks);
    if (m_spConsoleSink) {
        try {
            boost::log::core::get()->remove_sink(m_spConsoleSink);
        } catch (...) {
        }
        m_spConsoleSink.reset();
    }
    UpdateStartedFlag();
    return true;
}

bool COrluneBoostLogger::IsLoggingStarted() {
    return m_bStarted.load();
}

bool COrluneBoostLogger::LogMessage(const std::string& text, orlune::log_severity_level level) {
    if (!IsLoggingStarted()) {
        return false;
    }
    try {
        // The core hands out a record only when some sink's filter accepts it.
        boost::log::record record = m_source.open_record(keywords::severity = level);
        if (record) {
            boost::log::record_ostream stream(record);
            stream << text;
            stream.flush();
            m_source.push_record(std::move(record));
        }
        return true;
    } catch (...) {
        // Logging is the last resort for reporting; a failure here has nowhere to go.
    }
    return false;
}

#if defined(__SANITIZE_THREAD__)
// Every program links the logger, so the process's ThreadSanitizer
// suppressions live here. They cover uninstrumented libraries whose own
// synchronisation ThreadSanitizer cannot see:
// - boost.log hands records to the file sink's thread through a lock-free
//   queue compiled into libboost_log, so every record the sink thread formats
//   or frees would be reported. Only that thread's work is excused.
// - cpprestsdk frees a failed request's exception on its I/O thread once the
//   last of its own shared pointers goes, after our continuation read the
//   message on another thread; the reference counts are inside the library.
//   Only reports with a frame in that library are excused.
// - libdbus (under the Avahi client) takes its connection and bus locks in
//   one order when a connection opens and in the other when it is freed;
//   both are its own locks, taken inside the library.
// - Qt guards a thread's list of posted events with a lock of its own that
//   ThreadSanitizer cannot see, so the main queue's posting of its wake-up
//   event from another thread is reported against the main thread's own
//   changes of that list (Qt dropping the posted events of an object being
//   deleted). The main queue's own state is under a standard mutex.
extern "C" const char* __tsan_default_suppressions() {
    return "race:boost::log::v2_mt_posix::sinks::asynchronous_sink\n"
           "race:boost::log::v2_mt_posix::aux::threadsafe_queue\n"
           "race:libcpprest.so\n"
           "deadlock:libdbus-1.so\n"
           "race:COrluneMainQueue::Post\n";
}
#endif
