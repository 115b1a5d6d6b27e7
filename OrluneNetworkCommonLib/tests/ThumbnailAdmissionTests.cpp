// Connections to the thumbnail port that are not admitted yet: hosts that
// never joined the classroom may hold neither the teacher's descriptors nor
// its memory.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrluneLogCapture.h"
#include "OrluneMessageHandShake.h"
#include "OrluneTestFlood.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneTestWait.h"
#include "OrluneThumbnailReceiverEngine.h"
#include "OrluneTransportObject.h"
#include "TransportTestSupport.h"

// A namespace of its own: the suite's sources are compiled in batches.
namespace thumbnail_admission {

using namespace std::chrono_literals;
using Messages = CRecordingGlobalSink::Messages;

constexpr std::uint32_t kOwnAddress = 0x0100007F;  // 127.0.0.1 in network order
constexpr std::uint16_t kStudentId = 1005;

// Only the student of kStudentId on 127.0.0.1 is in the classroom.
bool StudentOnly(std::uint16_t mcsId, std::uint32_t address) {
    return mcsId == kStudentId && address == kOwnAddress;
}

// A started engine on a free loopback port with no time-out of its own; a
// total of 0 is the bound under the descriptor limit in force.
struct AdmissionEngine {
    AdmissionEngine(std::size_t perAddress, std::uint32_t admissionSeconds, std::size_t total = 0) {
        sink = std::make_shared<CRecordingGlobalSink>();
        COrluneTransportEngine::Limits limits;
        limits.m_nUnadmittedPerAddress = perAddress;
        limits.m_nUnadmittedTotal = total;
        limits.m_admissionDeadline = std::chrono::seconds(admissionSeconds);
        for (int attempt = 0; attempt < 5 && !engine; ++attempt) {
            auto candidate =
                std::make_shared<COrluneThumbnailReceiverEngine>(kTestTeacherId, OrluneFreeTcpPort(), 1h, limits);
            candidate->Advise(sink);
            candidate->SetClaimCheck(StudentOnly);
            if (candidate->Start() &&
                OrluneWaitUntil([&] { return candidate->GetConnectionState() != orlune::eConnecting; }) &&
                candidate->GetConnectionState() == orlune::eConnected) {
                engine = candidate;
            } else {
                candidate->Stop();
            }
        }
    }
    ~AdmissionEngine() {
        if (engine) {
            engine->Stop();
        }
    }

    std::size_t Connections() { return engine->GetTransportObjectCount(orlune::eTransportObjectSend); }

    std::shared_ptr<CRecordingGlobalSink> sink;
    std::shared_ptr<COrluneThumbnailReceiverEngine> engine;
};

bool ClosedByEngine(COrluneTestTcpPeer& peer) {
    std::vector<std::uint8_t> rest;
    return peer.ReadToEnd(rest, 30s) && rest.empty();
}

// The bytes up to and including the picture's id, with the frame's size
// field stating size.
std::vector<std::uint8_t> Stating(std::vector<std::uint8_t> picture, std::uint32_t size, std::size_t keep) {
    picture.resize(keep);
    picture[4] = static_cast<std::uint8_t>(size);
    picture[5] = static_cast<std::uint8_t>(size >> 8);
    picture[6] = static_cast<std::uint8_t>(size >> 16);
    picture[7] = static_cast<std::uint8_t>(size >> 24);
    return picture;
}

// A value of this process's /proc status ("VmRSS", "VmHWM") in bytes.
std::uint64_t ProcStatusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoull(line.substr(key.size() + 1)) * 1024;
        }
    }
    return 0;
}

bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

// A plain non-blocking client from a loopback address of its own.
int ConnectFrom(const std::string& from, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// How many descriptors of this process are numbered below limit.
std::size_t OpenDescriptorsBelow(rlim_t limit) {
    std::size_t open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const std::string name = entry.path().filename().string();
        open += std::stoul(name) < limit ? 1 : 0;
    }
    return open;
}

