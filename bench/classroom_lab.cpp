// The classroom at its stated scale, in Release: orlune-lab processes, one
// per computer (a network namespace of its own) on one bridge, as the lab's
// lesson runs them. Every figure stands beside a baseline measured in this
// same run:
//  - 100 students find an open-enrolment classroom and join it: from the
//    teacher's start to the 100th student's "Connected", beside one student
//    doing the same alone (aim: under 5 s);
//  - the teacher serving those 100 students' thumbnails (asked every 3 s): its
//    CPU time over a window as a share of one core, beside the same teacher
//    program with its classroom started and no student (aim: under 5 %);
//  - a demo of a screen that changes wholly between frames, at 10 frames a
//    second, to 30 students: the frames each student gets per second (the
//    slowest and the mean), then again while one of them is frozen with
//    SIGSTOP, beside a demo to one student (aim: at least 9.5 for everyone
//    not frozen). Beside them: the machine's load, the cores the lab's
//    processes got, and the cores they would need for 10 frames a second
//    (the cores they got x 10 / the mean frames per second), so that a miss
//    on a machine short of cores can be told from a slow product. The lab
//    prints no hash of the frames it receives here (only tests ask for it).
// The processes' figures come from their event lines and /proc. Each
// classroom uses ports of its own, so nothing left of one reaches the next.
// Runs only inside scripts/netns-run's private namespace (scripts/run).
#include <benchmark/benchmark.h>

#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSummary.h"
#include "BenchSupport.h"
#include "LabProcess.h"
#include "MachineLoad.h"
#include "OrluneNetnsLab.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kJoinStudents = 100;
constexpr unsigned kDemoStudents = 30;
constexpr double kJoinAimMs = 5000;
constexpr double kCpuAimPercent = 5;
constexpr double kFpsAim = 9.5;
// Four thumbnail rounds.
constexpr auto kCpuWindow = std::chrono::seconds(12);
constexpr auto kFrameWindow = std::chrono::seconds(10);
// Let the demo settle (every receiver synchronised) before counting.
constexpr auto kDemoSettle = std::chrono::seconds(2);
constexpr auto kJoinWatchdog = std::chrono::seconds(60);
// The demo sender's screen. Each receiver decoding and joining every tile of
// a 1280 x 720 screen ten times a second takes about a tenth of a core, so 30
// of them need about three: a machine with fewer than four cores gets a
// quarter of the picture, or it would measure its own shortage of CPU.
// The cores this process may run on (what nproc says).
unsigned Cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set))
                                                         : std::thread::hardware_concurrency();
}

const char* DemoScreen() {
    return Cores() >= 4 ? "1280x720" : "640x360";
}

std::string g_strProgram;
std::string g_strFolder;
std::unique_ptr<COrluneNetnsLab> g_pNetwork;
unsigned g_nClassrooms = 0;
// Set when a benchmark gave up: the processes' logs are then kept.
bool g_bFailed = false;

void GiveUp(benchmark::State& state, const std::string& what) {
    g_bFailed = true;
    state.SkipWithError(what.c_str());
}

// Figures and baselines, kept for the summary at the end.
struct CResults {
    double dIdleCpuPercent = -1;
    double dOneJoinMs = -1;
    double dHundredJoinMs = -1;
    double dThumbnailCpuPercent = -1;
    double dThumbnailsPerSecond = -1;
    double dStudentRssMb = -1;
    double dOneFps = -1;
    double dMinFps = -1;
    double dMinFpsFrozen = -1;
    double dMeanFps = -1;
    double dMeanFpsFrozen = -1;
    // The machine during the 30 students' window: its load average over
    // the last minute, and the cores the lab's processes (teacher and
    // students) got, so that a starved run can be told from a slow one.
    double dLoad = -1;
    // The load when the join and the thumbnails' CPU were measured.
    double dJoinLoad = -1;
    double dThumbnailLoad = -1;
    double dLabCores = -1;
    double dFrozenLabCores = -1;
};

CResults g_results;

