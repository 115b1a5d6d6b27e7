// What any host on the classroom's network can send the teacher as often as
// it likes reaches the log a few lines at a time: one table of floods, each
// far beyond what its limits let through, and the lines each one wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ConnectorFixture.h"
#include "MessageTestSupport.h"
#include "OrluneLogCapture.h"
#include "OrluneMessageBase.h"
#include "OrluneMessageStudentAnnounce.h"
#include "OrluneMessageTeacherAnnounce.h"
#include "OrlunePacketParser.h"
#include "OrluneTestFrames.h"
#include "OrluneTestTcpPeer.h"
#include "OrluneTestWait.h"

namespace connector_test {
namespace {

constexpr std::uint32_t kFromAddress = 0x0A00000Bu;

// A frame of that type whose header is right but whose body ends before
// its first field does.
std::vector<std::uint8_t> TruncatedFrame(std::uint16_t type) {
    return orlune::test::RawFrame(COrluneMessageBase::GetSignature(), 13, type, 1, 2);
}

// A header whose magic is no message's: the stream cannot go on after it.
std::vector<std::uint8_t> BadSignature() {
    return orlune::test::RawFrame(0x21444142u, 11, 1, 0);
}

// A whole message of that type with no fields: version 0 has none.
std::vector<std::uint8_t> EmptyFrame(std::uint16_t type) {
    return orlune::test::RawFrame(COrluneMessageBase::GetSignature(), 11, type, 0);
}

std::vector<std::uint8_t> TeacherAnnounce() {
    COrluneMessageTeacherAnnounce announce;
    announce.m_strMachineId = "7A0C6E2B-0000-4000-8000-000000000001";
    announce.m_strMachineName = u"teacher";
    announce.m_strClassroomName = u"Room 12";
    return orlune::test::SaveToBytes(announce);
}

// A student's announce cut short, its header's size saying so.
std::vector<std::uint8_t> TruncatedAnnounce() {
    COrluneMessageStudentAnnounce announce;
    announce.m_strMachineName = u"student";
    std::vector<std::uint8_t> bytes = orlune::test::SaveToBytes(announce);
    bytes.resize(COrluneMessageBase::GetSize() + 3);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    return bytes;
}

// Hands one datagram's bytes to the parser every received datagram goes
// through, as the discovery socket does.
void Datagram(const std::vector<std::uint8_t>& bytes, std::uint32_t length) {
    std::shared_ptr<COrluneMessageBase> message;
    EXPECT_FALSE(COrlunePacketParser::ParsePacket(message, kFromAddress, length, bytes));
}

// How often each line was written: its numbers, and the note of the lines a
// limit left out, do not tell lines apart.
std::map<std::string, std::size_t> LinesByText(const std::vector<COrluneLogRecord>& records) {
    std::map<std::string, std::size_t> counts;
    for (const auto& record : records) {
        std::string line = record.strSeverity + " " + record.strText;
        if (const auto note = line.find(" similar lines left out)"); note != std::string::npos) {
            line.erase(line.rfind(" (", note));
        }
        line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }), line.end());
        ++counts[line];
    }
    return counts;
}

std::string Summary(const std::map<std::string, std::size_t>& counts) {
    std::string text;
    for (const auto& [line, count] : counts) {
        text += std::to_string(count) + " x " + line + "\n";
    }
    return text;
}

class ConnectorLogFlood : public ConnectorFixture {
protected:
    // A new connection to the port; the listeners start on their own
    // threads once the connector reports, and nothing signals that moment.
    static std::unique_ptr<COrluneTestTcpPeer> Connection(std::uint16_t port) {
        std::unique_ptr<COrluneTestTcpPeer> peer;
        const bool connected = OrluneWaitUntil([&] {
            peer = std::make_unique<COrluneTestTcpPeer>();
            return peer->ConnectTo(port);
        });
        return connected ? std::move(peer) : nullptr;
    }

    // Sends bytes and waits until the teacher closes the connection: all
    // that the connection provoked has been handled by then.
    static void SendUntilClosed(COrluneTestTcpPeer& peer, const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(peer.Write(bytes));
        std::vector<std::uint8_t> rest;
        EXPECT_TRUE(peer.ReadToEnd(rest)) << "the teacher closes the connection";
    }

    // count connections one after the other, each sending a header no
    // message has.
    void BadSignatures(std::uint16_t port, int count) {
        for (int n = 0; n < count; ++n) {
            const auto peer = Connection(port);
            ASSERT_TRUE(peer);
            SendUntilClosed(*peer, BadSignature());
        }
    }

    // count connections one after the other, each reset by this side once
    // it is made.
    void Resets(std::uint16_t port, int count) {
        for (int n = 0; n < count; ++n) {
            const auto peer = Connection(port);
            ASSERT_TRUE(peer);
            peer->Reset();
        }
        // Then one the teacher closes itself, seen to its end: most resets
        // before it have been handled by then, and a line of one that was
        // not would only be missing from the count.
        const auto last = Connection(port);
        ASSERT_TRUE(last);
        SendUntilClosed(*last, BadSignature());
    }

