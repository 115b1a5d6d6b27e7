#include <gtest/gtest.h>

#include "OrluneConnectionStateBase.h"

namespace {

// Engines change the state through the protected member; so does this probe.
class CStateProbe : public COrluneConnectionState {
public:
    orlune::ConnectionState Exchange(orlune::ConnectionState state) { return m_eConnectionState.exchange(state); }
};

TEST(ConnectionStateTest, StartsDisconnected) {
    CStateProbe state;
    EXPECT_EQ(state.to_string(), "Disconnected");
    EXPECT_EQ(state.Exchange(orlune::eConnecting), orlune::eDisconnected);
}

TEST(ConnectionStateTest, NamesEveryValue) {
    const struct {
        int nValue;
        const char* szText;
    } cases[] = {
        {0, "Connected"}, {1, "Connecting"}, {2, "Disconnected"}, {3, "Disconnecting"}, {4, "Unknown"}, {-1, "Unknown"},
    };
    CStateProbe state;
    for (const auto& c : cases) {
        state.Exchange(static_cast<orlune::ConnectionState>(c.nValue));
        EXPECT_EQ(state.to_string(), c.szText) << c.nValue;
    }
}

}  // namespace