// The figures' raw matter, taken from the lines as they arrive.
class CTally {
public:
    void Watch(const std::string& who, const std::string& line) {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> lock(m_mutex);
        if (line == "state Connected" && m_mapConnected.count(who) == 0) {
            m_mapConnected[who] = now;
        } else if (line.compare(0, 6, "frame ") == 0) {
            ++m_mapFrames[who];
        } else if (who == "teacher" && line.compare(0, 5, "join ") == 0) {
            m_setJoined.insert(CLabProcess::Field(line, "machine"));
        } else if (line.compare(0, 10, "thumbnail ") == 0) {
            ++m_nThumbnails;
            m_setThumbnailSenders.insert(CLabProcess::Field(line, "machine"));
        }
        m_changed.notify_all();
    }

    // Waits until count students have connected; the moment the last did.
    std::optional<Clock::time_point> WaitConnected(std::size_t count, std::chrono::seconds watchdog) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_changed.wait_for(lock, watchdog, [&] { return m_mapConnected.size() >= count; })) {
            return std::nullopt;
        }
        Clock::time_point last{};
        for (const auto& [who, at] : m_mapConnected) {
            last = std::max(last, at);
        }
        return last;
    }

    // Waits until the teacher has taken count students into its classroom
    // (a student counts itself connected a little before that).
    bool WaitJoined(std::size_t count, std::chrono::seconds watchdog) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, watchdog, [&] { return m_setJoined.size() >= count; });
    }

    bool WaitThumbnailSenders(std::size_t count, std::chrono::seconds watchdog) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, watchdog, [&] { return m_setThumbnailSenders.size() >= count; });
    }

    bool WaitFrames(const std::vector<std::string>& who, std::chrono::seconds watchdog) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, watchdog, [&] {
            return std::all_of(who.begin(), who.end(), [&](const std::string& name) { return m_mapFrames[name] > 0; });
        });
    }

    std::map<std::string, std::size_t> Frames() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_mapFrames;
    }

    std::size_t Thumbnails() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nThumbnails;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Clock::time_point> m_mapConnected;
    std::map<std::string, std::size_t> m_mapFrames;
    std::size_t m_nThumbnails = 0;
    std::set<std::string> m_setThumbnailSenders;
    std::set<std::string> m_setJoined;
};

// A "Key: N kB" figure of /proc/<pid>/status in MiB, or -1.
double StatusMb(pid_t pid, const std::string& key) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);) {
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
        }
    }
    return -1;
}

