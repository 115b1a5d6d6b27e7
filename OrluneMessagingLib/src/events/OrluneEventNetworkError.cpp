#include "OrluneEventNetworkError.h"

#include "OrluneGuard.h"
#include "OrluneTraceText.h"

COrluneEventNetworkError::COrluneEventNetworkError() : COrluneMessageBase(orlune::eEventNetworkError, 0) {}

bool COrluneEventNetworkError::Save(COrluneBaseStorage&) const {
    return false;
}

bool COrluneEventNetworkError::Load(COrluneBaseStorage&) {
    return false;
}

void COrluneEventNetworkError::Trace(std::string& text) const {
    ORLUNE_GUARDED_VOID([&] {
        COrluneMessageBase::Trace(text);
        orlune::AppendTraceLine(text, "m_eErrorSource", orlune::TraceRawByte(m_eErrorSource));
        orlune::AppendTraceLine(text, "m_eErrorCategory", orlune::TraceRawByte(m_eErrorCategory));
        orlune::AppendTraceLine(text, "m_nErrorCode", static_cast<std::int32_t>(m_nErrorCode));
        orlune::AppendTraceLine(text, "m_strErrorDescription", m_strErrorDescription);
        orlune::AppendTraceLine(text, "m_nGeneratorUserId", m_nGeneratorUserId);
    });
}

std::string COrluneEventNetworkError::GetMessageName() const {
    return "COrluneEventNetworkError";
}

std::string COrluneEventNetworkError::GetErrorSourceDescription() const {
    switch (m_eErrorSource) {
        case orlune::eClassConnectorEngine:
            return "NetworkErrorSource::eClassConnectorEngine";
        case orlune::eDiscoveryEngine:
            return "NetworkErrorSource::eDiscoveryEngine";
        case orlune::eDemoEngine:
            return "NetworkErrorSource::eDemoEngine";
        case orlune::eRemoteControlEngine:
            return "NetworkErrorSource::eRemoteControlEngine";
        case orlune::eThumbnailsEngine:
            return "NetworkErrorSource::eThumbnailsEngine";
        case orlune::eMCSConnection:
            return "NetworkErrorSource::eMCSConnection";
        case orlune::eTransferFile:
            return "NetworkErrorSource::eTransferFile";
    }
    return "NetworkErrorSource::Unknown";
}

std::string COrluneEventNetworkError::GetErrorCategoryDescription() const {
    switch (m_eErrorCategory) {
        case orlune::eSend:
            return "NetworkErrorCategory::eSend";
        case orlune::eReceive:
            return "NetworkErrorCategory::eReceive";
        case orlune::eReceiveCompletion:
            return "NetworkErrorCategory::eReceiveCompletion";
        case orlune::eConnect:
            return "NetworkErrorCategory::eConnect";
        case orlune::eOpen:
            return "NetworkErrorCategory::eOpen";
        case orlune::eClose:
            return "NetworkErrorCategory::eClose";
        case orlune::eBind:
            return "NetworkErrorCategory::eBind";
        case orlune::eReceiveTimedOut:
            return "NetworkErrorCategory::eReceiveTimedOut";
        case orlune::eSendTimedOut:
            return "NetworkErrorCategory::eSendTimedOut";
    }
    return "NetworkErrorCategory::Unknown";
}
