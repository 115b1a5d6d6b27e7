#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "IOrluneClassroomManager.h"
#include "IOrluneDiscoveryManager.h"
#include "IOrluneFeatureManager.h"
#include "ITeacherManager.h"
#include "LabOptions.h"
#include "OrluneFeatureType.h"

class CLabOutput;
class CLabScreen;
class CLabTeacherSink;
class CLabTeacherData;

// The teacher's core in a lab process, driven by line commands:
//   classroom open|closed NAME [CODE]  the classroom the next start runs,
//                                 joined by CODE when one is given
//   save MACHINE-ID [ADDRESS]     a persistent student of that classroom
//   start | stop                  the classroom
//   thumbsize W H                 the size of later thumbnail requests
//   select all|none|MACHINE-ID... the students the next feature is for
//   attention text TEXT... | attention picture | attention stop
//   attention colors FONT BACKGROUND  colours of later texts, as hex
//                                 COLORREFs (0x00BBGGRR: red is 0xFF)
//   web start|stop, liveview start|stop, showcase start|stop
//   demo start OPTION | demo stop
//   control COMMAND, wol
//   dismiss MACHINE-ID REASON
//   screen SEED, pointer X Y      the synthetic screen
//   screen changing on|off        every capture sees a new picture
//   students                      one "student ..." line each
//   expect                        the demo frame a receiver should show
// Each command ends with "ok <verb>" or "fail <verb>"; the core's events
// are printed as they come (see CLabTeacherSink).
class CLabTeacher {
public:
    CLabTeacher(const CLabOptions& options, CLabOutput& output, CLabScreen& screen);
    ~CLabTeacher();

    CLabTeacher(const CLabTeacher&) = delete;
    CLabTeacher& operator=(const CLabTeacher&) = delete;

    bool Start();
    // False for "quit".
    bool Command(const std::vector<std::string>& words, const std::string& line);

private:
    bool Dispatch(const std::vector<std::string>& words, const std::string& line);
    bool NewClassroom(bool open, const std::string& name, const std::string& code);
    bool SaveStudent(const std::vector<std::string>& words);
    bool Select(const std::vector<std::string>& words);
    bool Switch(orlune::FeatureType type, bool start,
                const std::function<bool(const std::shared_ptr<IOrluneFeature>&)>& prepare = {});
    bool Dismiss(const std::string& machineId, const std::string& reason);
    bool ListStudents();
    // Prints "expect size=WxH hash=H": the screen as a demo receiver
    // rebuilds it from the sender's tiles.
    bool ExpectDemoFrame();
    std::shared_ptr<IOrluneEntityUser> FindStudent(const std::string& machineId) const;

    CLabOptions m_options;
    CLabOutput& m_output;
    CLabScreen& m_screen;
    std::shared_ptr<CLabTeacherData> m_spData;
    std::shared_ptr<CLabTeacherSink> m_spSink;
    std::shared_ptr<IOrluneClassroomManager> m_spRepository;
    std::shared_ptr<IOrluneFeatureManager> m_spFeatures;
    std::shared_ptr<IOrluneDiscoveryManager> m_spDiscovery;
    std::shared_ptr<ITeacherManager> m_spManager;
    std::shared_ptr<IOrluneEntityClassroom> m_spClassroom;
    std::uint32_t m_nAttentionFontColor = 0x00FFFFFF;
    std::uint32_t m_nAttentionBackgroundColor = 0x00402010;
};
