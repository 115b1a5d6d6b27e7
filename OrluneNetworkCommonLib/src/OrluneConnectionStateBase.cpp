#include "OrluneConnectionStateBase.h"

std::string COrluneConnectionState::to_string() const {
    return NameOf(m_eConnectionState.load());
}

std::string COrluneConnectionState::NameOf(orlune::ConnectionState eState) {
    switch (eState) {
        case orlune::eConnected:
            return "Connected";
        case orlune::eConnecting:
            return "Connecting";
        case orlune::eDisconnected:
            return "Disconnected";
        case orlune::eDisconnecting:
            return "Disconnecting";
    }
    return "Unknown";
}
