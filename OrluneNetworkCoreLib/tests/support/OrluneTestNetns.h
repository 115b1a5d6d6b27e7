#pragma once

#include <cstdlib>
#include <cstring>

// True inside the private network namespace of scripts/netns-run, where
// only loopback exists (with no broadcast: see COrluneNetnsLab).
inline bool OrluneInPrivateNetns() {
    const char* value = std::getenv("ORLUNE_TEST_NETNS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

#define ORLUNE_REQUIRE_PRIVATE_NETNS()                                                            \
    do {                                                                                          \
        if (!OrluneInPrivateNetns()) {                                                            \
            GTEST_SKIP() << "needs the private network namespace: run through scripts/netns-run " \
                            "(ORLUNE_TEST_NETNS=1)";                                              \
        }                                                                                         \
    } while (0)
