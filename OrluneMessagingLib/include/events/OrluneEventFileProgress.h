#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

// Progress of a file transfer. Defined for the catalogue; no component
// creates, fills or reads it.
class COrluneEventFileProgress : public COrluneMessageBase {
public:
    enum FileTransferType : std::uint8_t {
        eFileTransferUnknown = 0,
    };

    COrluneEventFileProgress();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint16_t m_nMCSId = 0;
    orlune::q_string m_strFileName;
    orlune::q_string m_strFullPath;
    std::uint64_t m_nFileSize = 0;
    std::uint64_t m_nOffset = 0;
    std::uint32_t m_dwFileTransferStatus = 0;
    FileTransferType m_eFileTransferType = eFileTransferUnknown;
    std::uint64_t m_nFileId = 0;
};
