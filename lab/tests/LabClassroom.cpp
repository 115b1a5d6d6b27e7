#include "LabClassroom.h"

#include <filesystem>

#include "OrluneLogCapture.h"

#ifndef ORLUNE_LAB_PROGRAM
#error "ORLUNE_LAB_PROGRAM names the orlune-lab program"
#endif

void LabClassroom::SetUp() {
    ORLUNE_SKIP_WITHOUT_PRIVATE_NETNS();
    m_spLab = std::make_unique<COrluneNetnsLab>(6);
    if (!m_spLab->IsReady()) {
        GTEST_SKIP() << m_spLab->GetReason();
    }
    m_strFolder = orlune::test::MakeTempFolder("orlune-lab-").string();
    ASSERT_FALSE(m_strFolder.empty());
    const std::string program = ORLUNE_LAB_PROGRAM;
    m_spTeacher = std::make_unique<CLabProcess>(
        "teacher", m_spLab->GetNamespaceFd(kTeacher),
        std::vector<std::string>{program, "teacher", "--name", "teacher", "--machine-id", "LAB-T", "--dismiss-seconds",
                                 "2", "--thumbnail-interval", "1", "--log-level", "info", "--frame-hashes", "on",
                                 "--log-folder", LogFolder("teacher")},
        m_strFolder + "/teacher.log");
    for (unsigned n = 1; n <= kStudents; ++n) {
        m_vecStudents.push_back(std::make_unique<CLabProcess>(
            "student " + std::to_string(n), m_spLab->GetNamespaceFd(n),
            std::vector<std::string>{program, "student", "--name", "student" + std::to_string(n), "--machine-id",
                                     MachineId(n), "--user", "pupil" + std::to_string(n), "--rejoin-seconds", "2",
                                     "--log-level", "info", "--frame-hashes", "on", "--log-folder",
                                     LogFolder("student" + std::to_string(n))},
            m_strFolder + "/student" + std::to_string(n) + ".log"));
    }
    ASSERT_TRUE(m_spTeacher->WaitFor("ready")) << m_spTeacher->LogTail();
    for (auto& student : m_vecStudents) {
        ASSERT_TRUE(student->WaitFor("ready")) << student->LogTail();
    }
}

std::string LabClassroom::LogFolder(const std::string& name) const {
    return m_strFolder + "/" + name + "-log";
}

void LabClassroom::TearDown() {
    const bool failed = HasFailure();
    std::vector<CLabProcess*> processes;
    if (m_spTeacher) {
        processes.push_back(m_spTeacher.get());
    }
    for (auto& student : m_vecStudents) {
        processes.push_back(student.get());
    }
    for (CLabProcess* process : processes) {
        EXPECT_TRUE(process->Finish()) << process->GetName() << " did not end";
        if (failed) {
            std::string lines;
            for (const std::string& line : process->Lines()) {
                lines += "  " + line + "\n";
            }
            ADD_FAILURE() << process->GetName() << " printed:\n" << lines << process->LogTail();
        }
    }
    m_vecStudents.clear();
    m_spTeacher.reset();
    m_spLab.reset();
    if (!m_strFolder.empty() && !failed) {
        std::error_code ec;
        std::filesystem::remove_all(m_strFolder, ec);
    }
}

std::string LabClassroom::StartClassroom(bool open, const std::vector<unsigned>& saved, bool withAddresses) {
    if (!Teacher().Do(std::string("classroom ") + (open ? "open" : "closed") + " Physics")) {
        return {};
    }
    for (const unsigned n : saved) {
        if (!Teacher().Do("save " + MachineId(n) + (withAddresses ? " " + COrluneNetnsLab::GetAddressText(n) : ""))) {
            return {};
        }
    }
    const std::size_t from = Teacher().LineCount();
    if (!Teacher().Do("start") || !Teacher().WaitFor("state Started", {}, from)) {
        return {};
    }
    const auto line = Teacher().WaitFor("classroom ", {}, from);
    return line ? CLabProcess::Field(Teacher().Lines()[*line], "id") : std::string();
}

bool LabClassroom::JoinAll(const std::string& classroomId, const std::vector<unsigned>& students) {
    for (const unsigned n : students) {
        if (!Student(n).WaitFor("available", {"id=" + classroomId}) || !Student(n).Do("join " + classroomId)) {
            return false;
        }
    }
    for (const unsigned n : students) {
        const auto connecting = Student(n).WaitFor("state Connecting");
        if (!connecting || !Student(n).WaitFor("state Connected", {}, *connecting + 1) || JoinLine(n).empty()) {
            return false;
        }
    }
    return true;
}

std::string LabClassroom::JoinLine(unsigned n) {
    const auto line = Teacher().WaitFor("join", {"machine=" + MachineId(n)});
    return line ? Teacher().Lines()[*line] : std::string();
}
