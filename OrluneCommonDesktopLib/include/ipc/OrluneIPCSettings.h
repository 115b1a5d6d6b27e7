#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

// Settings of local IPC, read by every listener and sender of the process.
// Production uses the defaults; tests point the folder at a temporary one and
// accept servers run by their own user. Any thread.
class COrluneIPCSettings {
public:
    // A service named N is the stream socket <folder>/N.
    static constexpr const char* kDefaultRunDirectory = "/run/orlune";
    static constexpr std::chrono::milliseconds kDefaultPeerIdleTimeout{30000};
    static constexpr std::size_t kDefaultMaxPeers = 64;
    static constexpr std::size_t kDefaultMaxPeersPerUid = 4;
    static constexpr std::size_t kDefaultMaxConnectsPerUid = 30;
    static constexpr std::size_t kDefaultMaxConnectsOfPreferredUid = 300;
    static constexpr std::chrono::milliseconds kDefaultConnectsPeriod{10000};
    static constexpr std::chrono::milliseconds kDefaultFrameTimeout{5000};
    static constexpr std::chrono::milliseconds kDefaultAsyncReplyTimeout{60000};

    static std::string GetRunDirectory();
    static void SetRunDirectory(const std::string& strFolder);

    // Senders talk only to a server whose socket was made by this user (root).
    static uid_t GetServerUid();
    static void SetServerUid(uid_t nUid);

    // A peer that sends nothing for this long is disconnected.
    static std::chrono::milliseconds GetPeerIdleTimeout();
    static void SetPeerIdleTimeout(std::chrono::milliseconds timeout);

    // Connections one listener keeps at a time; more are closed at once.
    static std::size_t GetMaxPeers();
    static void SetMaxPeers(std::size_t nMax);

    // Connections one listener keeps at a time for one user (other than the
    // user the service is for), so that one user cannot fill the listener.
    static std::size_t GetMaxPeersPerUid();
    static void SetMaxPeersPerUid(std::size_t nMax);

    // Connections one listener takes from one user (other than the user the
    // service is for) per period, refilled evenly over it; more are closed at
    // once, so that one user who connects without pause costs little.
    static std::size_t GetMaxConnectsPerUid();
    static std::chrono::milliseconds GetConnectsPeriod();
    static void SetConnectsPerUid(std::size_t nMax, std::chrono::milliseconds period);

    // Connections one listener takes per period (the same period) from the
    // user the service is for, every try counted, refused ones too: a loop
    // of that user's programs that connect again whatever they are told
    // costs a refusal each, not a look at every peer. The process the service
    // watches is not counted.
    static std::size_t GetMaxConnectsOfPreferredUid();
    static void SetConnectsOfPreferredUid(std::size_t nMax);

    // A frame must arrive whole within this time of its first byte, however
    // its bytes trickle in; else its connection is closed.
    static std::chrono::milliseconds GetFrameTimeout();
    static void SetFrameTimeout(std::chrono::milliseconds timeout);

    // How long an asynchronous send waits for its reply.
    static std::chrono::milliseconds GetAsyncReplyTimeout();
    static void SetAsyncReplyTimeout(std::chrono::milliseconds timeout);

    // Back to the defaults above.
    static void Reset();

    // Service names become file names: letters, digits, '.', '-' and '_',
    // 1-100 characters, not starting with '.'.
    static bool IsValidServiceName(const std::string& strName);
};
