#include "hub/StudentFeatureControls.h"

#include "capture/CaptureScreenEngine.h"
#include "DemoManager.h"
#include "QSMBlankScreen.h"
#include "QSMBlockBrowser.h"
#include "QSMBlockInput.h"
#include "QSMLiveView.h"
#include "QSMRemoteControl.h"
#include "windows/StudentLocalizedText.h"

namespace orlune {

CStudentFeatureControls::CStudentFeatureControls() : m_pDemoManager(std::make_unique<DemoManager>()) {
    // The teacher's screen, or a classmate's the teacher shows: either way
    // the window says whose it is rather than the program's name.
    m_pDemoManager->setWindowTitle(CStudentLocalizedText::text(QStringLiteral("ID_Demo_Window_Title")));
}

CStudentFeatureControls::~CStudentFeatureControls() = default;

void CStudentFeatureControls::startAttention(const CAttentionSetup& setup) {
    const auto spScreen = QSMBlankScreen::sharedInstance();
    if (setup.bUseBackgroundImage) {
        spScreen->useBackgroundImage = *setup.bUseBackgroundImage;
    }
    if (setup.strMessage) {
        spScreen->message = *setup.strMessage;
    }
    if (setup.strFontFace) {
        spScreen->fontFace = *setup.strFontFace;
    }
    if (setup.bFontBold) {
        spScreen->fontBold = *setup.bFontBold;
    }
    if (setup.bFontItalic) {
        spScreen->fontItalic = *setup.bFontItalic;
    }
    if (setup.bFontUnderlined) {
        spScreen->fontUnderlined = *setup.bFontUnderlined;
    }
    if (setup.fontColor) {
        spScreen->fontColor = *setup.fontColor;
    }
    if (setup.backgroundColor) {
        spScreen->backgroundColor = *setup.backgroundColor;
    }
    if (setup.nFontSize) {
        spScreen->fontSize = *setup.nFontSize;
    }
    if (setup.nAlignment) {
        spScreen->alignment = *setup.nAlignment;
    }
    if (setup.strBackgroundImage) {
        spScreen->backgroundImage = *setup.strBackgroundImage;
    }
    if (setup.strBackgroundImageType) {
        spScreen->backgroundImageType = *setup.strBackgroundImageType;
    }
    spScreen->start();
}

void CStudentFeatureControls::stopAttention() {
    QSMBlankScreen::sharedInstance()->stop();
}

void CStudentFeatureControls::startBlockBrowser() {
    QSMBlockBrowser::sharedInstance()->start();
}

void CStudentFeatureControls::stopBlockBrowser() {
    QSMBlockBrowser::sharedInstance()->stop();
}

void CStudentFeatureControls::startBlockInput() {
    QSMBlockInput::sharedInstance()->start();
}

void CStudentFeatureControls::stopBlockInput() {
    QSMBlockInput::sharedInstance()->stop();
}

void CStudentFeatureControls::remoteKey(std::uint32_t nScanCode, bool bPressed, bool bCtrl, bool bShift, bool bAlt) {
    QSMRemoteControl::sharedInstance()->keyHandleWinScanCode(nScanCode, bPressed, bCtrl, bShift, bAlt);
}

void CStudentFeatureControls::remoteMouse(int x, int y, bool bLeft, bool bRight, bool bMiddle, bool bDoubleClick) {
    if (const auto spRemote = QSMRemoteControl::sharedInstance()) {
        spRemote->mouseActionAt(x, y, bLeft, bRight, bMiddle, bDoubleClick);
    }
}

void CStudentFeatureControls::startCaptureEngine() {
    CaptureScreenEngine::sharedInstance()->start();
}

void CStudentFeatureControls::stopCaptureEngine() {
    CaptureScreenEngine::sharedInstance()->stop();
}

void CStudentFeatureControls::startLiveView() {
    QSMLiveView::sharedInstance()->start();
}

void CStudentFeatureControls::stopLiveView() {
    QSMLiveView::sharedInstance()->stop();
}

void CStudentFeatureControls::startDemo(const std::shared_ptr<IDemoData>& spData) {
    m_pDemoManager->startDemo(spData);
}

void CStudentFeatureControls::changeDemoData(const std::shared_ptr<IDemoData>& spData) {
    m_pDemoManager->changeDemoData(spData);
}

void CStudentFeatureControls::stopDemo() {
    m_pDemoManager->stopDemo();
}

bool CStudentFeatureControls::updateDemoFrame(const std::shared_ptr<IOrluneImage>& spImage) {
    return m_pDemoManager->updateFrame(spImage);
}

void CStudentFeatureControls::setDemoCursor(std::int16_t x, std::int16_t y) {
    m_pDemoManager->setDemoCursor(x, y);
}

}  // namespace orlune
