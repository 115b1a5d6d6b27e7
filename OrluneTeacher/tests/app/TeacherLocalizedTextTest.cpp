#include <gtest/gtest.h>

#include <QString>

#include "app/TeacherLocalizedText.h"

using orlune::CTeacherLocalizedText;

namespace {

TEST(TeacherLocalizedTextTest, TextsWithANumberTakeTheFormTheNumberAsksFor) {
    const struct {
        const char* szKey;
        int nCount;
        const char* szText;
    } cases[] = {
        {"ID_TEXT_CLASSROOMS_NUMBER", 0, "0 classrooms"},
        {"ID_TEXT_CLASSROOMS_NUMBER", 1, "1 classroom"},
        {"ID_TEXT_CLASSROOMS_NUMBER", 2, "2 classrooms"},
        {"ID_TEXT_CLASSROOMS_NUMBER", 21, "21 classrooms"},
        {"ID_CONFIRM_REMOVE_STUDENTS", 1, "Remove 1 student from this classroom for good?"},
        {"ID_CONFIRM_REMOVE_STUDENTS", 3, "Remove 3 students from this classroom for good?"},
        {"ID_NO_SUCH_TEXT", 2, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTeacherLocalizedText::countText(QString::fromLatin1(c.szKey), c.nCount).toStdString(),
                  std::string(c.szText))
            << c.szKey << " " << c.nCount;
    }
}

}  // namespace