// The process's soft limit on descriptors lowered for as long as it lives.
class CDescriptorLimit {
public:
    explicit CDescriptorLimit(rlim_t soft) {
        if (::getrlimit(RLIMIT_NOFILE, &m_normal) != 0) {
            return;
        }
        rlimit low = m_normal;
        low.rlim_cur = soft;
        m_bSet = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~CDescriptorLimit() {
        if (m_bSet) {
            ::setrlimit(RLIMIT_NOFILE, &m_normal);
        }
    }
    CDescriptorLimit(const CDescriptorLimit&) = delete;
    CDescriptorLimit& operator=(const CDescriptorLimit&) = delete;
    bool IsSet() const { return m_bSet; }

private:
    rlimit m_normal{};
    bool m_bSet = false;
};

// A first frame that cannot admit the connection is cut off where that shows:
// after the picture's id, or after the header of anything but a picture. The
// rest of the frame is never sent, so only a close by the engine ends the
// connection (the engine has no time-out of its own, and the admission's is
// far off).
TEST(ThumbnailReceiverAdmission, AFrameThatCannotAdmitIsClosedBeforeItsBody) {
    COrluneLogCapture log;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    constexpr std::uint32_t kLarge = 2u * 1024 * 1024;
    const std::vector<Case> cases = {
        {"a thumbnail of a student not in the classroom", Stating(ThumbnailBytes(1006), kLarge, 13)},
        {"a thumbnail without an id", Stating(ThumbnailBytes(0), kLarge, 13)},
        {"a live-view frame of a student not in the classroom", Stating(LiveViewBytes(1006), kLarge - 1, 21)},
        {"a frame that is no picture", Stating(orlune::test::SaveToBytes(COrluneMessageHandShake()), kLarge, 11)},
    };
    AdmissionEngine running(8, 600);
    ASSERT_TRUE(running.engine);
    for (const auto& c : cases) {
        COrluneTestTcpPeer peer;
        ASSERT_TRUE(peer.ConnectTo(running.engine->GetPort())) << c.name;
        ASSERT_TRUE(peer.Write(c.bytes)) << c.name;
        EXPECT_TRUE(ClosedByEngine(peer)) << c.name;
        EXPECT_TRUE(OrluneWaitUntil([&] { return running.Connections() == 0; })) << c.name;
    }
    EXPECT_EQ(running.engine->GetUnadmittedCount(), 0u);
    EXPECT_EQ(log.CountContaining("WARNING", "that is not admitted sent a frame of"), 2u);
    EXPECT_EQ(log.CountContaining("WARNING", "claims MCS id 1006"), 2u);

    // The student's own picture, as large as a frame may be, is taken whole.
    COrluneTestTcpPeer student;
    ASSERT_TRUE(student.ConnectTo(running.engine->GetPort()));
    ASSERT_TRUE(student.Write(ThumbnailBytes(kStudentId, kLarge - 64)));
    EXPECT_TRUE(running.sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eFrameSend) == 1; }));
    EXPECT_EQ(running.engine->GetUnadmittedCount(), 0u);
}

// The framing answers to the socket of a connection that waits for its
// admission: a picture larger than its admission prefix is asked for up to
// the picture's id and no further (the socket makes room for what is asked,
// and it must not be the whole frame that a host states), then admitted on
// that prefix and read on.
TEST(ThumbnailReceiverAdmission, ALargeFirstFrameIsAskedForOnlyUpToItsAdmissionPrefix) {
    AdmissionEngine running(8, 600);
    ASSERT_TRUE(running.engine);
    auto object = std::make_shared<COrluneTransportObject>(running.engine->GetInterfaceTransportEvents(), nullptr);
    object->SetAwaitsAdmission(true);
    object->SetRemoteAddress(kOwnAddress);
    const std::vector<std::uint8_t> picture = ThumbnailBytes(kStudentId, 2u * 1024 * 1024 - 64);
    const std::span<const std::uint8_t> bytes(picture);
    constexpr std::uint32_t kHeader = 11;
    constexpr std::uint32_t kPrefix = 13;
    EXPECT_EQ(object->OnReceiveCompletionView(bytes.first(0)), kHeader);
    EXPECT_EQ(object->OnReceiveCompletionView(bytes.first(kHeader)), kPrefix - kHeader);
    EXPECT_EQ(object->OnReceiveCompletionView(bytes.first(kHeader + 1)), kPrefix - kHeader - 1);
    EXPECT_TRUE(object->AwaitsAdmission());
    EXPECT_EQ(object->OnReceiveCompletionView(bytes.first(kPrefix)), picture.size() - kPrefix);
    EXPECT_FALSE(object->AwaitsAdmission());
    EXPECT_EQ(object->GetMCSId(), kStudentId);
}