// The share of one core the process used over the window, in percent.
double CpuPercentOver(pid_t pid, Clock::duration window) {
    const double before = CpuSecondsOf(pid).value_or(-1);
    const auto start = Clock::now();
    std::this_thread::sleep_for(window);
    const double after = CpuSecondsOf(pid).value_or(-1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return before < 0 || after < 0 ? -1 : 100.0 * (after - before) / seconds;
}

// One classroom: a teacher on host 0 and students on hosts 1 to n, each
// student with a machine id of its own, on ports no other classroom uses.
class CClassroom {
public:
    CClassroom(unsigned students, const std::string& teacherScreen = "640x360") {
        const unsigned base = 61000 + 10 * (g_nClassrooms++ % 400);
        const std::vector<std::string> ports{"--connector-port",     std::to_string(base),
                                             "--discovery-port",     std::to_string(base + 1),
                                             "--thumbnail-port",     std::to_string(base + 2),
                                             "--demo-port",          std::to_string(base + 3),
                                             "--thumbnail-interval", "3"};
        const std::string tag = g_strFolder + "/c" + std::to_string(g_nClassrooms) + "-";
        const auto watcher = [this](const std::string& who, const std::string& line) { m_tally.Watch(who, line); };
        std::vector<std::string> args{g_strProgram,   "teacher", "--name",   "teacher",
                                      "--machine-id", "LAB-T",   "--screen", teacherScreen};
        args.insert(args.end(), ports.begin(), ports.end());
        m_pTeacher =
            std::make_unique<CLabProcess>("teacher", g_pNetwork->GetNamespaceFd(0), args, tag + "teacher.log", watcher);
        for (unsigned n = 1; n <= students; ++n) {
            const std::string name = "s" + std::to_string(n);
            args = {g_strProgram, "student", "--name", name, "--machine-id", MachineId(n), "--user", "pupil" + name};
            args.insert(args.end(), ports.begin(), ports.end());
            m_vecStudents.push_back(
                std::make_unique<CLabProcess>(name, g_pNetwork->GetNamespaceFd(n), args, tag + name + ".log", watcher));
        }
    }

    ~CClassroom() {
        // Everyone is told at once, then each is awaited: a class leaves in
        // the time of its slowest member, not of all of them in turn.
        for (auto& student : m_vecStudents) {
            student->Signal(SIGCONT);
            student->Send("quit");
        }
        m_pTeacher->Send("quit");
    }

    CClassroom(const CClassroom&) = delete;
    CClassroom& operator=(const CClassroom&) = delete;

    static std::string MachineId(unsigned n) { return "LAB-S" + std::to_string(n); }

    // Every process started and the teacher holds an open-enrolment
    // classroom, not yet started.
    bool Prepare(std::string& error) {
        for (auto* process : All()) {
            if (!process->WaitFor("ready", {}, 0, kJoinWatchdog)) {
                error = process->GetName() + " did not start:\n" + process->LogTail();
                return false;
            }
        }
        if (!m_pTeacher->Do("classroom open Bench")) {
            error = "no classroom:\n" + m_pTeacher->LogTail();
            return false;
        }
        return true;
    }

    // Starts the classroom; every student joins as soon as it sees it. The
    // moment of the start in started.
    bool StartAndJoin(Clock::time_point& started, std::string& error) {
        const std::size_t from = m_pTeacher->LineCount();
        started = Clock::now();
        if (!m_pTeacher->Send("start")) {
            error = "the teacher is gone";
            return false;
        }
        const auto line = m_pTeacher->WaitFor("classroom ", {}, from);
        if (!line) {
            error = "the classroom did not start:\n" + m_pTeacher->LogTail();
            return false;
        }
        m_strId = CLabProcess::Field(m_pTeacher->Lines()[*line], "id");
        for (auto& student : m_vecStudents) {
            if (!student->WaitFor("available", {"id=" + m_strId}, 0, kJoinWatchdog) ||
                !student->Send("join " + m_strId)) {
                error = student->GetName() + " never saw the classroom:\n" + student->LogTail();
                return false;
            }
        }
        return true;
    }

    // The moment the last student connected.
    std::optional<Clock::time_point> WaitAllConnected(std::string& error) {
        const auto last = m_tally.WaitConnected(m_vecStudents.size(), kJoinWatchdog);
        if (!last) {
            error = "not every student connected";
        }
        return last;
    }

    CLabProcess& Teacher() { return *m_pTeacher; }
    CLabProcess& Student(unsigned index) { return *m_vecStudents[index]; }
    unsigned StudentCount() const { return static_cast<unsigned>(m_vecStudents.size()); }
    CTally& Tally() { return m_tally; }

private:
    std::vector<CLabProcess*> All() {
        std::vector<CLabProcess*> all{m_pTeacher.get()};
        for (auto& student : m_vecStudents) {
            all.push_back(student.get());
        }
        return all;
    }

    // Declared first: the processes' reading threads use it until they end.
    CTally m_tally;
    std::unique_ptr<CLabProcess> m_pTeacher;
    std::vector<std::unique_ptr<CLabProcess>> m_vecStudents;
    std::string m_strId;
};

// A started classroom whose students all connected, and how long that took
// from the start, in milliseconds.
std::unique_ptr<CClassroom> JoinedClassroom(unsigned students, double& joinMs, std::string& error,
                                            const std::string& teacherScreen = "640x360") {
    auto classroom = std::make_unique<CClassroom>(students, teacherScreen);
    Clock::time_point started;
    if (!classroom->Prepare(error) || !classroom->StartAndJoin(started, error)) {
        return nullptr;
    }
    const auto last = classroom->WaitAllConnected(error);
    if (!last) {
        return nullptr;
    }
    joinMs = std::chrono::duration<double, std::milli>(*last - started).count();
    return classroom;
}

// The 100-student classroom, kept from its joining to its thumbnails.
std::unique_ptr<CClassroom> g_pHundred;

void BM_TeacherIdleClassroomCpu(benchmark::State& state) {
    for (auto _ : state) {
        CClassroom classroom(0);
        std::string error;
        Clock::time_point started;
        if (!classroom.Prepare(error) || !classroom.StartAndJoin(started, error) ||
            !classroom.Teacher().WaitFor("state Started")) {
            GiveUp(state, "idle classroom: " + error);
            return;
        }
        const double percent = CpuPercentOver(classroom.Teacher().GetPid(), kCpuWindow);
        state.SetIterationTime(std::chrono::duration<double>(kCpuWindow).count());
        state.counters["cpu_percent_of_core"] = percent;
        g_results.dIdleCpuPercent = percent;
    }
}
BENCHMARK(BM_TeacherIdleClassroomCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OneStudentJoins(benchmark::State& state) {
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        double joinMs = 0;
        std::string error;
        if (!JoinedClassroom(1, joinMs, error)) {
            GiveUp(state, "one student: " + error);
            return;
        }
        state.SetIterationTime(joinMs / 1000.0);
        total += joinMs;
        ++runs;
    }
    g_results.dOneJoinMs = total / std::max(runs, 1);
    state.counters["ms_start_to_connected"] = g_results.dOneJoinMs;
}
BENCHMARK(BM_OneStudentJoins)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HundredStudentsJoin(benchmark::State& state) {
    for (auto _ : state) {
        g_pHundred.reset();
        double joinMs = 0;
        std::string error;
        g_pHundred = JoinedClassroom(kJoinStudents, joinMs, error);
        if (!g_pHundred) {
            GiveUp(state, "100 students: " + error);
            return;
        }
        state.SetIterationTime(joinMs / 1000.0);
        g_results.dHundredJoinMs = joinMs;
        g_results.dJoinLoad = orlune::bench::LoadAverage();
        state.counters["ms_start_to_100th_connected"] = joinMs;
        if (g_results.dOneJoinMs > 0) {
            state.counters["ratio_to_one_student"] = joinMs / g_results.dOneJoinMs;
        }
    }
}
BENCHMARK(BM_HundredStudentsJoin)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TeacherHundredThumbnailsCpu(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        double joinMs = 0;
        if (!g_pHundred) {
            g_pHundred = JoinedClassroom(kJoinStudents, joinMs, error);
        }
        // Measured once every student's pictures flow.
        if (!g_pHundred || !g_pHundred->Tally().WaitThumbnailSenders(kJoinStudents, kJoinWatchdog)) {
            GiveUp(state, "100 students' thumbnails: " + error);
            g_pHundred.reset();
            return;
        }
        const std::size_t before = g_pHundred->Tally().Thumbnails();
        const double percent = CpuPercentOver(g_pHundred->Teacher().GetPid(), kCpuWindow);
        const double window = std::chrono::duration<double>(kCpuWindow).count();
        const double perSecond = static_cast<double>(g_pHundred->Tally().Thumbnails() - before) / window;
        state.SetIterationTime(window);
        state.counters["cpu_percent_of_core"] = percent;
        state.counters["thumbnails_per_s"] = perSecond;
        if (g_results.dIdleCpuPercent > 0) {
            state.counters["ratio_to_idle_teacher"] = percent / g_results.dIdleCpuPercent;
        }
        // One student's memory, for the sizing of the class on a machine.
        const double rss = StatusMb(g_pHundred->Student(0).GetPid(), "VmRSS");
        state.counters["student_rss_mib"] = rss;
        state.counters["student_anon_mib"] = StatusMb(g_pHundred->Student(0).GetPid(), "RssAnon");
        state.counters["teacher_rss_mib"] = StatusMb(g_pHundred->Teacher().GetPid(), "VmRSS");
        g_results.dThumbnailCpuPercent = percent;
        g_results.dThumbnailLoad = orlune::bench::LoadAverage();
        g_results.dThumbnailsPerSecond = perSecond;
        g_results.dStudentRssMb = rss;
    }
    g_pHundred.reset();
}
BENCHMARK(BM_TeacherHundredThumbnailsCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Frames per second of each named student over the window.
std::map<std::string, double> FramesPerSecond(CTally& tally, const std::vector<std::string>& who) {
    const auto before = tally.Frames();
    const auto start = Clock::now();
    std::this_thread::sleep_for(kFrameWindow);
    const auto after = tally.Frames();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::map<std::string, double> rates;
    for (const std::string& name : who) {
        const auto was = before.find(name);
        const auto is = after.find(name);
        const std::size_t frames = (is == after.end() ? 0 : is->second) - (was == before.end() ? 0 : was->second);
        rates[name] = static_cast<double>(frames) / seconds;
    }
    return rates;
}

// A classroom of n joined students watching a demo of a changing screen.
std::unique_ptr<CClassroom> DemoClassroom(unsigned students, std::vector<std::string>& names, std::string& error) {
    double joinMs = 0;
    auto classroom = JoinedClassroom(students, joinMs, error, DemoScreen());
    if (!classroom) {
        return nullptr;
    }
    for (unsigned n = 0; n < students; ++n) {
        names.push_back(classroom->Student(n).GetName());
    }
    if (!classroom->Tally().WaitJoined(students, kJoinWatchdog)) {
        error = "the teacher did not take every student in:\n" + classroom->Teacher().LogTail();
        return nullptr;
    }
    if (!classroom->Teacher().Do("screen changing on") || !classroom->Teacher().Do("demo start 1") ||
        !classroom->Tally().WaitFrames(names, kJoinWatchdog)) {
        error = "the demo did not reach every student:\n" + classroom->Teacher().LogTail();
        return nullptr;
    }
    std::this_thread::sleep_for(kDemoSettle);
    return classroom;
}

// The cores a class that got cores at a mean of fps frames a second would
// need for ten: its work grows with the frames it receives.
double CoresNeeded(double cores, double fps) {
    return fps > 0 ? cores * 10 / fps : std::nan("");
}

std::pair<double, double> MinAndMean(const std::map<std::string, double>& rates) {
    double least = rates.empty() ? 0 : rates.begin()->second;
    double sum = 0;
    for (const auto& [name, rate] : rates) {
        least = std::min(least, rate);
        sum += rate;
    }
    return {least, rates.empty() ? 0 : sum / static_cast<double>(rates.size())};
}

void BM_DemoToOneStudent(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> names;
        std::string error;
        auto classroom = DemoClassroom(1, names, error);
        if (!classroom) {
            GiveUp(state, "demo to one student: " + error);
            return;
        }
        const double fps = FramesPerSecond(classroom->Tally(), names).begin()->second;
        state.SetLabel(std::string("screen ") + DemoScreen());
        state.SetIterationTime(std::chrono::duration<double>(kFrameWindow).count());
        state.counters["frames_per_s"] = fps;
        g_results.dOneFps = fps;
    }
}
BENCHMARK(BM_DemoToOneStudent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DemoToThirtyStudentsOneFrozen(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> names;
        std::string error;
        auto classroom = DemoClassroom(kDemoStudents, names, error);
        if (!classroom) {
            GiveUp(state, "demo to 30 students: " + error);
            return;
        }
        // CPU of the teacher and of the students together over the window.
        const auto cpuOf = [&] {
            double students = 0;
            for (unsigned n = 0; n < classroom->StudentCount(); ++n) {
                students += CpuSecondsOf(classroom->Student(n).GetPid()).value_or(-1);
            }
            return std::make_pair(CpuSecondsOf(classroom->Teacher().GetPid()).value_or(-1), students);
        };
        const auto cpuBefore = cpuOf();
        const auto [least, mean] = MinAndMean(FramesPerSecond(classroom->Tally(), names));
        const auto cpuAfter = cpuOf();
        const double window = std::chrono::duration<double>(kFrameWindow).count();
        const double teacherPercent = 100.0 * (cpuAfter.first - cpuBefore.first) / window;
        const double studentPercent = 100.0 * (cpuAfter.second - cpuBefore.second) / window / kDemoStudents;

        const double loadAfterWindow = orlune::bench::LoadAverage();
        const double labCores = ((cpuAfter.first - cpuBefore.first) + (cpuAfter.second - cpuBefore.second)) / window;

        // The first student stops reading; the others must not wait for it.
        classroom->Student(0).Signal(SIGSTOP);
        const std::vector<std::string> others(names.begin() + 1, names.end());
        const auto frozenCpuBefore = cpuOf();
        const auto [leastFrozen, meanFrozen] = MinAndMean(FramesPerSecond(classroom->Tally(), others));
        const auto frozenCpuAfter = cpuOf();
        classroom->Student(0).Signal(SIGCONT);
        const double frozenLabCores =
            ((frozenCpuAfter.first - frozenCpuBefore.first) + (frozenCpuAfter.second - frozenCpuBefore.second)) /
            window;

        state.SetIterationTime(2 * window);
        state.SetLabel(std::string("screen ") + DemoScreen());
        state.counters["fps_slowest"] = least;
        state.counters["fps_mean"] = mean;
        state.counters["fps_slowest_one_frozen"] = leastFrozen;
        state.counters["fps_mean_one_frozen"] = meanFrozen;
        state.counters["teacher_cpu_percent"] = teacherPercent;
        state.counters["student_cpu_percent_mean"] = studentPercent;
        state.counters["lab_cores"] = labCores;
        state.counters["lab_cores_needed_at_10fps"] = CoresNeeded(labCores, mean);
        state.counters["lab_cores_one_frozen"] = frozenLabCores;
        state.counters["lab_cores_needed_at_10fps_one_frozen"] = CoresNeeded(frozenLabCores, meanFrozen);
        state.counters["load_1min"] = loadAfterWindow;
        if (g_results.dOneFps > 0) {
            state.counters["ratio_slowest_to_one_student"] = least / g_results.dOneFps;
            state.counters["ratio_slowest_frozen_to_one_student"] = leastFrozen / g_results.dOneFps;
        }
        g_results.dMinFps = least;
        g_results.dMinFpsFrozen = leastFrozen;
        g_results.dMeanFps = mean;
        g_results.dMeanFpsFrozen = meanFrozen;
        g_results.dLoad = loadAfterWindow;
        g_results.dLabCores = labCores;
        g_results.dFrozenLabCores = frozenLabCores;
    }
}
BENCHMARK(BM_DemoToThirtyStudentsOneFrozen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// These figures compare the classroom with the product itself in a smaller
// or quieter setting; their lines say so.
constexpr const char* kOwnCode = " (the product's own code, not plain code)";

void RecordSummary() {
    const CResults& r = g_results;
    using Aim = CBenchSummary::Aim;
    auto& summary = CBenchSummary::Get();
    summary.SetTitle(std::to_string(Cores()) + " cores, demo screen " + DemoScreen());
    if (r.dHundredJoinMs >= 0) {
        summary.RecordValue(
            "join",
            std::to_string(kJoinStudents) +
                " students joined after the start: " + CBenchSummary::Value(r.dHundredJoinMs, "ms"),
            "one student alone" + std::string(kOwnCode) + ": " + CBenchSummary::Value(r.dOneJoinMs, "ms"),
            r.dOneJoinMs > 0 ? r.dHundredJoinMs / r.dOneJoinMs : std::nan(""), r.dHundredJoinMs, "ms", Aim::eAtMost,
            kJoinAimMs, r.dJoinLoad);
    }
    if (r.dThumbnailCpuPercent >= 0) {
        summary.RecordValue(
            "thumbnail_cpu",
            "teacher serving " + std::to_string(kJoinStudents) + " students' thumbnails (" +
                CBenchSummary::Decimal(r.dThumbnailsPerSecond) +
                " a second): " + CBenchSummary::Value(r.dThumbnailCpuPercent, "% of a core") +
                "; one student process: " + CBenchSummary::Value(r.dStudentRssMb, "MiB resident"),
            "idle classroom" + std::string(kOwnCode) + ": " + CBenchSummary::Value(r.dIdleCpuPercent, "%"),
            r.dIdleCpuPercent > 0 ? r.dThumbnailCpuPercent / r.dIdleCpuPercent : std::nan(""), r.dThumbnailCpuPercent,
            "%", Aim::eAtMost, kCpuAimPercent, r.dThumbnailLoad);
    }
    if (r.dMinFps >= 0) {
        // What the machine gave the lab beside what it measured.
        const auto machine = [&](double labCores, double meanFps) {
            return " (machine: load " + CBenchSummary::Decimal(r.dLoad) + " over the last minute on " +
                   std::to_string(Cores()) + " cores; the lab's " + std::to_string(kDemoStudents + 1) +
                   " processes got " + CBenchSummary::Decimal(labCores) + " cores at a mean of " +
                   CBenchSummary::Decimal(meanFps) + " frames/s and need " +
                   CBenchSummary::Decimal(CoresNeeded(labCores, meanFps)) + " for 10)";
        };
        summary.RecordValue("demo_fps",
                            "demo to " + std::to_string(kDemoStudents) +
                                " students, slowest frames per second: " + CBenchSummary::Decimal(r.dMinFps),
                            "one student alone" + std::string(kOwnCode) + ": " + CBenchSummary::Decimal(r.dOneFps) +
                                machine(r.dLabCores, r.dMeanFps),
                            r.dOneFps > 0 ? r.dMinFps / r.dOneFps : std::nan(""), r.dMinFps, "frames/s", Aim::eAtLeast,
                            kFpsAim, r.dLoad);
        summary.RecordValue("demo_fps_frozen",
                            "the same with one student frozen: " + CBenchSummary::Decimal(r.dMinFpsFrozen),
                            "one student alone" + std::string(kOwnCode) + ": " + CBenchSummary::Decimal(r.dOneFps) +
                                machine(r.dFrozenLabCores, r.dMeanFpsFrozen),
                            r.dOneFps > 0 ? r.dMinFpsFrozen / r.dOneFps : std::nan(""), r.dMinFpsFrozen, "frames/s",
                            Aim::eAtLeast, kFpsAim, r.dLoad);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!orlune::test::InPrivateNetns()) {
        std::fprintf(stderr, "bench_classroom_lab: run it under scripts/netns-run\n");
        return 2;
    }
    const char* program = std::getenv("ORLUNE_LAB_PROGRAM");
    g_strProgram = program != nullptr && *program != '\0' ? program : ORLUNE_LAB_PROGRAM;
    if (::access(g_strProgram.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "bench_classroom_lab: no orlune-lab at %s\n", g_strProgram.c_str());
        return 1;
    }
    char folder[] = "/tmp/orlune-bench-lab-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        return 1;
    }
    g_strFolder = folder;
    g_pNetwork = std::make_unique<COrluneNetnsLab>(1 + kJoinStudents);
    if (!g_pNetwork->IsReady()) {
        std::fprintf(stderr, "bench_classroom_lab: %s\n", g_pNetwork->GetReason().c_str());
        return 1;
    }
    CBenchSummary::RunSpecified();
    benchmark::Shutdown();
    g_pHundred.reset();
    RecordSummary();
    CBenchSummary::Get().Print("bench_classroom_lab");
    g_pNetwork.reset();
    if (g_bFailed) {
        std::fprintf(stderr, "bench_classroom_lab: the processes' logs are in %s\n", g_strFolder.c_str());
    } else {
        std::error_code ec;
        std::filesystem::remove_all(g_strFolder, ec);
    }
    return 0;
}
