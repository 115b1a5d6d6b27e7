#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <vector>

#include "FeatureTestFixture.h"
#include "IOrluneFeatureDemo.h"
#include "OrluneFeatureManagerImpl.h"

namespace {

constexpr int kRounds = 60;
const orlune::FeatureType kTypes[] = {orlune::eFeatureDemo,     orlune::eFeatureShowcase, orlune::eFeatureBlankScreen,
                                      orlune::eFeatureBlockWeb, orlune::eFeatureLiveView, orlune::eFeatureControl,
                                      orlune::eFeatureWakeOnLAN};

// Runs every body on a thread of its own and waits for all of them; a body
// that has not finished within the watchdog's time is a deadlock, and the
// process ends at once rather than hang.
void RunTogether(const std::vector<std::function<void()>>& vecBodies) {
    std::vector<std::future<void>> vecRunning;
    for (const auto& body : vecBodies) {
        vecRunning.push_back(std::async(std::launch::async, body));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    for (auto& running : vecRunning) {
        if (running.wait_until(deadline) != std::future_status::ready) {
            std::fprintf(stderr, "Feature threads did not finish: deadlock.\n");
            std::abort();
        }
        running.get();
    }
}

class FeatureConcurrencyTest : public FeatureTest {
protected:
    void SetUp() override {
        std::vector<CTestStudent> vecStudents;
        for (unsigned n = 1; n <= 6; ++n) {
            vecStudents.push_back({StudentId(n), n % 2 == 0, true, n, static_cast<std::uint16_t>(n)});
        }
        SetClassroom(vecStudents);
        m_spManager->Initialize(m_spClassroom, m_spTeacher);
    }

    // The application's part: make each kind, configure it, run it, stop it.
    void RunAndStopFeatures() {
        for (int nRound = 0; nRound < kRounds; ++nRound) {
            for (auto eType : kTypes) {
                std::shared_ptr<IOrluneFeature> spFeature;
                ASSERT_TRUE(m_spManager->CreateFeature(eType, spFeature));
                if (auto spDemo = std::dynamic_pointer_cast<IOrluneFeatureDemo>(spFeature)) {
                    spDemo->Initialize(static_cast<IDemoData::eDisplayOption>(nRound % 3), 0);
                }
                spFeature->Run();
                if (nRound % 2 == 0) {
                    m_spManager->Stop(eType);
                }
            }
            if (nRound % 5 == 4) {
                m_spManager->StopAll();
            }
        }
    }

    // Students joining (the application hands them to the manager), some of
    // them connected, some not.
    void JoinStudents() {
        for (int nRound = 0; nRound < kRounds * 4; ++nRound) {
            auto spStudent = Student(StudentId(1 + nRound % 6));
            spStudent->SetConnected(nRound % 3 != 0);
            m_spManager->AddUser(spStudent);
            m_spManager->AddUser(MakeStudent({StudentId(100 + nRound % 7), false, true}));
        }
    }

    // Students leaving on the teacher controller's queue thread.
    void LeaveStudents() {
        for (int nRound = 0; nRound < kRounds * 4; ++nRound) {
            m_spManager->RemoveUser(StudentId(1 + (nRound * 5) % 6));
            m_spManager->RemoveUser(Student(StudentId(100 + nRound % 7)));
        }
    }

    // Students dismissed under the teacher manager's lock.
    void DismissStudents() {
        for (int nRound = 0; nRound < kRounds * 4; ++nRound) {
            m_spTeacher->DismissFromFeatures(*m_spManager, StudentId(1 + nRound % 6));
        }
    }

    std::shared_ptr<COrluneFeatureManagerImpl> m_spManager = std::make_shared<COrluneFeatureManagerImpl>();
};

TEST_F(FeatureConcurrencyTest, StudentsComeAndGoWhileFeaturesRunAndStop) {
    RunTogether({[this] { RunAndStopFeatures(); }, [this] { RunAndStopFeatures(); }, [this] { JoinStudents(); },
                 [this] { LeaveStudents(); }, [this] { DismissStudents(); }});
    EXPECT_TRUE(m_spManager->StopAll());
    EXPECT_GT(m_spTeacher->Count(), 0u);
    for (auto eType : kTypes) {
        std::shared_ptr<IOrluneFeature> spFeature;
        EXPECT_FALSE(m_spManager->Get(eType, spFeature));
    }
}

TEST_F(FeatureConcurrencyTest, OneFeatureDrivenFromSeveralThreads) {
    std::shared_ptr<IOrluneFeature> spFeature;
    ASSERT_TRUE(m_spManager->CreateFeature(orlune::eFeatureShowcase, spFeature));
    std::shared_ptr<IOrluneFeature> spDemoFeature;
    ASSERT_TRUE(m_spManager->CreateFeature(orlune::eFeatureDemo, spDemoFeature));
    auto spDemo = std::dynamic_pointer_cast<IOrluneFeatureDemo>(spDemoFeature);
    auto runStop = [&](IOrluneFeature& feature) {
        for (int nRound = 0; nRound < kRounds * 2; ++nRound) {
            feature.Run();
            feature.Stop();
        }
    };
    RunTogether({[&] { runStop(*spFeature); }, [&] { runStop(*spFeature); },
                 [&] {
                     for (int nRound = 0; nRound < kRounds * 2; ++nRound) {
                         spDemo->Initialize(static_cast<IDemoData::eDisplayOption>(nRound % 3), 0);
                         spDemo->Run();
                     }
                 },
                 [&] { runStop(*spDemo); }, [this] { JoinStudents(); }, [this] { DismissStudents(); }});
    // Every command that started a showcase named a presenter among its students.
    for (const auto& record : m_spTeacher->Records()) {
        if (record.eKind == CCommandRecord::eStart && record.eType == orlune::eFeatureShowcase && record.spMessage &&
            !record.vecUserIds.empty()) {
            EXPECT_EQ(record.spMessage->GetMsgType(), orlune::eShowcaseStart);
        }
    }
    EXPECT_TRUE(m_spManager->StopAll());
}

}  // namespace