// The same on a real connection: the student's first picture, as large as a
// frame may be, admits the connection while the rest of the frame has not
// even been sent; the rest then arrives as usual.
TEST(ThumbnailReceiverAdmission, ALargeFirstPictureAdmitsOnItsPrefixBeforeTheRestIsRead) {
    AdmissionEngine running(8, 600);
    ASSERT_TRUE(running.engine);
    const std::vector<std::uint8_t> picture = ThumbnailBytes(kStudentId, 2u * 1024 * 1024 - 64);
    const std::size_t prefix = 13;
    COrluneTestTcpPeer student;
    ASSERT_TRUE(student.ConnectTo(running.engine->GetPort()));
    ASSERT_TRUE(student.Write(std::vector<std::uint8_t>(picture.begin(), picture.begin() + prefix)));
    EXPECT_TRUE(OrluneWaitUntil([&] {
        return running.engine->GetUnadmittedCount() == 0 &&
               running.engine->FindTransportObject(orlune::eTransportObjectSend, kStudentId);
    })) << "not admitted on the prefix";
    ASSERT_TRUE(student.Write(std::vector<std::uint8_t>(picture.begin() + prefix, picture.end())));
    EXPECT_TRUE(running.sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eFrameSend) == 1; }));
}

// A first frame small enough to be read whole that did not admit the
// connection is all it may send: the connection is closed with one line,
// whatever comes behind it.
TEST(ThumbnailReceiverAdmission, AConnectionThatSendsASecondFrameBeforeItsAdmissionIsClosed) {
    COrluneLogCapture log;
    AdmissionEngine running(8, 600);
    ASSERT_TRUE(running.engine);
    // A picture frame holding its id and nothing else: no more than the
    // admission's prefix, so read whole, and no picture that admits.
    std::vector<std::uint8_t> frames = Stating(ThumbnailBytes(kStudentId), 13, 13);
    const std::vector<std::uint8_t> second = frames;
    frames.insert(frames.end(), second.begin(), second.end());
    COrluneTestTcpPeer peer;
    ASSERT_TRUE(peer.ConnectTo(running.engine->GetPort()));
    ASSERT_TRUE(peer.Write(frames));
    EXPECT_TRUE(ClosedByEngine(peer));
    EXPECT_TRUE(OrluneWaitUntil([&] { return running.Connections() == 0; }));
    EXPECT_EQ(running.engine->GetUnadmittedCount(), 0u);
    EXPECT_EQ(log.CountContaining("WARNING", "that is not admitted sent another frame"), 1u);
}

// Three hosts that never join hold at most the bound of connections each
// that wait for admission; the others are closed as they come, and another
// host's connection is still taken. A connection that got admitted no
// longer counts.
TEST(ThumbnailReceiverAdmission, ConnectionsWaitingForAdmissionAreBoundedPerAddress) {
    COrluneLogCapture log;
    AdmissionEngine running(3, 600);
    ASSERT_TRUE(running.engine);
    std::vector<std::unique_ptr<COrluneTestTcpPeer>> waiting;
    for (int i = 0; i < 5; ++i) {
        waiting.push_back(std::make_unique<COrluneTestTcpPeer>());
        ASSERT_TRUE(waiting.back()->ConnectTo(running.engine->GetPort(), "127.0.0.3"));
    }
    EXPECT_TRUE(ClosedByEngine(*waiting[3]));
    EXPECT_TRUE(ClosedByEngine(*waiting[4]));
    EXPECT_TRUE(OrluneWaitUntil([&] { return running.Connections() == 3; })) << running.Connections();
    EXPECT_EQ(log.CountContaining("WARNING", "3 connections from 127.0.0.3 have not been admitted yet"), 2u);

    // The student's connections from its own address are not held back.
    COrluneTestTcpPeer student;
    ASSERT_TRUE(student.ConnectTo(running.engine->GetPort()));
    ASSERT_TRUE(student.Write(ThumbnailBytes(kStudentId)));
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eFrameSend) == 1; }));
    EXPECT_EQ(running.engine->GetUnadmittedCount(), 3u);

    // One of the waiting ones goes: room for one more from that address.
    waiting[0]->Reset();
    ASSERT_TRUE(OrluneWaitUntil([&] { return running.engine->GetUnadmittedCount() == 2; }));
    COrluneTestTcpPeer next;
    ASSERT_TRUE(next.ConnectTo(running.engine->GetPort(), "127.0.0.3"));
    EXPECT_TRUE(OrluneWaitUntil([&] { return running.engine->GetUnadmittedCount() == 3; }));
    EXPECT_FALSE(next.WaitReadable(200ms)) << "kept open";
}

