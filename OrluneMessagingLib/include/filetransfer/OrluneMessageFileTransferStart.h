#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

// The start of a file transfer and the port to fetch it from. Known to the
// factory; no component sends it.
class COrluneMessageFileTransferStart : public COrluneMessageBase {
public:
    COrluneMessageFileTransferStart();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint16_t m_nPort = 0;
    orlune::q_string m_strFileName;

    // Kept in memory only: the sender's address, set by the packet parser.
    std::uint32_t m_nIPAddress = 0;
};
