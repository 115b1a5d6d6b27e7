#pragma once

#include <QWidget>

#include <memory>

#include "COptionsStore.h"
#include "IAlertPresenter.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QRadioButton;

// The installer page on which the person installing chooses how the student
// application starts (row 0 at every login and kept running, 1 at login, 2 manually) and whether
// open enrolment is allowed. Entering the page shows the machine's current
// values (read once per page); leaving it, in either direction, saves the
// choice through the store and shows "ID_OPTIONS_NOT_SAVED" when that fails.
// Main thread only.
class OptionsPane : public QWidget {
public:
    enum class Direction { Forward, Backward };

    OptionsPane(COptionsStore store, std::shared_ptr<IAlertPresenter> pPresenter, QWidget* pParent = nullptr);

    QString title() const;
    void willEnterPane(Direction eDirection);
    void didExitPane(Direction eDirection);

    int selectedStartupRow() const;
    void selectStartupRow(int nRow);
    bool isAllowOEChecked() const;
    void setAllowOEChecked(bool bChecked);

private:
    void loadMachineUniquePreferences();
    void loadExistingOptions();
    void putOptionsToControls();
    void applyTranslation();
    void collectOptionsFromControls();
    void saveOptions();

    COptionsStore m_store;
    std::shared_ptr<IAlertPresenter> m_pPresenter;
    COrlunePlistDictionary m_dictMachineUnique;
    bool m_bMachineLoaded = false;
    unsigned m_nStartType = 0;
    bool m_bAllowOE = false;

    QLabel* m_pStartupType = nullptr;
    QButtonGroup* m_pMatrixStartupType = nullptr;
    QRadioButton* m_pStartBeforeLogin = nullptr;
    QRadioButton* m_pStartAtLogin = nullptr;
    QRadioButton* m_pStartManually = nullptr;
    QLabel* m_pStartBeforeLoginExpl = nullptr;
    QLabel* m_pStartAtLoginExpl = nullptr;
    QLabel* m_pStartManuallyExpl = nullptr;
    QCheckBox* m_pBtnAllowOE = nullptr;
};
