#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"

// The body that a domain connect request and its response share: the two
// travel with the same fields in the same order and differ only in their
// type number and name.
class COrluneDomainConnectMessage : public COrluneMessageBase {
public:
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;

    // Node id of the sender.
    std::int64_t m_calling_node = 0;

    // Domain id on the sender's side.
    std::uint32_t m_calling_domain = 0;

    // Domain id on the receiver's side.
    std::uint32_t m_called_domain = 0;

    // 1: the connection goes from a lower node up to the top provider.
    std::int32_t m_up_connection = 0;

    // Domain parameters as in T.125.
    std::uint16_t m_maximum_channels = 0;

    std::uint16_t m_maximum_users = 0;

    std::uint16_t m_maximum_tokens = 0;

    std::uint16_t m_number_of_priorities = 0;

    std::uint32_t m_minimum_throughput = 0;

    std::uint16_t m_maximum_domain_height = 0;

    std::uint32_t m_maximum_pdu_size = 0;

    std::uint16_t m_protocol_version = 0;

    std::int32_t m_result = 0;

    // Segmentation flags: 0x80 begin, 0x40 end.
    std::uint8_t m_segmentation = 0;

protected:
    explicit COrluneDomainConnectMessage(orlune::MessageType type);
};
