#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "IDataContainer.h"
#include "OrluneMessageBase.h"

class COrluneMemoryBuffer;

// A typed block of application data, sent either way inside channel-send
// messages. Its data buffer is shared, never copied, with every reader and
// never changed after Load or SetData.
class COrluneMessageDataContainer : public COrluneMessageBase, public IDataContainer {
public:
    COrluneMessageDataContainer();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    std::uint32_t GetType() const override;
    // The data length. It hides the base's static header size.
    std::uint32_t GetSize() const override;
    bool GetData(std::shared_ptr<const COrluneMemoryBuffer>& out) const override;
    std::string GetId() const override;

    void SetType(std::uint32_t type);
    // Shares the given buffer; always true.
    bool SetData(const std::shared_ptr<COrluneMemoryBuffer>& data);
    // Copies size bytes into a new buffer; false, nothing changed, for a size
    // of 0 or a null pointer.
    bool SetData(std::uint32_t size, const void* data);
    void SetId(const std::string& id);
    std::uint16_t GetMCSId() const;
    void SetMCSId(std::uint16_t mcsId);

    // The application-defined kind of the data.
    std::uint32_t m_nType = 0;
    std::shared_ptr<COrluneMemoryBuffer> m_spData;

    // Kept in memory only: never saved or loaded.
    // The student the data came from, set by the teacher controller.
    std::string m_strId;
    // MCS user id of the sender, set by the teacher's connector on receipt.
    std::uint16_t m_nMCSId = 0;
};
