#include "OrluneDomainConnectMessage.h"

#include "OrluneBaseStorage.h"
#include "OrluneTraceText.h"

COrluneDomainConnectMessage::COrluneDomainConnectMessage(orlune::MessageType type) : COrluneMessageBase(type, 1) {}

bool COrluneDomainConnectMessage::Save(COrluneBaseStorage& storage) const {
    if (!COrluneMessageBase::Save(storage)) {
        return false;
    }
    bool result = storage.WriteItem(m_calling_node);
    result &= storage.WriteItem(m_calling_domain);
    result &= storage.WriteItem(m_called_domain);
    result &= storage.WriteItem(m_up_connection);
    result &= storage.WriteItem(m_maximum_channels);
    result &= storage.WriteItem(m_maximum_users);
    result &= storage.WriteItem(m_maximum_tokens);
    result &= storage.WriteItem(m_number_of_priorities);
    result &= storage.WriteItem(m_minimum_throughput);
    result &= storage.WriteItem(m_maximum_domain_height);
    result &= storage.WriteItem(m_maximum_pdu_size);
    result &= storage.WriteItem(m_protocol_version);
    result &= storage.WriteItem(m_result);
    result &= storage.WriteItem(m_segmentation);
    return result;
}

bool COrluneDomainConnectMessage::Load(COrluneBaseStorage& storage) {
    if (!COrluneMessageBase::Load(storage)) {
        return false;
    }
    if (m_nMsgVersion == 0) {
        return true;
    }
    bool result = storage.ReadItem(m_calling_node);
    result &= storage.ReadItem(m_calling_domain);
    result &= storage.ReadItem(m_called_domain);
    result &= storage.ReadItem(m_up_connection);
    result &= storage.ReadItem(m_maximum_channels);
    result &= storage.ReadItem(m_maximum_users);
    result &= storage.ReadItem(m_maximum_tokens);
    result &= storage.ReadItem(m_number_of_priorities);
    result &= storage.ReadItem(m_minimum_throughput);
    result &= storage.ReadItem(m_maximum_domain_height);
    result &= storage.ReadItem(m_maximum_pdu_size);
    result &= storage.ReadItem(m_protocol_version);
    result &= storage.ReadItem(m_result);
    result &= storage.ReadItem(m_segmentation);
    return result;
}

void COrluneDomainConnectMessage::Trace(std::string& text) const {
    COrluneMessageBase::Trace(text);
    orlune::AppendTraceLine(text, "m_calling_node", m_calling_node);
    orlune::AppendTraceLine(text, "m_calling_domain", m_calling_domain);
    orlune::AppendTraceLine(text, "m_called_domain", m_called_domain);
    orlune::AppendTraceLine(text, "m_up_connection", m_up_connection);
    orlune::AppendTraceLine(text, "m_maximum_channels", m_maximum_channels);
    orlune::AppendTraceLine(text, "m_maximum_users", m_maximum_users);
    orlune::AppendTraceLine(text, "m_maximum_tokens", m_maximum_tokens);
    orlune::AppendTraceLine(text, "m_number_of_priorities", m_number_of_priorities);
    orlune::AppendTraceLine(text, "m_minimum_throughput", m_minimum_throughput);
    orlune::AppendTraceLine(text, "m_maximum_domain_height", m_maximum_domain_height);
    orlune::AppendTraceLine(text, "m_maximum_pdu_size", m_maximum_pdu_size);
    orlune::AppendTraceLine(text, "m_protocol_version", m_protocol_version);
    orlune::AppendTraceLine(text, "m_result", m_result);
    orlune::AppendTraceLine(text, "m_segmentation", m_segmentation);
}
