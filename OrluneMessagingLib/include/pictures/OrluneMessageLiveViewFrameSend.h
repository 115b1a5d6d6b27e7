#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "IScreenLiveViewFrame.h"
#include "OrluneMessageBase.h"

class COrluneMemoryBuffer;

// One live-view frame of a student's screen as JPEG bytes.
class COrluneMessageLiveViewFrameSend : public COrluneMessageBase, public IScreenLiveViewFrame {
public:
    COrluneMessageLiveViewFrameSend();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint32_t GetWidth() const override;
    std::uint32_t GetHeight() const override;
    std::uint16_t GetMCSId() const override;
    std::shared_ptr<COrluneMemoryBuffer> GetImageBuffer() const override;
    std::string GetId() const override;

    // Shares the encoder's buffer; Save writes straight from it.
    void SetImageBuffer(const std::shared_ptr<COrluneMemoryBuffer>& buffer);

    // The frame's size in pixels.
    std::uint32_t m_nWidth = 0;
    std::uint32_t m_nHeight = 0;
    std::uint16_t m_nMCSId = 0;
    std::shared_ptr<COrluneMemoryBuffer> m_spImageBuffer;

    // Kept in memory only: the student's id, set by the teacher controller.
    std::string m_strId;

    // Kept in memory only: the IPv4 address (network byte order) of the
    // connection the picture arrived on, set by the receiving engine so that
    // it can be checked against the student's classroom connection.
    std::uint32_t m_nIPAddress = 0;
};
