#pragma once

#include <cstdint>
#include <string>

// The student core's facade, as the student application drives it. The
// manager also offers IBaseAnalytics (reached by a cross-cast).
class IStudentManager {
public:
    virtual ~IStudentManager() = default;

    // True when running (already or now).
    virtual bool Start() = 0;
    // Leaves the classroom and joins every thread of the core; events that
    // were being raised have returned when it returns.
    virtual bool Stop() = 0;
    // Starts connecting to an announced classroom (an 8-bit GUID string).
    // False when the core is not started, is not disconnected, or does not
    // know the classroom.
    virtual bool JoinClassroom(const std::string& strClassroomId) = 0;
    virtual bool LeaveClassroom() = 0;
    // Asks the teachers for a classroom by its code. False when the core is
    // not started or not disconnected, or the request could not be sent.
    virtual bool RequestConnection(const std::string& strClassroomCode) const = 0;
    // Sends a typed block of bytes to the teacher of the joined classroom.
    // False when the core is not started or not connected, or the bytes
    // could not be queued.
    virtual bool SendData(std::uint16_t nType, const std::uint8_t* pData, std::uint32_t nSize) = 0;
};
