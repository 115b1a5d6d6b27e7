#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LabProcess.h"
#include "OrluneNetnsLab.h"

// One teacher (host 0) and four students (hosts 1 to 4) of the classroom
// lab, each an orlune-lab process in a namespace of its own on one bridge;
// host 5 is an empty computer on the same network. Student n has the
// machine id "LAB-S<n>" and the user "pupil<n>"; the teacher's temporary
// dismissal lasts 2 s and a student gives a lost classroom 2 s to come back.
class LabClassroom : public testing::Test {
protected:
    static constexpr unsigned kTeacher = 0;
    static constexpr unsigned kStudents = 4;
    static constexpr unsigned kSpareHost = 5;

    void SetUp() override;
    void TearDown() override;

    CLabProcess& Teacher() { return *m_spTeacher; }
    // n from 1 to 4.
    CLabProcess& Student(unsigned n) { return *m_vecStudents.at(n - 1); }
    static std::string MachineId(unsigned n) { return "LAB-S" + std::to_string(n); }

    // Makes the classroom (and its saved students, with their addresses when
    // known) and starts it; its id, or "" when it did not reach Started.
    std::string StartClassroom(bool open, const std::vector<unsigned>& saved = {}, bool withAddresses = true);
    // Each listed student joins the announced open classroom; true when
    // each went Connecting then Connected and the teacher saw it join.
    bool JoinAll(const std::string& classroomId, const std::vector<unsigned>& students = {1, 2, 3, 4});
    // The teacher's join line of the student, or "".
    std::string JoinLine(unsigned n);
    // The folder of the process's log files ("teacher", "student<n>"),
    // each record with its severity.
    std::string LogFolder(const std::string& name) const;

    std::unique_ptr<COrluneNetnsLab> m_spLab;
    std::string m_strFolder;
    std::unique_ptr<CLabProcess> m_spTeacher;
    std::vector<std::unique_ptr<CLabProcess>> m_vecStudents;
};
