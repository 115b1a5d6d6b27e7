#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "IScreenThumbnailResponseData.h"
#include "OrluneMessageBase.h"

class COrluneMemoryBuffer;

// One thumbnail of a student's screen as JPEG bytes.
class COrluneMessageFrameSend : public COrluneMessageBase, public IScreenThumbnailResponseData {
public:
    COrluneMessageFrameSend();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint16_t GetMCSId() const override;
    std::shared_ptr<COrluneMemoryBuffer> GetImageBuffer() const override;
    std::string GetId() const override;

    // Shares the encoder's buffer; Save writes straight from it.
    void SetImageBuffer(const std::shared_ptr<COrluneMemoryBuffer>& buffer);

    // The student whose screen it shows.
    std::uint16_t m_nMCSId = 0;
    std::shared_ptr<COrluneMemoryBuffer> m_spImageBuffer;

    // Kept in memory only: the student's id, set by the teacher controller.
    std::string m_strId;

    // Kept in memory only: the IPv4 address (network byte order) of the
    // connection the picture arrived on, set by the receiving engine so that
    // it can be checked against the student's classroom connection.
    std::uint32_t m_nIPAddress = 0;
};
