#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ConnectorTestSupport.h"
#include "OrluneEventConnectionState.h"
#include "OrluneFakeDataRequest.h"
#include "OrluneTeacherClassConnectorManager.h"
#include "OrluneTestTcpPeer.h"

namespace connector_test {

// A teacher's data provider whose thumbnail interval a test may shorten.
class CTeacherData : public COrluneFakeTeacherData {
public:
    std::uint8_t GetThumbnailInterval() const override { return m_nInterval; }
    std::uint16_t GetDemoPort() const override { return m_nDemoPort; }
    std::uint8_t m_nInterval = 3;
    std::uint16_t m_nDemoPort = 0;
};

// A connected connector on free loopback ports with the recording
// controller advised, and students that join it.
class ConnectorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_spData->m_nConnectorPort = OrluneFreeTcpPort();
        m_spData->m_nThumbnailPort = OrluneFreeTcpPort();
        MakeConnector(COrluneTeacherClassConnectorManager::DefaultLimits());
    }

    // A new connector, not connected yet, with these limits in place of the
    // one SetUp made.
    void MakeConnector(const COrluneMCSNodeController::Limits& limits) {
        m_spConnector = std::make_shared<COrluneTeacherClassConnectorManager>(m_spData, limits);
        m_spConnector->Advise(m_spController);
    }

    void TearDown() override {
        m_vecStudents.clear();
        m_spConnector->Disconnect(true);
    }

    bool Connect() {
        return m_spConnector->Connect() && m_spController->m_log.WaitFor([](const Messages& messages) {
            for (const auto& message : messages) {
                const auto state = As<COrluneEventConnectionState>(message);
                if (state && state->nState == orlune::eConnected) {
                    return true;
                }
            }
            return false;
        });
    }

    // count students, joined one after the other so that their user ids
    // are 1002, 1003, ... in order.
    bool AddStudents(std::size_t count, CScriptedStudent::Options options = {}) {
        for (std::size_t i = 0; i < count; ++i) {
            auto student = std::make_unique<CScriptedStudent>(m_spData->m_nConnectorPort, options);
            if (!student->Started() || !student->WaitJoined()) {
                return false;
            }
            m_vecStudents.push_back(std::move(student));
        }
        return true;
    }

    CScriptedStudent& Student(std::size_t index) { return *m_vecStudents.at(index); }

    std::vector<std::uint16_t> UserIds(std::size_t from, std::size_t to) const {
        std::vector<std::uint16_t> ids;
        for (std::size_t i = from; i < to; ++i) {
            ids.push_back(m_vecStudents.at(i)->User());
        }
        return ids;
    }

    std::shared_ptr<CTeacherData> m_spData = std::make_shared<CTeacherData>();
    std::shared_ptr<CRecordingController> m_spController = std::make_shared<CRecordingController>();
    std::shared_ptr<COrluneTeacherClassConnectorManager> m_spConnector;
    std::vector<std::unique_ptr<CScriptedStudent>> m_vecStudents;
};

}  // namespace connector_test
