#include "OrluneFeatureBlankScreen.h"

#include "OrluneGuard.h"
#include "OrluneLogger.h"
#include "OrluneMessageBlankScreenImage.h"
#include "OrluneMessageBlankScreenText.h"
#include "OrluneMessageFactory.h"

COrluneFeatureBlankScreen::COrluneFeatureBlankScreen(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                                                     const std::shared_ptr<IOrluneEntityClassroom>& spClassroom)
    : COrluneFeatureBase(spTeacherManager, spClassroom) {}

orlune::FeatureType COrluneFeatureBlankScreen::GetType() const {
    return orlune::eFeatureBlankScreen;
}

bool COrluneFeatureBlankScreen::InitializeWithImage(const orlune::q_string& strFileName) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        m_bTextMode = false;
        m_strFileName = strFileName;
        return true;
    });
}

bool COrluneFeatureBlankScreen::InitializeWithText(const orlune::q_string& strText, const orlune::q_string& strFontName,
                                                   std::int32_t nFontSize, std::uint32_t nTextColor,
                                                   std::uint32_t nBackColor, orlune::eHorizontalAlign eAlign,
                                                   bool bBold, bool bUnderline, bool bItalic) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        m_bTextMode = true;
        m_strText = strText;
        m_strFontName = strFontName;
        m_nFontSize = nFontSize;
        m_nTextColor = nTextColor;
        m_nBackColor = nBackColor;
        m_eAlign = eAlign;
        m_bBold = bBold;
        m_bUnderline = bUnderline;
        m_bItalic = bItalic;
        return true;
    });
}

bool COrluneFeatureBlankScreen::Run() {
    return RunContinuing("COrluneFeatureBlankScreen", weak_from_this());
}

bool COrluneFeatureBlankScreen::Stop() {
    return StopContinuing("COrluneFeatureBlankScreen", weak_from_this());
}

bool COrluneFeatureBlankScreen::GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) {
    return ORLUNE_GUARDED(false, [&] {
        std::lock_guard<std::recursive_mutex> lock(m_mutexCommand);
        auto spCommand = m_bTextMode ? MakeTextMessage() : MakeImageMessage();
        if (!spCommand) {
            orlune::LogError("COrluneFeatureBlankScreen::GetCommandMessage - can't create command message.");
            return false;
        }
        spMessage = std::move(spCommand);
        return true;
    });
}

bool COrluneFeatureBlankScreen::OnAddedUsers(const UserList& vecUsers) {
    return LateStart(weak_from_this(), vecUsers);
}

std::shared_ptr<COrluneMessageBase> COrluneFeatureBlankScreen::MakeTextMessage() const {
    auto spText = std::dynamic_pointer_cast<COrluneMessageBlankScreenText>(
        COrluneMessageFactory::CreateMessage(orlune::eBlankScreenText));
    if (spText) {
        spText->m_strText = m_strText;
        spText->m_strFontName = m_strFontName;
        spText->m_nFontSize = m_nFontSize;
        spText->m_nTextColor = m_nTextColor;
        spText->m_nBackColor = m_nBackColor;
        spText->m_eTextAlign = m_eAlign;
        spText->m_bBold = m_bBold;
        spText->m_bUnderline = m_bUnderline;
        spText->m_bItalic = m_bItalic;
    }
    return spText;
}

std::shared_ptr<COrluneMessageBase> COrluneFeatureBlankScreen::MakeImageMessage() const {
    auto spImage = std::dynamic_pointer_cast<COrluneMessageBlankScreenImage>(
        COrluneMessageFactory::CreateMessage(orlune::eBlankScreenImage));
    if (spImage) {
        // The name ends at its first NUL, as the student reads it.
        spImage->m_strFileName = m_strFileName.substr(0, m_strFileName.find(u'\0'));
    }
    return spImage;
}
