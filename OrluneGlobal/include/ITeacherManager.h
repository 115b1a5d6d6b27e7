#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IOrluneEntityUser.h"
#include "IOrluneFeature.h"
#include "IOrluneHelpers.h"
#include "OrluneDismissReason.h"
#include "OrluneTypes.h"

// The teacher core's facade: the application's one entry point, and the way
// a running feature hands its command to the students.
//
// Every operation but GetOrluneHelpers runs under one (non-recursive) lock
// of the manager, so at most one runs at a time.
//
// Commands: inside StartCommand the core calls the feature back on the
// calling thread, GetType and the feature's command message, and sends that
// message to exactly the listed students; the result tells whether the
// command was started. Inside StopCommand it calls back GetType and GetUsers
// and sends the kind's stop message to those students. A feature therefore
// must not hold any lock these call-backs take while it calls either one.
// In turn the core never runs or stops a feature, nor hands it a joining
// student, while it holds its own lock: a feature keeps one start or stop at
// a time with a lock held across StartCommand and StopCommand.
class ITeacherManager {
public:
    virtual ~ITeacherManager() = default;

    virtual bool Start() = 0;
    virtual bool Stop(bool bSilently) = 0;
    virtual bool IsClassroomStarted() const = 0;
    virtual bool IsClassroomStopped() const = 0;
    virtual bool StartClassroom(std::string strClassroomId) = 0;
    virtual bool StopClassroom() = 0;
    virtual bool GetStartedClassroomId(std::string& strClassroomId) const = 0;
    virtual bool Dismiss(std::string strClassroomId, std::string strUserId, orlune::DismissReason eReason) = 0;
    virtual bool SendData(std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers, orlune::q_uint16 nDataType,
                          const void* pData, orlune::q_uint32 nSize) = 0;
    virtual bool StartCommand(std::shared_ptr<IOrluneFeature> spFeature,
                              std::vector<std::shared_ptr<IOrluneEntityUser>> vecUsers) = 0;
    virtual bool StopCommand(std::shared_ptr<IOrluneFeature> spFeature) = 0;
    virtual void SetThumbnailSize(int nWidth, int nHeight) = 0;
    virtual std::shared_ptr<IOrluneHelpers> GetOrluneHelpers() const = 0;
};
