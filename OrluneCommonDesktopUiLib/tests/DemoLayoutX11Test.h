#pragma once

#include <gtest/gtest.h>

#include <QRect>

#include <memory>
#include <utility>
#include <vector>

#include "DemoManager.h"
#include "DemoXSession.h"
#include "FakeDisplayLayout.h"
#include "QSMDemo.h"
#include "TestProcess.h"

namespace orlune::test {

// A demo and its manager on the tests' X server, over a fake layout of the
// displays the fixture is made with; the demo is stopped after each test.
// Skips without the server.
class DemoLayoutX11Test : public ::testing::Test {
protected:
    explicit DemoLayoutX11Test(std::vector<QRect> displays) : m_displays(std::move(displays)) {}

    void SetUp() override {
        if (DemoXSession::Name().empty()) {
            GTEST_SKIP() << "skipped: " << DemoXSession::Error();
        }
        m_pLayout = std::make_shared<CFakeDisplayLayout>(m_displays);
        m_pDemo = QSMFeature::Create<QSMDemo>(m_pLayout);
        m_pManager = std::make_unique<DemoManager>(m_pDemo);
    }
    void TearDown() override {
        if (m_pManager) {
            m_pManager->stopDemo();
        }
        m_pDemo.reset();
    }

    // openbox on the tests' server in manager, for the length of one test;
    // skips where it is not installed.
    static void StartWindowManager(TestWindowManager& manager) {
        if (!TestWindowManager::IsInstalled()) {
            GTEST_SKIP() << "openbox is not installed";
        }
        ASSERT_TRUE(manager.Start(DemoXSession::Name())) << "openbox did not start";
    }

    std::shared_ptr<CFakeDisplayLayout> m_pLayout;
    std::shared_ptr<QSMDemo> m_pDemo;
    std::unique_ptr<DemoManager> m_pManager;

private:
    std::vector<QRect> m_displays;
};

}  // namespace orlune::test