// Twelve hosts hold every place for connections that wait for admission
// and make again at once whatever the engine closes; places are not kept
// for anyone. A newcomer takes the place of the oldest connection of the
// host that holds the most, so the student's picture still gets through
// and the engine never holds more than its bound.
TEST(ThumbnailReceiverAdmission, WhenHostsHoldEveryPlaceTheBusiestGivesWayToANewcomer) {
    constexpr std::size_t kPerAddress = 3;
    constexpr std::size_t kHosts = 12;
    constexpr std::size_t kTotal = 24;
    constexpr std::size_t kRounds = 3;
    COrluneLogCapture log;
    AdmissionEngine running(kPerAddress, 600, kTotal);
    ASSERT_TRUE(running.engine);
    COrluneTestFlood flood(running.engine->GetPort(), "127.0.2.", kHosts, kPerAddress);
    ASSERT_TRUE(flood.Start(false));
    ASSERT_TRUE(flood.WaitFirstRound(60s));
    // The engine made room, over and over, for the hosts' newcomers.
    ASSERT_TRUE(OrluneWaitUntil(
        [&] {
            return running.engine->GetUnadmittedCount() == kTotal && flood.Made() >= kRounds * kHosts * kPerAddress;
        },
        60s))
        << running.engine->GetUnadmittedCount() << " waiting for admission, " << flood.Made() << " made";

    COrluneTestTcpPeer student;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(student.ConnectTo(running.engine->GetPort()));
    ASSERT_TRUE(student.Write(ThumbnailBytes(kStudentId)));
    const bool arrived =
        running.sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eFrameSend) == 1; }, 30s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const std::size_t made = flood.Made();
    EXPECT_LE(running.engine->GetUnadmittedCount(), kTotal);
    flood.Stop();
    EXPECT_TRUE(arrived) << "no picture from the student in 30 s";
    EXPECT_TRUE(running.engine->FindTransportObject(orlune::eTransportObjectSend, kStudentId));
    // Their refusals go through the rate limit: not a line each.
    EXPECT_GE(log.CountContaining("WARNING", "the oldest from 127.0.2."), 1u);
    EXPECT_LE(log.CountContaining("WARNING", "the oldest from 127.0.2."), kLimitedLinesPerPeriod);
    std::cout << "[ figures  ] the student's first picture " << took.count() << " ms after it connected, while "
              << kHosts << " hosts held all " << kTotal << " places (" << made << " connections made)" << std::endl;
}

