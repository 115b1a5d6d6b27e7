#include "OptionsPane.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "OptionsTexts.h"
#include "OrluneGuard.h"

namespace {

QLabel* MakeExplanation(QWidget* pParent) {
    auto* pLabel = new QLabel(pParent);
    pLabel->setWordWrap(true);
    pLabel->setIndent(24);
    return pLabel;
}

}  // namespace

// Child widgets belong to the page through Qt's parent ownership.
OptionsPane::OptionsPane(COptionsStore store, std::shared_ptr<IAlertPresenter> pPresenter, QWidget* pParent)
    : QWidget(pParent), m_store(std::move(store)), m_pPresenter(std::move(pPresenter)) {
    auto* pLayout = new QVBoxLayout(this);
    m_pStartupType = new QLabel(this);
    m_pStartupType->setWordWrap(true);
    m_pMatrixStartupType = new QButtonGroup(this);
    m_pStartBeforeLogin = new QRadioButton(this);
    m_pStartAtLogin = new QRadioButton(this);
    m_pStartManually = new QRadioButton(this);
    m_pStartBeforeLoginExpl = MakeExplanation(this);
    m_pStartAtLoginExpl = MakeExplanation(this);
    m_pStartManuallyExpl = MakeExplanation(this);
    m_pBtnAllowOE = new QCheckBox(this);
    m_pMatrixStartupType->addButton(m_pStartBeforeLogin, 0);
    m_pMatrixStartupType->addButton(m_pStartAtLogin, 1);
    m_pMatrixStartupType->addButton(m_pStartManually, 2);
    pLayout->addWidget(m_pStartupType);
    pLayout->addWidget(m_pStartBeforeLogin);
    pLayout->addWidget(m_pStartBeforeLoginExpl);
    pLayout->addWidget(m_pStartAtLogin);
    pLayout->addWidget(m_pStartAtLoginExpl);
    pLayout->addWidget(m_pStartManually);
    pLayout->addWidget(m_pStartManuallyExpl);
    pLayout->addSpacing(12);
    pLayout->addWidget(m_pBtnAllowOE);
    pLayout->addStretch(1);
}

QString OptionsPane::title() const {
    return OptionsText("PaneTitle");
}

void OptionsPane::willEnterPane(Direction) {
    ORLUNE_GUARDED_VOID([&] {
        if (!m_bMachineLoaded) {
            loadMachineUniquePreferences();
        }
        loadExistingOptions();
        putOptionsToControls();
        applyTranslation();
    });
}

void OptionsPane::didExitPane(Direction) {
    ORLUNE_GUARDED_VOID([&] {
        collectOptionsFromControls();
        saveOptions();
    });
}

int OptionsPane::selectedStartupRow() const {
    return m_pMatrixStartupType->checkedId();
}

void OptionsPane::selectStartupRow(int nRow) {
    if (QAbstractButton* pButton = m_pMatrixStartupType->button(nRow)) {
        pButton->setChecked(true);
    }
}

bool OptionsPane::isAllowOEChecked() const {
    return m_pBtnAllowOE->isChecked();
}

void OptionsPane::setAllowOEChecked(bool bChecked) {
    m_pBtnAllowOE->setChecked(bChecked);
}

void OptionsPane::loadMachineUniquePreferences() {
    m_dictMachineUnique = m_store.loadMachineUniquePreferences();
    m_bMachineLoaded = true;
}

void OptionsPane::loadExistingOptions() {
    m_nStartType = COptionsStore::startupTypeOf(m_dictMachineUnique);
    m_bAllowOE = COptionsStore::allowOEOf(m_dictMachineUnique);
}

void OptionsPane::putOptionsToControls() {
    selectStartupRow(static_cast<int>(m_nStartType));
    m_pBtnAllowOE->setChecked(m_bAllowOE);
}

void OptionsPane::applyTranslation() {
    m_pStartupType->setText(OptionsText("ID_startup_type"));
    m_pStartBeforeLogin->setText(OptionsText("ID_always_running"));
    m_pStartBeforeLoginExpl->setText(OptionsText("ID_cannot_exit"));
    m_pStartAtLogin->setText(OptionsText("ID_at_login"));
    m_pStartAtLoginExpl->setText(OptionsText("ID_can_exit"));
    m_pStartManually->setText(OptionsText("ID_manually"));
    m_pStartManuallyExpl->setText(OptionsText("ID_can_start_exit"));
    m_pBtnAllowOE->setText(OptionsText("ID_can_attend_OE"));
}

void OptionsPane::collectOptionsFromControls() {
    const int nRow = m_pMatrixStartupType->checkedId();
    m_nStartType = nRow >= 0 && nRow <= 2 ? static_cast<unsigned>(nRow) : 0;
    m_bAllowOE = m_pBtnAllowOE->isChecked();
}

void OptionsPane::saveOptions() {
    if (!m_store.saveOptions(m_dictMachineUnique, m_nStartType, m_bAllowOE) && m_pPresenter) {
        m_pPresenter->showAlert(OptionsText("ID_OPTIONS_NOT_SAVED"));
    }
}
