#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "OrluneNotificationCenter.h"
#include "StudentClassroomManager.h"
#include "StudentCustomColors.h"
#include "StudentHeaderViewController.h"
#include "StudentLocalizedText.h"
#include "StudentMainWindowController.h"
#include "StudentPictures.h"

namespace orlune {
namespace {

TEST(StudentPicturesTest, EveryPictureTheWindowsNameIsBuiltIn) {
    const struct {
        const char* name;
        QSize size;
    } cases[] = {
        {"connect_button_normal_state", {80, 28}}, {"connect_button_click_state", {80, 28}},
        {"connect_button_hover_state", {80, 28}},  {"disconnect_button_on", {80, 28}},
        {"disconnect_button_hover", {80, 28}},     {"user_connected", {32, 32}},
        {"user_not_connected", {32, 32}},          {"list_of_classes_normal_state", {28, 28}},
        {"list_of_classes_click_state", {28, 28}}, {"list_of_classes_hover_state", {28, 28}},
    };
    for (const auto& c : cases) {
        const QPixmap picture = CStudentPictures::picture(QString::fromLatin1(c.name));
        EXPECT_FALSE(picture.isNull()) << c.name;
        EXPECT_EQ(picture.size(), c.size) << c.name;
    }
    EXPECT_TRUE(CStudentPictures::picture(QStringLiteral("no_such_picture")).isNull());
    // Pictures that differ by state must look different.
    EXPECT_NE(CStudentPictures::picture(QStringLiteral("user_connected")).toImage(),
              CStudentPictures::picture(QStringLiteral("user_not_connected")).toImage());
}

TEST(StudentHeaderTest, ShowsTheNameOnGreenAndTheClassListButtonFollowsItsState) {
    CStudentHeaderViewController header;
    header.resize(360, 44);
    header.show();
    EXPECT_EQ(header.palette().color(QPalette::Window), CStudentCustomColors::fernColor());
    EXPECT_TRUE(header.autoFillBackground());
    EXPECT_EQ(header.applicationNameTextField()->text(),
              CStudentLocalizedText::text(QStringLiteral("ID_Application_Name")));
    EXPECT_FALSE(header.applicationNameTextField()->text().isEmpty());
    EXPECT_EQ(header.getState(), 0);

    auto* pButton = header.classListButton();
    EXPECT_EQ(pButton->displayedImage().toImage(),
              CStudentPictures::picture(QStringLiteral("list_of_classes_normal_state")).toImage());
    EXPECT_EQ(pButton->alternateImage().toImage(),
              CStudentPictures::picture(QStringLiteral("list_of_classes_click_state")).toImage());
    header.simulateClassListButtonClicked(true);
    EXPECT_TRUE(pButton->isChecked());
    header.simulateClassListButtonClicked(false);
    EXPECT_FALSE(pButton->isChecked());
    header.disableClassListButton(true);
    EXPECT_FALSE(pButton->isEnabled());
    header.disableClassListButton(false);
    EXPECT_TRUE(pButton->isEnabled());

    // The buttons without an action are not offered.
    EXPECT_FALSE(header.settingsButton()->isVisible());
    EXPECT_FALSE(header.backButton()->isVisible());
    EXPECT_TRUE(pButton->isVisible());
}

TEST(StudentMainWindowTest, HoldsHeaderAndContentAndTheContentHearsTheHub) {
    auto spCenter = COrluneNotificationCenter::Create();
    CStudentMainWindowController window(spCenter);
    window.show();
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.windowTitle(), CStudentLocalizedText::text(QStringLiteral("ID_Application_Name")));
    ASSERT_NE(window.headerViewController(), nullptr);
    ASSERT_NE(window.mainViewController(), nullptr);
    EXPECT_EQ(window.statusView(), window.mainViewController()->statusViewController());
    EXPECT_EQ(window.notConnectedTextField(), window.mainViewController()->notConnectedTextField());
    EXPECT_EQ(window.availableClassesTextField(), window.mainViewController()->availableClassesTextField());
    // The header sits above the content.
    EXPECT_LT(window.headerViewController()->geometry().bottom(), window.mainViewController()->geometry().top() + 1);

    using Hub = CStudentClassroomManager;
    spCenter->post(QString::fromLatin1(Hub::kAddClassroom), nullptr,
                   {{Hub::kClassroomId, QStringLiteral("7")},
                    {Hub::kClassroomName, QStringLiteral("Physics")},
                    {Hub::kTeacherName, QStringLiteral("Mr. Ode")}});
    ASSERT_EQ(window.mainViewController()->tableContents().size(), 1u);
    EXPECT_EQ(window.mainViewController()->availableClassesKey(),
              QStringLiteral("ID_Classrooms_Available_Not_Connected"));
}

}  // namespace
}  // namespace orlune
