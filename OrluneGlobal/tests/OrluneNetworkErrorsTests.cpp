// Which network errors end a link: every owner of links (the multipoint
// provider, both classroom connectors) decides by this one rule.

#include <gtest/gtest.h>

#include "OrluneNetworkErrors.h"

namespace {

TEST(NetworkErrors, AFailedTransferConnectOrAWriteTheLinkNeverTookEndsTheLinkAndNothingElseDoes) {
    struct Case {
        orlune::NetworkErrorCategory m_eCategory;
        bool m_bEnds;
    };
    const Case cases[] = {
        {orlune::eSend, true},
        {orlune::eReceive, true},
        {orlune::eReceiveCompletion, true},
        {orlune::eConnect, true},
        {orlune::eSendTimedOut, true},
        {orlune::eOpen, false},
        {orlune::eClose, false},
        {orlune::eBind, false},
        {orlune::eReceiveTimedOut, false},
        {static_cast<orlune::NetworkErrorCategory>(0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orlune::IsLinkBroken(c.m_eCategory), c.m_bEnds) << static_cast<int>(c.m_eCategory);
    }
}

}  // namespace
