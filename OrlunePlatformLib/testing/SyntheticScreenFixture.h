#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "CursorCommon.h"
#include "DisplaySynthetic.h"
#include "PlatformBackends.h"
#include "SystemCommon.h"

namespace orlune::test {

// Installs a fresh synthetic screen for each test and puts everything
// process-wide back afterwards.
class SyntheticScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_spScreen = std::make_shared<Platform::DisplaySynthetic>();
        Platform::InstallBackends(m_spScreen, m_spScreen);
    }
    void TearDown() override {
        m_spScreen->FailShow(false);
        Platform::Cursor::Show(true);
        Platform::System::OverrideMaxHWThreads(0);
        Platform::InstallBackends(nullptr, nullptr);
    }

    std::shared_ptr<Platform::DisplaySynthetic> m_spScreen;
};

}  // namespace orlune::test
