#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// Starts the live view on a student.
class COrluneMessageLiveViewStart : public COrluneMessageBase {
public:
    COrluneMessageLiveViewStart();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // JPEG quality of the frames.
    std::uint32_t m_nCompression = 0;

    // The most frames the student sends per second.
    std::uint32_t m_nMaxFPS = 0;
};
