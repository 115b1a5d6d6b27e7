#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/IModalAlertPresenter.h"
#include "conversions/OrluneQtStringConversions.h"
#include "RepositoryClassroomLocal.h"
#include "hub/TeacherClassroomManagerDelegate.h"

// A hub that keeps classrooms in memory for the classroom windows' tests. It
// writes every call that changes something into a call log, in order, and
// can be told to refuse creations and updates as a hub does when a classroom
// cannot be stored.
namespace orlune::test {

class FakeClassroomHub : public TeacherClassroomManagerDelegate {
public:
    struct CStored {
        QString strName;
        QString strPassword;
        QString strDescription;
        bool bGlobal = false;
        bool bOpenEnrollment = false;
    };

    explicit FakeClassroomHub(std::vector<std::string>& log) : m_log(log) {}

    std::map<QString, CStored> stored;
    QString strDefault;  // null: never set
    bool bRefuseNew = false;
    bool bRefuseUpdate = false;

    void Add(const QString& strId, const QString& strName, const QString& strPassword = {},
             const QString& strDescription = {}) {
        stored[strId] = CStored{strName, strPassword, strDescription, false, false};
    }

    QString newClassroom(const QString& strName, bool bUsePassword, const QString& strPassword,
                         const QString& strDescription, bool bMakeDefault, bool bGlobal,
                         bool bOpenEnrollment) override {
        m_log.push_back("new '" + strName.toStdString() + "' " + std::to_string(bUsePassword) + " '" +
                        strPassword.toStdString() + "' '" + strDescription.toStdString() + "' " +
                        std::to_string(bMakeDefault) + " " + std::to_string(bGlobal) + " " +
                        std::to_string(bOpenEnrollment));
        if (bRefuseNew)
            return QStringLiteral("");
        const QString strId = QStringLiteral("N%1").arg(++m_nCreated);
        stored[strId] =
            CStored{strName, bUsePassword ? strPassword : QString(), strDescription, bGlobal, bOpenEnrollment};
        if (bMakeDefault)
            strDefault = strId;
        return strId;
    }
    bool openClassroom(const QString& strId, bool bStopFirst) override {
        m_log.push_back("open " + strId.toStdString() + " " + std::to_string(bStopFirst));
        return true;
    }
    bool updateClassroom(const QString& strId, const QString& strName, const QString& strPassword,
                         const QString& strDescription, bool bMakeDefault, bool bGlobal,
                         bool bOpenEnrollment) override {
        m_log.push_back("update " + strId.toStdString() + " '" + strName.toStdString() + "' '" +
                        strPassword.toStdString() + "' '" + strDescription.toStdString() + "' " +
                        std::to_string(bMakeDefault) + " " + std::to_string(bGlobal) + " " +
                        std::to_string(bOpenEnrollment));
        const auto it = stored.find(strId);
        if (bRefuseUpdate || it == stored.end())
            return false;
        it->second = CStored{strName, strPassword, strDescription, bGlobal, bOpenEnrollment};
        if (bMakeDefault)
            strDefault = strId;
        else if (strDefault == strId)
            strDefault = QStringLiteral("");
        return true;
    }
    void deleteClassroom(const QString& strId) override {
        m_log.push_back("delete " + strId.toStdString());
        stored.erase(strId);
        if (strDefault == strId)
            strDefault = QStringLiteral("");
    }
    void refreshClassrooms() override {}
    QVariantList getClassroomList() override {
        QVariantList list;
        for (const auto& [strId, classroom] : stored)
            list.push_back(QVariantMap{{QStringLiteral("ClassroomGUID"), strId},
                                       {QStringLiteral("ClassroomName"), classroom.strName}});
        std::stable_sort(list.begin(), list.end(), [](const QVariant& a, const QVariant& b) {
            return QString::compare(a.toMap().value(QStringLiteral("ClassroomName")).toString(),
                                    b.toMap().value(QStringLiteral("ClassroomName")).toString(),
                                    Qt::CaseInsensitive) < 0;
        });
        return list;
    }
    QString getDefaultClassroomId() override { return strDefault; }
    bool addStudentToClassroom(const QString&, QVariantMap&) override { return false; }
    bool removeStudentFromClassroom(const QString&, const QVariantMap&, int) override { return false; }
    bool saveClassroomToStorage(const QString&) override { return true; }
    std::uint32_t getClassroomStudentsCount(const QString&) override { return 0; }
    std::shared_ptr<IOrluneEntityClassroom> getClassroom(const QString& strId) override {
        const auto it = stored.find(strId);
        if (it == stored.end())
            return nullptr;
        auto spClassroom = std::make_shared<CRepositoryClassroomLocal>();
        spClassroom->SetName(orlune_utils::u16stringFromNSString(it->second.strName));
        spClassroom->SetPassword(orlune_utils::u16stringFromNSString(it->second.strPassword));
        spClassroom->SetDescription(orlune_utils::u16stringFromNSString(it->second.strDescription));
        spClassroom->SetGlobal(it->second.bGlobal);
        spClassroom->SetOpenEnrollment(it->second.bOpenEnrollment);
        return spClassroom;
    }
    void recordHitEvent(const QString& strCategory, const QString& strAction, const QString& strLabel,
                        int nValue) override {
        m_log.push_back("hit " + strCategory.toStdString() + " " + strAction.toStdString() + " '" +
                        strLabel.toStdString() + "' " + std::to_string(nValue));
    }

private:
    std::vector<std::string>& m_log;
    int m_nCreated = 0;
};

// Answers each modal alert with the index of the button whose text is the
// next scripted answer (the alert counts as closed without a button when
// none is left or the text is not among its buttons), and keeps what it
// showed.
class ButtonScriptedAlerts : public IModalAlertPresenter {
public:
    std::vector<QString> answers;
    std::vector<QString> messages;
    std::vector<QStringList> buttonLists;

    int runModal(const QString& strMessage, const QStringList& buttons) override {
        messages.push_back(strMessage);
        buttonLists.push_back(buttons);
        if (answers.empty())
            return -1;
        const QString strAnswer = answers.front();
        answers.erase(answers.begin());
        return static_cast<int>(buttons.indexOf(strAnswer));
    }
};

}  // namespace orlune::test
