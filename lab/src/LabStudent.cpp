#include "LabStudent.h"

#include <charconv>

#include "LabDataProvider.h"
#include "LabOutput.h"
#include "LabPicture.h"
#include "LabScreen.h"
#include "LabStudentSink.h"
#include "StudentManager.h"

CLabStudent::CLabStudent(const CLabOptions& options, CLabOutput& output, CLabScreen& screen)
    : m_output(output),
      m_screen(screen),
      m_spData(std::make_shared<CLabStudentData>(options)),
      m_spSink(std::make_shared<CLabStudentSink>(output, options.bFrameHashes)) {}

CLabStudent::~CLabStudent() {
    if (m_spManager) {
        m_spManager->Stop();
    }
}

bool CLabStudent::Start() {
    m_spManager = CreateStudentManager(m_spData, m_spSink, orlune::eClassroomManagerTransient, m_spRepository);
    return m_spManager && m_spManager->Start();
}

bool CLabStudent::Command(const std::vector<std::string>& words) {
    if (words.empty()) {
        return true;
    }
    if (words[0] == "quit") {
        return false;
    }
    const bool done = Dispatch(words);
    m_output.Line((done ? "ok " : "fail ") + words[0]);
    return true;
}

bool CLabStudent::Dispatch(const std::vector<std::string>& words) {
    const std::string& verb = words[0];
    if (verb == "join" && words.size() == 2) {
        m_spManager->JoinClassroom(words[1]);
        return true;
    }
    if (verb == "code" && words.size() == 2) {
        m_spManager->RequestConnection(words[1]);
        return true;
    }
    if (verb == "leave") {
        return m_spManager->LeaveClassroom();
    }
    if (verb == "expect") {
        const std::string line = LabExpectedDemoFrame();
        if (!line.empty()) {
            m_output.Line(line);
        }
        return !line.empty();
    }
    long a = 0;
    long b = 0;
    const auto number = [](const std::string& text, long& out) {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        return ec == std::errc() && end == text.data() + text.size();
    };
    if (verb == "screen" && words.size() == 2 && number(words[1], a)) {
        m_screen.Paint(static_cast<std::uint32_t>(a));
        return true;
    }
    unsigned long colour = 0;
    if (verb == "fill" && words.size() == 2 && words[1].size() == 6 &&
        std::from_chars(words[1].data(), words[1].data() + 6, colour, 16).ptr == words[1].data() + 6) {
        m_screen.Fill(static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                      static_cast<std::uint8_t>(colour));
        return true;
    }
    if (verb == "pointer" && words.size() == 3 && number(words[1], a) && number(words[2], b)) {
        m_screen.SetPointer(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
        return true;
    }
    return false;
}