    // One link that has not joined sends the frame count times; a bad
    // header at the end closes it once everything before has been read.
    void OnOneLink(const std::vector<std::uint8_t>& frame, int count) {
        const auto peer = Connection(m_spData->m_nConnectorPort);
        ASSERT_TRUE(peer);
        std::vector<std::uint8_t> stream;
        for (int n = 0; n < count; ++n) {
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        const std::vector<std::uint8_t> end = BadSignature();
        stream.insert(stream.end(), end.begin(), end.end());
        SendUntilClosed(*peer, stream);
    }
};

TEST_F(ConnectorLogFlood, EachFloodWritesAFewLinesAtMost) {
    ASSERT_TRUE(Connect());
    // Any host may join an open classroom.
    ASSERT_TRUE(AddStudents(1));
    constexpr int kDatagrams = 1000;
    constexpr int kConnections = 100;
    constexpr int kFrames = 2000;
    // The places in the code that one flood's bytes reach and that log.
    constexpr std::size_t kPlacesAtMost = 5;
    struct Flood {
        const char* name;
        std::function<void()> send;
    };
    const Flood floods[] = {
        {"datagrams whose header states another size",
         [] {
             std::vector<std::uint8_t> bytes = TeacherAnnounce();
             bytes.resize(bytes.size() + 7, 0);
             for (int n = 0; n < kDatagrams; ++n) {
                 Datagram(bytes, static_cast<std::uint32_t>(bytes.size()));
             }
         }},
        {"truncated announces",
         [] {
             const std::vector<std::uint8_t> bytes = TruncatedAnnounce();
             for (int n = 0; n < kDatagrams; ++n) {
                 Datagram(bytes, static_cast<std::uint32_t>(bytes.size()));
             }
         }},
        {"connections with a bad signature on the picture port",
         [&] { BadSignatures(m_spData->m_nThumbnailPort, kConnections); }},
        {"connections with a bad signature on the multipoint port",
         [&] { BadSignatures(m_spData->m_nConnectorPort, kConnections); }},
        {"frames of a local event type on one link that has not joined",
         [&] { OnOneLink(orlune::test::RawFrame(COrluneMessageBase::GetSignature(), 11, 205, 0), kFrames); }},
        {"whole frames on one link that has not joined", [&] { OnOneLink(EmptyFrame(1), kFrames); }},
        {"connections reset at once on the multipoint port", [&] { Resets(m_spData->m_nConnectorPort, kConnections); }},
        {"connections reset at once on the picture port", [&] { Resets(m_spData->m_nThumbnailPort, kConnections); }},
        {"pictures that do not load on the picture port",
         [&] {
             for (int n = 0; n < kConnections; ++n) {
                 const auto peer = Connection(m_spData->m_nThumbnailPort);
                 ASSERT_TRUE(peer);
                 SendUntilClosed(*peer, TruncatedFrame(41));
             }
         }},
        {"channel data of a joined student in another node's name",
         [&] {
             const std::size_t markers = m_spController->m_log.Count(orlune::eDataContainer);
             for (int n = 0; n < kFrames; ++n) {
                 ASSERT_TRUE(Student(0).SendMarkerAs(Student(0).Node() + 1, Student(0).User()));
             }
             // Its own marker arrives once every frame before it was read.
             ASSERT_TRUE(Student(0).SendMarker());
             ASSERT_TRUE(m_spController->m_log.WaitFor(
                 [&](const Messages&) { return m_spController->m_log.Count(orlune::eDataContainer) > markers; }));
         }},
        {"truncated frames of type 1 on one link that has not joined", [&] { OnOneLink(TruncatedFrame(1), kFrames); }},
        {"truncated frames of type 41 on one link that has not joined",
         [&] { OnOneLink(TruncatedFrame(41), kFrames); }},
    };
    for (const auto& flood : floods) {
        COrluneLogCapture capture(orlune::eInfo);
        const auto start = std::chrono::steady_clock::now();
        flood.send();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // A flood that outlasts a period may write a period's lines again.
        const auto periods = static_cast<std::size_t>(elapsed / kLimitedLinesPeriod) + 1;
        const auto counts = LinesByText(capture.Records());
        std::size_t total = 0;
        for (const auto& [line, count] : counts) {
            EXPECT_LE(count, kLimitedLinesPerPeriod * periods) << flood.name << ": " << line;
            total += count;
        }
        // Each place that writes a line on the way has a limit of its own.
        EXPECT_LE(total, kPlacesAtMost * kLimitedLinesPerPeriod * periods) << flood.name << ":\n" << Summary(counts);
    }
}

}  // namespace
}  // namespace connector_test
