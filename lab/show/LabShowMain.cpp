// orlune-lab-show: the classroom lab as the project's main job. A teacher and
// four students, each an orlune-lab process on a computer (network
// namespace) of its own on one network, go through a lesson: the classroom
// is announced, the students find it and join, their thumbnails arrive, the
// teacher shows a demo, asks for attention, dismisses a student and ends the
// classroom. Every event is printed as it happens, "<who> | <event>".
// Runs only inside scripts/netns-run's private namespace.
//
//     scripts/netns-run build/release/lab/orlune-lab-show build/release/lab/orlune-lab

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LabProcess.h"
#include "OrluneNetnsLab.h"

namespace {

constexpr unsigned kStudents = 4;

// Prints every line; a stream of demo frames and cursor moves is cut short
// to its first few per process.
class CPrinter {
public:
    void Print(const std::string& who, const std::string& line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string kind = line.substr(0, line.find(' '));
        if (kind == "frame" || kind == "cursor" || kind == "thumbnail") {
            const unsigned shown = ++m_mapShown[who + kind];
            if (shown > 3) {
                if (shown == 4) {
                    PrintWrapped(who, line + " ... (more " + kind + " lines not shown)");
                }
                return;
            }
        }
        PrintWrapped(who, line);
    }
    void Step(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::printf("\n== %s\n", text.c_str());
        std::fflush(stdout);
        m_mapShown.clear();
    }

private:
    // "<who> | <line>", the line broken at spaces so that none is wider
    // than a terminal of 110 columns; the rest goes under it.
    static void PrintWrapped(const std::string& who, const std::string& line) {
        constexpr std::size_t kWidth = 110 - 12;
        std::string rest = line;
        bool first = true;
        do {
            std::size_t cut = rest.size();
            if (cut > kWidth) {
                const std::size_t space = rest.rfind(' ', kWidth);
                cut = space == std::string::npos || space == 0 ? kWidth : space;
            }
            std::printf("%-9s | %s%s\n", first ? who.c_str() : "", first ? "" : "  ", rest.substr(0, cut).c_str());
            rest = rest.substr(std::min(rest.size(), cut + (cut < rest.size() && rest[cut] == ' ' ? 1 : 0)));
            first = false;
        } while (!rest.empty());
        std::fflush(stdout);
    }

    std::mutex m_mutex;
    std::map<std::string, unsigned> m_mapShown;
};

bool Fail(const std::string& what) {
    std::fprintf(stderr, "orlune-lab-show: %s\n", what.c_str());
    return false;
}

bool RunLesson(const std::string& program, const std::string& folder) {
    COrluneNetnsLab lab(1 + kStudents);
    if (!lab.IsReady()) {
        return Fail(lab.GetReason());
    }
    CPrinter printer;
    const auto watcher = [&](const std::string& who, const std::string& line) { printer.Print(who, line); };
    printer.Step("a teacher (10.77.0.1) and four students (10.77.0.2 to .5) start");
    CLabProcess teacher("teacher", lab.GetNamespaceFd(0),
                        {program, "teacher", "--name", "teacher", "--machine-id", "LAB-T", "--dismiss-seconds", "2"},
                        folder + "/teacher.log", watcher);
    std::vector<std::unique_ptr<CLabProcess>> students;
    for (unsigned n = 1; n <= kStudents; ++n) {
        const std::string number = std::to_string(n);
        students.push_back(std::make_unique<CLabProcess>(
            "student" + number, lab.GetNamespaceFd(n),
            std::vector<std::string>{program, "student", "--name", "student" + number, "--machine-id", "LAB-S" + number,
                                     "--user", "pupil" + number},
            folder + "/student" + number + ".log", watcher));
    }
    if (!teacher.WaitFor("ready")) {
        return Fail("the teacher did not start:\n" + teacher.LogTail());
    }
    for (auto& student : students) {
        if (!student->WaitFor("ready")) {
            return Fail(student->GetName() + " did not start:\n" + student->LogTail());
        }
    }

    printer.Step("the teacher opens an open-enrolment classroom; the students find it");
    if (!teacher.Do("classroom open Physics") || !teacher.Do("start") || !teacher.WaitFor("state Started")) {
        return Fail("the classroom did not start:\n" + teacher.LogTail());
    }
    const auto announced = teacher.WaitFor("classroom ");
    const std::string id = announced ? CLabProcess::Field(teacher.Lines()[*announced], "id") : "";
    for (auto& student : students) {
        if (!student->WaitFor("available", {"id=" + id})) {
            return Fail(student->GetName() + " never saw the classroom");
        }
    }

    printer.Step("every student joins; the first thumbnails arrive");
    for (auto& student : students) {
        student->Do("join " + id);
    }
    for (unsigned n = 1; n <= kStudents; ++n) {
        if (!students[n - 1]->WaitFor("state Connected") ||
            !teacher.WaitFor("thumbnail", {"machine=LAB-S" + std::to_string(n)})) {
            return Fail("student" + std::to_string(n) + " did not join:\n" + students[n - 1]->LogTail());
        }
    }

    printer.Step("the teacher shows its screen in a window; the pointer moves");
    std::vector<std::size_t> from;
    for (auto& student : students) {
        from.push_back(student->LineCount());
    }
    teacher.Do("demo start 1");
    teacher.Do("pointer 120 80");
    for (unsigned n = 0; n < kStudents; ++n) {
        if (!students[n]->WaitFor("frame", {}, from[n]) || !students[n]->WaitFor("cursor 120 80", {}, from[n])) {
            return Fail(students[n]->GetName() + " saw no demo");
        }
    }
    teacher.Do("demo stop");
    for (unsigned n = 0; n < kStudents; ++n) {
        students[n]->WaitFor("demostop", {}, from[n]);
    }

    printer.Step("the teacher asks students 1 and 3 for their attention");
    teacher.Do("select LAB-S1 LAB-S3");
    teacher.Do("attention text Eyes to the front, please");
    students[0]->WaitFor("attention");
    students[2]->WaitFor("attention");
    teacher.Do("attention stop");
    students[0]->WaitFor("attentionstop");
    students[2]->WaitFor("attentionstop");

    printer.Step("the teacher dismisses student 4 for two seconds");
    const std::size_t before = students[3]->LineCount();
    teacher.Do("dismiss LAB-S4 4");
    students[3]->WaitFor("state Disconnected", {}, before);

    printer.Step("the teacher ends the classroom");
    from.clear();
    for (auto& student : students) {
        from.push_back(student->LineCount());
    }
    teacher.Do("stop");
    teacher.WaitFor("state Stopped");
    for (unsigned n = 0; n < 3; ++n) {
        students[n]->WaitFor("state Disconnected", {}, from[n]);
    }
    printer.Step("everyone quits");
    for (auto& student : students) {
        student->Finish();
    }
    teacher.Finish();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orlune-lab-show <path of orlune-lab>\n");
        return 2;
    }
    if (!orlune::test::InPrivateNetns()) {
        std::fprintf(stderr, "orlune-lab-show: run it under scripts/netns-run\n");
        return 2;
    }
    char folder[] = "/tmp/orlune-lab-show-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        return 1;
    }
    const bool done = RunLesson(argv[1], folder);
    if (done) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    } else {
        std::fprintf(stderr, "orlune-lab-show: the processes' logs are in %s\n", folder);
    }
    return done ? 0 : 1;
}