// Hosts, more than there are places, each remake their one silent
// connection as soon as the engine closes it. A student whose first picture
// comes only after they have churned through every place several times
// still gets in, every time.
TEST(ThumbnailReceiverAdmission, ASlowStudentGetsInWhileHostsChurnThroughEveryPlace) {
    constexpr std::size_t kHosts = 24;
    constexpr std::size_t kTotal = 8;
    constexpr std::size_t kAttempts = 3;
    AdmissionEngine running(8, 600, kTotal);
    ASSERT_TRUE(running.engine);
    COrluneTestFlood flood(running.engine->GetPort(), "127.0.4.", kHosts, 1);
    ASSERT_TRUE(flood.Start(false));
    ASSERT_TRUE(flood.WaitFirstRound(60s));
    ASSERT_TRUE(OrluneWaitUntil([&] { return flood.Made() >= 3 * kHosts; }, 60s));
    std::size_t admitted = 0;
    for (std::size_t attempt = 0; attempt < kAttempts; ++attempt) {
        COrluneTestTcpPeer student;
        ASSERT_TRUE(student.ConnectTo(running.engine->GetPort()));
        // Slow: the hosts go through every place five times before its first
        // picture leaves.
        const std::size_t before = flood.Made();
        ASSERT_TRUE(OrluneWaitUntil([&] { return flood.Made() >= before + 5 * kTotal; }, 60s));
        if (student.Write(ThumbnailBytes(kStudentId)) &&
            running.sink->WaitFor([&](const Messages& m) { return CountOfType(m, orlune::eFrameSend) == admitted + 1; },
                                  5s)) {
            ++admitted;
        }
    }
    const std::size_t made = flood.Made();
    flood.Stop();
    std::cout << "[ figures  ] a slow student's picture got in " << admitted << " of " << kAttempts << " times while "
              << kHosts << " hosts churned through " << kTotal << " places (" << made << " connections made)"
              << std::endl;
    EXPECT_EQ(admitted, kAttempts);
}

// The engine's process may open 256 descriptors, as a teacher started under
// a low limit may. Seventy-five hosts make 600 silent connections, from
// another process, whose descriptors count against its own limit, and make
// again whatever the engine closes. The engine holds no more of them than a
// quarter of its descriptors, so the student's connection still finds one
// and its first picture arrives.
TEST(ThumbnailReceiverAdmission, UnderALowDescriptorLimitAStudentGetsThroughSixHundredSilentConnections) {
    constexpr rlim_t kLimit = 256;
    constexpr std::size_t kHosts = 75;
    // Eight: the most connections one address may hold that wait for admission.
    constexpr std::size_t kPerAddress = 8;
    COrluneLogCapture log;
    AdmissionEngine running(kPerAddress, 600);
    ASSERT_TRUE(running.engine);
    ASSERT_LT(OpenDescriptorsBelow(kLimit), kLimit / 4) << "too many descriptors open to lower the limit";
    // Made while there are descriptors, connected once the limit is low.
    const int student = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(student, 0);
    COrluneTestFlood flood(running.engine->GetPort(), "127.0.2.", kHosts, kPerAddress);
    ASSERT_TRUE(flood.Start(true));
    std::chrono::milliseconds took{0};
    bool arrived = false;
    std::size_t held = 0;
    {
        CDescriptorLimit low(kLimit);
        ASSERT_TRUE(low.IsSet());
        ASSERT_TRUE(flood.WaitFirstRound(60s));
        // A quarter of its descriptors.
        constexpr std::size_t bound = kLimit / 4;
        ASSERT_TRUE(OrluneWaitUntil([&] { return running.engine->GetUnadmittedCount() >= bound; }, 60s))
            << running.engine->GetUnadmittedCount() << " waiting for admission";
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(running.engine->GetPort());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(::connect(student, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        const std::vector<std::uint8_t> picture = ThumbnailBytes(kStudentId);
        ASSERT_EQ(::send(student, picture.data(), picture.size(), MSG_NOSIGNAL), static_cast<ssize_t>(picture.size()));
        arrived = running.sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eFrameSend) == 1; }, 30s);
        took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        held = running.engine->GetUnadmittedCount();
        EXPECT_LE(held, bound);
    }
    flood.Stop();
    ::close(student);
    EXPECT_TRUE(arrived) << "no picture from the student in 30 s";
    std::cout << "[ figures  ] under a limit of " << kLimit << " descriptors, the student's first picture "
              << took.count() << " ms after it connected, while " << kHosts * kPerAddress << " connections from "
              << kHosts << " hosts came (" << held << " held)" << std::endl;
}

