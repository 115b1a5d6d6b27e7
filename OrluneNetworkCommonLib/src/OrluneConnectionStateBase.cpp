#include "OrluneConnectionStateBase.h"

std::string COrluneConnectionState::to_string() const {
    switch (m_eConnectionState.load()) {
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
