#include "ipc/OrluneIPCReply.h"

#include "ipc/OrluneIPCConnection.h"
#include "ipc/OrluneIPCFrame.h"
#include "OrluneLogger.h"
#include "queue/OrluneMainQueue.h"

COrluneIPCReply::COrluneIPCReply(std::weak_ptr<COrluneIPCConnection> connection, std::uint32_t nSerial)
    : m_connection(std::move(connection)), m_nSerial(nSerial) {}

bool COrluneIPCReply::Send(const COrluneIPCMessage& message) {
    if (m_bSent.exchange(true)) {
        return false;
    }
    const std::string strFrame = orlune::ipc::EncodeFrame(m_nSerial, message);
    if (strFrame.empty()) {
        orlune::LogError("COrluneIPCReply::Send - the reply does not fit a frame; not sent.");
        return false;
    }
    if (!orlune::COrluneMainQueue::IsMainThread()) {
        return orlune::COrluneMainQueue::Post([connection = m_connection, strFrame] {
            if (auto pConnection = connection.lock()) {
                pConnection->Write(strFrame);
            }
        });
    }
    const auto pConnection = m_connection.lock();
    return pConnection && pConnection->Write(strFrame);
}

void COrluneIPCReply::Refuse() {
    m_bSent = true;
    if (auto pConnection = m_connection.lock()) {
        pConnection->Refuse();
    }
}
