#include "LabTeacher.h"

#include <charconv>
#include <functional>
#include <set>

#include "IOrluneEntityClassroom.h"
#include "IOrluneEntityInfo.h"
#include "IOrluneEntityUser.h"
#include "IOrluneFeature.h"
#include "IOrluneFeatureBlankScreen.h"
#include "IOrluneFeatureControl.h"
#include "IOrluneFeatureDemo.h"
#include "LabDataProvider.h"
#include "LabPicture.h"
#include "LabOutput.h"
#include "LabScreen.h"
#include "LabTeacherSink.h"
#include "OrluneNetworkConverter.h"
#include "OrluneStringHelpers.h"
#include "TeacherManager.h"

namespace {

bool ToInt(const std::string& text, long& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "0x00BBGGRR" or "00BBGGRR".
bool ToColor(const std::string& text, std::uint32_t& out) {
    const std::size_t skip = text.rfind("0x", 0) == 0 ? 2 : 0;
    const auto [end, ec] = std::from_chars(text.data() + skip, text.data() + text.size(), out, 16);
    return ec == std::errc() && end == text.data() + text.size() && text.size() > skip;
}

}  // namespace

CLabTeacher::CLabTeacher(const CLabOptions& options, CLabOutput& output, CLabScreen& screen)
    : m_options(options),
      m_output(output),
      m_screen(screen),
      m_spData(std::make_shared<CLabTeacherData>(options)),
      m_spSink(std::make_shared<CLabTeacherSink>(output, options.bFrameHashes)) {}

CLabTeacher::~CLabTeacher() {
    if (m_spManager) {
        m_spManager->Stop(false);
    }
}

bool CLabTeacher::Start() {
    m_spManager = CreateTeacherManager(m_spData, m_spSink, orlune::eClassroomManagerTransient, m_spRepository,
                                       m_spFeatures, m_spDiscovery);
    return m_spManager && m_spRepository && m_spFeatures && m_spManager->Start();
}

bool CLabTeacher::Command(const std::vector<std::string>& words, const std::string& line) {
    if (words.empty()) {
        return true;
    }
    if (words[0] == "quit") {
        return false;
    }
    const bool done = Dispatch(words, line);
    m_output.Line((done ? "ok " : "fail ") + words[0]);
    return true;
}

bool CLabTeacher::Dispatch(const std::vector<std::string>& words, const std::string& line) {
    const std::string& verb = words[0];
    const std::string arg = words.size() > 1 ? words[1] : std::string();
    if (verb == "classroom" && (words.size() == 3 || words.size() == 4)) {
        return NewClassroom(arg == "open", words[2], words.size() == 4 ? words[3] : std::string());
    }
    if (verb == "save") {
        return SaveStudent(words);
    }
    if (verb == "start") {
        if (!m_spClassroom || !m_spManager->StartClassroom(m_spClassroom->GetId())) {
            return false;
        }
        m_output.Line("classroom id=" + m_spClassroom->GetId() + " code=" + m_spClassroom->GetCode() +
                      " open=" + (m_spClassroom->GetOpenEnrollment() ? "1" : "0"));
        return true;
    }
    if (verb == "stop") {
        return m_spManager->StopClassroom();
    }
    if (verb == "thumbsize" && words.size() == 3) {
        long width = 0;
        long height = 0;
        if (!ToInt(words[1], width) || !ToInt(words[2], height)) {
            return false;
        }
        m_spManager->SetThumbnailSize(static_cast<int>(width), static_cast<int>(height));
        return true;
    }
    if (verb == "select") {
        return Select(words);
    }
    if (verb == "attention" && arg == "stop") {
        return Switch(orlune::eFeatureBlankScreen, false);
    }
    if (verb == "attention" && arg == "colors" && words.size() == 4) {
        std::uint32_t font = 0;
        std::uint32_t background = 0;
        if (!ToColor(words[2], font) || !ToColor(words[3], background)) {
            return false;
        }
        m_nAttentionFontColor = font;
        m_nAttentionBackgroundColor = background;
        return true;
    }
    if (verb == "attention" && (arg == "text" || arg == "picture")) {
        const auto at = line.find("text ");
        const std::string text = arg == "text" && at != std::string::npos ? line.substr(at + 5) : std::string();
        return Switch(orlune::eFeatureBlankScreen, true, [&](const std::shared_ptr<IOrluneFeature>& feature) {
            const auto blank = std::dynamic_pointer_cast<IOrluneFeatureBlankScreen>(feature);
            if (!blank) {
                return false;
            }
            if (arg == "picture") {
                return blank->InitializeWithImage(u"");
            }
            return blank->InitializeWithText(orlune::utf8_To_q_string(text), u"Sans", 24, m_nAttentionFontColor,
                                             m_nAttentionBackgroundColor, orlune::eAlignCenter, true, false, false);
        });
    }
    const std::map<std::string, orlune::FeatureType> switches{{"web", orlune::eFeatureBlockWeb},
                                                              {"liveview", orlune::eFeatureLiveView},
                                                              {"showcase", orlune::eFeatureShowcase}};
    if (const auto found = switches.find(verb); found != switches.end() && (arg == "start" || arg == "stop")) {
        return Switch(found->second, arg == "start");
    }
    if (verb == "demo" && arg == "stop") {
        return Switch(orlune::eFeatureDemo, false);
    }
    if (verb == "demo" && arg == "start" && words.size() == 3) {
        long option = 0;
        if (!ToInt(words[2], option)) {
            return false;
        }
        return Switch(orlune::eFeatureDemo, true, [&](const std::shared_ptr<IOrluneFeature>& feature) {
            const auto demo = std::dynamic_pointer_cast<IOrluneFeatureDemo>(feature);
            return demo && demo->Initialize(static_cast<IDemoData::eDisplayOption>(option), 0);
        });
    }
    if (verb == "control" && words.size() == 2) {
        long command = 0;
        if (!ToInt(arg, command)) {
            return false;
        }
        return Switch(orlune::eFeatureControl, true, [&](const std::shared_ptr<IOrluneFeature>& feature) {
            const auto control = std::dynamic_pointer_cast<IOrluneFeatureControl>(feature);
            return control && control->SetControlType(static_cast<orlune::ControlCommand>(command));
        });
    }
    if (verb == "wol") {
        return Switch(orlune::eFeatureWakeOnLAN, true);
    }
    if (verb == "dismiss" && words.size() == 3) {
        return Dismiss(words[1], words[2]);
    }
    if (verb == "screen" && arg == "changing" && words.size() == 3 && (words[2] == "on" || words[2] == "off")) {
        m_screen.SetChanging(words[2] == "on");
        return true;
    }
    if (verb == "screen" && words.size() == 2) {
        long seed = 0;
        if (!ToInt(arg, seed)) {
            return false;
        }
        m_screen.Paint(static_cast<std::uint32_t>(seed));
        return true;
    }
    if (verb == "pointer" && words.size() == 3) {
        long x = 0;
        long y = 0;
        if (!ToInt(words[1], x) || !ToInt(words[2], y)) {
            return false;
        }
        m_screen.SetPointer(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        return true;
    }
    if (verb == "students") {
        return ListStudents();
    }
    if (verb == "expect") {
        return ExpectDemoFrame();
    }
    return false;
}

bool CLabTeacher::NewClassroom(bool open, const std::string& name, const std::string& code) {
    std::shared_ptr<IOrluneEntityClassroom> classroom;
    if (!m_spRepository->CreateClassroom(classroom) || !classroom) {
        return false;
    }
    classroom->SetName(orlune::utf8_To_q_string(name));
    classroom->SetOpenEnrollment(open);
    classroom->SetCode(code);
    if (!m_spRepository->AddClassroom(classroom)) {
        return false;
    }
    m_spClassroom = classroom;
    return true;
}

bool CLabTeacher::SaveStudent(const std::vector<std::string>& words) {
    if (!m_spClassroom || words.size() < 2 || words.size() > 3) {
        return false;
    }
    std::shared_ptr<IOrluneEntityUser> student;
    if (!m_spRepository->CreateUser(student) || !student) {
        return false;
    }
    const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
    if (!info) {
        return false;
    }
    student->SetPersistent(true);
    student->SetUsername(orlune::utf8_To_q_string(words[1]));
    info->SetMachineId(words[1]);
    if (words.size() == 3) {
        info->SetIPAddress(orlune::string_to_ip_address(words[2]));
    }
    return m_spClassroom->AddUser(student);
}

bool CLabTeacher::Select(const std::vector<std::string>& words) {
    if (!m_spClassroom || words.size() < 2) {
        return false;
    }
    std::vector<std::shared_ptr<IOrluneEntityUser>> students;
    m_spClassroom->GetUsers(orlune::eClassroomFilterAll, students);
    std::set<std::string> chosen(words.begin() + 1, words.end());
    std::size_t found = 0;
    for (const auto& student : students) {
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        const bool selected = words[1] == "all" || (info && chosen.count(info->GetMachineId()) > 0);
        student->SetSelected(words[1] != "none" && selected);
        found += selected ? 1 : 0;
    }
    return words[1] == "none" || words[1] == "all" || found == chosen.size();
}

bool CLabTeacher::Switch(orlune::FeatureType type, bool start,
                         const std::function<bool(const std::shared_ptr<IOrluneFeature>&)>& prepare) {
    if (!start) {
        return m_spFeatures->Stop(type);
    }
    std::shared_ptr<IOrluneFeature> feature;
    if ((!m_spFeatures->Get(type, feature) || !feature) && (!m_spFeatures->CreateFeature(type, feature) || !feature)) {
        return false;
    }
    if (prepare && !prepare(feature)) {
        return false;
    }
    return feature->Run();
}

bool CLabTeacher::Dismiss(const std::string& machineId, const std::string& reason) {
    long code = 0;
    const auto student = FindStudent(machineId);
    if (!student || !ToInt(reason, code) || !m_spClassroom) {
        return false;
    }
    return m_spManager->Dismiss(m_spClassroom->GetId(), student->GetId(), static_cast<orlune::DismissReason>(code));
}

bool CLabTeacher::ExpectDemoFrame() {
    const std::string line = LabExpectedDemoFrame();
    if (line.empty()) {
        return false;
    }
    m_output.Line(line);
    return true;
}

bool CLabTeacher::ListStudents() {
    if (!m_spClassroom) {
        return false;
    }
    std::vector<std::shared_ptr<IOrluneEntityUser>> students;
    m_spClassroom->GetUsers(orlune::eClassroomFilterAll, students);
    for (const auto& student : students) {
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        m_output.Line("student machine=" + (info ? info->GetMachineId() : std::string("?")) + " connected=" +
                      (student->GetConnected() ? "1" : "0") + " mcs=" + std::to_string(info ? info->GetMCSId() : 0) +
                      " persistent=" + (student->GetPersistent() ? "1" : "0"));
    }
    return true;
}

std::shared_ptr<IOrluneEntityUser> CLabTeacher::FindStudent(const std::string& machineId) const {
    std::vector<std::shared_ptr<IOrluneEntityUser>> students;
    if (m_spClassroom) {
        m_spClassroom->GetUsers(orlune::eClassroomFilterAll, students);
    }
    for (const auto& student : students) {
        const auto info = std::dynamic_pointer_cast<IOrluneEntityInfo>(student);
        if (info && info->GetMachineId() == machineId) {
            return student;
        }
    }
    return nullptr;
}
