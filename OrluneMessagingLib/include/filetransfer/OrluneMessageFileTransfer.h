#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OrluneMessageBase.h"
#include "OrluneTypes.h"

class COrluneMemoryBuffer;

// One chunk of a file. Known to the factory; no component sends it.
class COrluneMessageFileTransfer : public COrluneMessageBase {
public:
    COrluneMessageFileTransfer();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    orlune::q_string m_strFileName;
    std::uint64_t m_nFileId = 0;
    std::uint64_t m_nFileSize = 0;
    // Offset of this chunk in the file.
    std::uint64_t m_nFileOffset = 0;
    // The chunk bytes; its length is the chunk size on the wire.
    std::shared_ptr<COrluneMemoryBuffer> m_spChunk;
};