// Whether the engine closed a client's connection (end of stream or reset);
// false while it is open with nothing to read.
bool ClosedByEngineNow(int fd) {
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Silent connections, eight from each host, far more than the engine keeps
// waiting for admission: it keeps a quarter of its descriptors' worth, and
// never more than 128 however many descriptors it may open (a teacher raises
// its limit at start), and closes the rest.
TEST(ThumbnailReceiverAdmission, TheEngineKeepsAQuarterOfItsDescriptorsWaitingAnd128AtMost) {
    struct Case {
        rlim_t limit;
        std::size_t clients;
        std::size_t kept;
        // The lowest limit at which kept still tells what the case shows:
        // the cap of 128 shows wherever a quarter of the limit is more.
        rlim_t lowest;
    };
    const Case cases[] = {{256, 100, 64, 256}, {480, 160, 120, 480}, {4096, 200, 128, 1024}};
    constexpr std::size_t kPerAddress = 8;
    COrluneLogCapture log;
    for (const Case& c : cases) {
        rlimit now{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
        if (now.rlim_max != RLIM_INFINITY && now.rlim_max < c.limit) {
            // A privileged run may raise the hard limit itself.
            rlimit raised = now;
            raised.rlim_max = c.limit;
            if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
                now = raised;
            }
        }
        rlim_t limit = c.limit;
        if (now.rlim_max != RLIM_INFINITY && now.rlim_max < limit) {
            limit = now.rlim_max;
        }
        if (limit < c.lowest) {
            std::cout << "[  SKIPPED ] the case of " << c.limit << " descriptors needs a hard limit of at least "
                      << c.lowest << ", and it is " << now.rlim_max << " (raise it with ulimit -Hn as root)"
                      << std::endl;
            GTEST_SKIP() << "the hard limit on descriptors is " << now.rlim_max << ", below the " << c.lowest
                         << " the case of " << c.limit << " needs";
        }
        SCOPED_TRACE("a limit of " + std::to_string(limit) + " descriptors");
        AdmissionEngine running(kPerAddress, 600);
        ASSERT_TRUE(running.engine);
        ASSERT_LT(OpenDescriptorsBelow(limit) + c.clients + c.kept, limit) << "too many descriptors open";
        CDescriptorLimit lowered(limit);
        ASSERT_TRUE(lowered.IsSet());
        std::vector<int> clients;
        for (std::size_t i = 0; i < c.clients; ++i) {
            const std::string from = "127.0.3." + std::to_string(1 + i / kPerAddress);
            const int fd = ConnectFrom(from, running.engine->GetPort());
            ASSERT_GE(fd, 0) << from;
            clients.push_back(fd);
        }
        // Every connection is either kept or closed once the engine took it.
        std::size_t closed = 0;
        const bool settled = OrluneWaitUntil(
            [&] {
                closed = static_cast<std::size_t>(std::count_if(clients.begin(), clients.end(), ClosedByEngineNow));
                return closed + running.engine->GetUnadmittedCount() >= c.clients;
            },
            60s);
        EXPECT_TRUE(settled) << closed << " closed, " << running.engine->GetUnadmittedCount() << " kept";
        EXPECT_EQ(running.engine->GetUnadmittedCount(), c.kept);
        EXPECT_EQ(closed, c.clients - c.kept);
        for (const int fd : clients) {
            ::close(fd);
        }
    }
}

// A connection is admitted within the admission time-out or closed, however
// long the engine's own time-out is; an admitted one keeps the engine's.
TEST(ThumbnailReceiverAdmission, AConnectionNotAdmittedInTimeIsClosed) {
    COrluneLogCapture log;
    AdmissionEngine running(8, 1);
    ASSERT_TRUE(running.engine);
    COrluneTestTcpPeer student;
    ASSERT_TRUE(student.ConnectTo(running.engine->GetPort()));
    ASSERT_TRUE(student.Write(ThumbnailBytes(kStudentId)));
    ASSERT_TRUE(running.sink->WaitFor([](const Messages& m) { return CountOfType(m, orlune::eFrameSend) == 1; }));
    // Silent, and a picture cut short after its id: neither gets admitted.
    COrluneTestTcpPeer silent;
    ASSERT_TRUE(silent.ConnectTo(running.engine->GetPort(), "127.0.0.4"));
    COrluneTestTcpPeer slow;
    ASSERT_TRUE(slow.ConnectTo(running.engine->GetPort(), "127.0.0.5"));
    ASSERT_TRUE(slow.Write(Stating(ThumbnailBytes(1007), 4096, 13)));
    EXPECT_TRUE(ClosedByEngine(silent));
    EXPECT_TRUE(ClosedByEngine(slow));
    EXPECT_TRUE(OrluneWaitUntil([&] { return running.Connections() == 1; }));
    EXPECT_EQ(log.CountContaining("WARNING", "was not admitted in time"), 1u);
    // The student, silent as long as both, is still there.
    EXPECT_TRUE(running.engine->FindTransportObject(orlune::eTransportObjectSend, kStudentId));
    EXPECT_FALSE(student.WaitReadable(100ms)) << "kept open";
}

// 300 connections from hosts that never joined, each sending a frame that
// states the largest size and as much of it as the engine takes: each is
// closed after the picture's id, with a few log lines for all, and the
// process's resident size grows by less than 128 KiB a connection (the
// socket's first read-ahead is 64 KiB), where reading the frames whole
// would take 2 MiB a connection.
TEST(ThumbnailReceiverAdmission, HostsThatNeverJoinedHoldLittleMemory) {
    constexpr std::size_t kConnections = 300;
    constexpr std::size_t kPerAddress = 6;
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer keeps four bytes of shadow for every byte touched.
    constexpr std::uint64_t kShadow = 5;
#else
    constexpr std::uint64_t kShadow = 1;
#endif
    constexpr std::uint64_t kBound = kShadow * kConnections * 128 * 1024;
    constexpr std::uint32_t kLarge = 2u * 1024 * 1024;
    COrluneLogCapture log;
    // All of them held at once, none closed to make room for another.
    AdmissionEngine running(kPerAddress, 600, kConnections);
    ASSERT_TRUE(running.engine);
    // One body for every connection: the frame less its last byte.
    std::vector<std::uint8_t> frame = Stating(ThumbnailBytes(1006), kLarge, 13);
    frame.resize(kLarge - 1, 0x5A);

    ASSERT_TRUE(ResetPeakResident());
    const std::uint64_t before = ProcStatusBytes("VmRSS");
    ASSERT_NE(before, 0u);
    std::vector<int> clients;
    std::vector<std::size_t> sent;
    for (std::size_t i = 0; i < kConnections; ++i) {
        const std::string from = "127.0.1." + std::to_string(1 + i / kPerAddress);
        const int fd = ConnectFrom(from, running.engine->GetPort());
        ASSERT_GE(fd, 0) << from;
        clients.push_back(fd);
        sent.push_back(0);
    }
    // Each client writes until the engine closes its connection or the
    // whole frame less one byte is out (then the engine holds it).
    std::vector<bool> done(kConnections, false);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::size_t open = kConnections;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        std::vector<pollfd> entries;
        for (std::size_t i = 0; i < kConnections; ++i) {
            if (!done[i]) {
                entries.push_back({clients[i], POLLOUT, 0});
            }
        }
        ::poll(entries.data(), entries.size(), 100);
        for (std::size_t i = 0; i < kConnections; ++i) {
            if (done[i]) {
                continue;
            }
            const ssize_t written =
                ::send(clients[i], frame.data() + sent[i], frame.size() - sent[i], MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written > 0) {
                sent[i] += static_cast<std::size_t>(written);
            }
            if ((written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || sent[i] == frame.size()) {
                done[i] = true;
                --open;
            }
        }
    }
    const bool closedByEngine = OrluneWaitUntil([&] { return running.Connections() == 0; }, 60s);
    const std::uint64_t peak = ProcStatusBytes("VmHWM");
    const std::size_t mostSent = *std::max_element(sent.begin(), sent.end());
    for (const int fd : clients) {
        ::close(fd);
    }
    EXPECT_TRUE(closedByEngine) << running.Connections() << " connections still open";
    // Their refusals go through the rate limit: not a line each.
    EXPECT_LE(log.CountContaining("WARNING", "claims MCS id 1006"), 2 * kLimitedLinesPerPeriod);
    EXPECT_LT(peak - before, kBound) << "resident " << before / (1 << 20) << " MiB before, " << peak / (1 << 20)
                                     << " MiB at the peak; at most " << mostSent << " bytes of a frame sent";
    std::cout << "[ figures  ] resident growth under " << kConnections << " connections: " << (peak - before) / 1024
              << " KiB (" << (peak - before) / kConnections << " bytes a connection)" << std::endl;
}

}  // namespace thumbnail_admission
