#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ITeacherClassroomEvents.h"

class CLabOutput;

// Prints the teacher core's events, one line each:
//   state Starting|Started|Stopping|Stopped
//   join machine=M id=ID mcs=N user=U ip=A mac=HEX persistent=0|1
//   leave machine=M id=ID
//   thumbnail machine=M mcs=N size=WxH
//   liveview machine=M size=WxH
//   data machine=M type=T size=N
//   demostart option=O | demochanged option=O | demostop
//   frame size=WxH [hash=H] | cursor X Y   (the hash when asked for)
// Students are named by the machine id they joined with.
class CLabTeacherSink : public ITeacherClassroomEvents {
public:
    CLabTeacherSink(CLabOutput& output, bool bFrameHashes) : m_output(output), m_bFrameHashes(bFrameHashes) {}

    void OnStateChanged(orlune::ClassroomState eState) override;
    void OnStudentJoin(std::shared_ptr<IOrluneEntityUser> spUser) override;
    void OnStudentLeave(std::shared_ptr<IOrluneEntityUser> spUser) override;
    void OnDataReceived(std::shared_ptr<IDataContainer> spData) override;
    void OnDemoStart(std::shared_ptr<IDemoData> spData) override;
    void OnDemoStop() override;
    void OnDemoChanged(std::shared_ptr<IDemoData> spData) override;
    void OnDemoUpdateFrame(std::unique_ptr<IOrluneImage> pFrame) override;
    void OnDemoSetCursorPosition(std::int16_t x, std::int16_t y) override;
    void OnThumbnailReceived(std::shared_ptr<IScreenThumbnailResponseData> spThumbnail) override;
    void OnLiveViewReceived(std::shared_ptr<IScreenLiveViewFrame> spFrame) override;

private:
    std::string MachineOf(const std::string& studentId);

    CLabOutput& m_output;
    const bool m_bFrameHashes;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_mapMachines;  // student id -> machine id
};
