#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "IOrluneFeatureBlankScreen.h"
#include "OrluneFeatureBase.h"

// The attention screen: a continuing feature whose command shows either a
// text (message 32) or a picture (message 33) on the students' displays.
// Picture mode with an empty name (the student's built-in picture) until an
// initialiser says otherwise. Every command of a run carries the settings
// stored when it is built, so an initialiser called while the feature runs
// reaches only students who join afterwards.
class COrluneFeatureBlankScreen : public IOrluneFeatureBlankScreen,
                                  public COrluneFeatureBase,
                                  public std::enable_shared_from_this<COrluneFeatureBlankScreen> {
public:
    COrluneFeatureBlankScreen(const std::shared_ptr<ITeacherManager>& spTeacherManager,
                              const std::shared_ptr<IOrluneEntityClassroom>& spClassroom);
    ~COrluneFeatureBlankScreen() override = default;

    orlune::FeatureType GetType() const override;
    bool InitializeWithImage(const orlune::q_string& strFileName) override;
    bool InitializeWithText(const orlune::q_string& strText, const orlune::q_string& strFontName,
                            std::int32_t nFontSize, std::uint32_t nTextColor, std::uint32_t nBackColor,
                            orlune::eHorizontalAlign eAlign, bool bBold, bool bUnderline, bool bItalic) override;
    bool Run() override;
    bool Stop() override;
    bool GetCommandMessage(std::shared_ptr<COrluneMessageBase>& spMessage) override;
    bool OnAddedUsers(const UserList& vecUsers) override;

private:
    std::shared_ptr<COrluneMessageBase> MakeTextMessage() const;
    std::shared_ptr<COrluneMessageBase> MakeImageMessage() const;

    std::recursive_mutex m_mutexCommand;
    bool m_bTextMode = false;
    orlune::q_string m_strFileName;
    orlune::q_string m_strText;
    orlune::q_string m_strFontName;
    std::int32_t m_nFontSize = 0;
    std::uint32_t m_nTextColor = 0;
    std::uint32_t m_nBackColor = 0;
    orlune::eHorizontalAlign m_eAlign = orlune::eAlignCenter;
    bool m_bBold = false;
    bool m_bUnderline = false;
    bool m_bItalic = false;
};
