#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "MessageTestSupport.h"
#include "OrluneMessageFactory.h"
#include "OrluneMessageType.h"

// The catalogue is the one list of messages; these tests hold the factory,
// the file layout and the tests' samples to it.

namespace {

const std::filesystem::path kLibrary = std::filesystem::path(ORLUNE_SOURCE_DIR) / "OrluneMessagingLib";

TEST(MessageCatalogueTest, TheFactoryMakesExactlyTheCatalogueWithItsClasses) {
    std::vector<orlune::MessageType> catalogued = orlune::test::CatalogueTypes();
    std::sort(catalogued.begin(), catalogued.end());
    EXPECT_EQ(orlune::test::AllMessageTypes(), catalogued);
    for (const orlune::MessageCatalogueEntry& entry : orlune::kMessageCatalogue) {
        const auto message = COrluneMessageFactory::CreateMessage(entry.m_eType);
        ASSERT_TRUE(message) << entry.m_szClass;
        EXPECT_EQ(message->GetMessageName(), entry.m_szClass);
    }
}

TEST(MessageCatalogueTest, EveryWireMessageHasASample) {
    std::vector<std::string> missing;
    for (const orlune::MessageCatalogueEntry& entry : orlune::kMessageCatalogue) {
        if (entry.m_eType < orlune::eEventGlobal && !orlune::test::MakeSampleMessage(entry.m_eType)) {
            missing.push_back(entry.m_szClass);
        }
    }
    EXPECT_TRUE(missing.empty()) << "no sample in MessageTestSupport.cpp for " << ::testing::PrintToString(missing);
}

TEST(MessageCatalogueTest, LocalEventsAreTheEventsAreaAndHaveNoSample) {
    for (const orlune::MessageCatalogueEntry& entry : orlune::kMessageCatalogue) {
        const bool event = entry.m_eType >= orlune::eEventGlobal;
        EXPECT_EQ(std::string(entry.m_szArea) == "events", event) << entry.m_szClass;
        EXPECT_LE(static_cast<std::uint32_t>(entry.m_eType), 0xFFFFu) << entry.m_szClass;
        if (event) {
            EXPECT_FALSE(orlune::test::MakeSampleMessage(entry.m_eType)) << entry.m_szClass;
        }
    }
}

TEST(MessageCatalogueTest, EveryClassLivesInItsArea) {
    for (const orlune::MessageCatalogueEntry& entry : orlune::kMessageCatalogue) {
        // The files carry the class name without its leading C.
        const std::string file = std::string(entry.m_szClass).substr(1);
        EXPECT_TRUE(std::filesystem::exists(kLibrary / "include" / entry.m_szArea / (file + ".h"))) << file;
        EXPECT_TRUE(std::filesystem::exists(kLibrary / "src" / entry.m_szArea / (file + ".cpp"))) << file;
    }
}

TEST(MessageCatalogueTest, SidesReadTheCatalogue) {
    const struct {
        orlune::MessageType m_eType;
        orlune::MCSSide m_eSide;
    } rows[] = {
        {orlune::eDomainConnectRequest, orlune::eMCSSideTop},
        {orlune::eChannelJoinResponse, orlune::eMCSSideLower},
        {orlune::eDataContainer, orlune::eMCSSideLower},
        {orlune::eChannelSend, orlune::eMCSSideBoth},
        {orlune::eEventGlobal, orlune::eMCSSideNeither},
        {orlune::eLockKeyboard, orlune::eMCSSideNeither},
        {orlune::eUnknownMessage, orlune::eMCSSideNeither},
        {static_cast<orlune::MessageType>(17), orlune::eMCSSideNeither},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(orlune::MCSSideOf(row.m_eType), row.m_eSide) << row.m_eType;
    }
    for (const orlune::MessageCatalogueEntry& entry : orlune::kMessageCatalogue) {
        EXPECT_EQ(orlune::MCSSideOf(entry.m_eType), entry.m_eSide) << entry.m_szClass;
    }
}

}  // namespace
