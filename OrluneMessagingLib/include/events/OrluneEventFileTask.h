#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

// One step of a file transfer job. Defined for the catalogue; no component
// creates, fills or reads it. Unlike the other events it reports version 1.
class COrluneEventFileTask : public COrluneMessageBase {
public:
    COrluneEventFileTask();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint32_t m_eJobStatus = 1;
    bool m_bInExecution = false;
    orlune::q_string m_strFileName;
    std::uint64_t m_nFileSize = 0;
    std::uint64_t m_nOffset = 0;
    std::uint32_t m_nChunkSize = 0;
    std::uint64_t m_nFileId = 0;
    std::shared_ptr<void> m_spTaskData;
};
