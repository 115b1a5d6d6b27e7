#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// Broadcast by the teacher when its classroom stops.
class COrluneMessageTeacherLeaving : public COrluneMessageBase {
public:
    COrluneMessageTeacherLeaving();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // The teacher's machine identifier.
    std::string m_strMachineId;

    // The classroom that is no longer offered.
    std::string m_strClassroomId;

    // Kept in memory only: never saved or loaded.
    // The address the datagram came from, in network byte order; set by the
    // packet parser, so that a student can tell the classroom's own teacher
    // from another computer naming the same classroom.
    std::uint32_t m_nIPAddress = 0;
};
