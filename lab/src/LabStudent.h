#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IOrluneClassroomManager.h"
#include "IStudentManager.h"
#include "LabOptions.h"

class CLabOutput;
class CLabScreen;
class CLabStudentData;
class CLabStudentSink;

// The student's core in a lab process, driven by line commands:
//   join CLASSROOM-ID, code CODE, leave
//   screen SEED, pointer X Y      the synthetic screen
//   fill RRGGBB                   the synthetic screen in one colour (hex)
//   expect                        prints what a receiver of this screen's
//                                 stream shows (see LabExpectedDemoFrame)
// Each command ends with "ok <verb>" or "fail <verb>"; the core's events
// are printed as they come (see CLabStudentSink).
class CLabStudent {
public:
    CLabStudent(const CLabOptions& options, CLabOutput& output, CLabScreen& screen);
    ~CLabStudent();

    CLabStudent(const CLabStudent&) = delete;
    CLabStudent& operator=(const CLabStudent&) = delete;

    bool Start();
    // False for "quit".
    bool Command(const std::vector<std::string>& words);

private:
    bool Dispatch(const std::vector<std::string>& words);

    CLabOutput& m_output;
    CLabScreen& m_screen;
    std::shared_ptr<CLabStudentData> m_spData;
    std::shared_ptr<CLabStudentSink> m_spSink;
    std::shared_ptr<IOrluneClassroomManager> m_spRepository;
    std::shared_ptr<IStudentManager> m_spManager;
};
