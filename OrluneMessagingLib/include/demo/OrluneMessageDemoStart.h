#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// A demo starts: where the receiver connects and how it shows the demo.
class COrluneMessageDemoStart : public COrluneMessageBase {
public:
    COrluneMessageDemoStart();

    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // An IDemoData::eDisplayOption value.
    std::uint16_t m_nDisplayOption = 0;

    // The demo sender's address, network byte order; the receiving side replaces it by
    // the connection's address.
    std::uint32_t m_nSenderIPAddress = 0;

    std::uint16_t m_nSenderPort = 0;

    // Named again in the receiver's connect request.
    std::uint32_t m_nDemoId = 0;

    // Kept in memory only: never saved or loaded.
    // MCS user id of the sender.
    std::uint16_t m_nSenderId = 0;
    // The display the sender captures.
    std::uint8_t m_nDisplayIndex = 0;
};
