#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <memory>

class IOrluneEntityClassroom;

namespace orlune {

// What the windows ask of the hub about classrooms and their students.
// Main thread only. Classroom ids are GUID texts; a student is a student
// information dictionary; a classroom summary holds "ClassroomGUID" and
// "ClassroomName".
class TeacherClassroomManagerDelegate {
public:
    virtual ~TeacherClassroomManagerDelegate() = default;

    // The new classroom's id, "" when it could not be made or stored.
    virtual QString newClassroom(const QString& strName, bool bUsePassword, const QString& strPassword,
                                 const QString& strDescription, bool bMakeDefault, bool bGlobal,
                                 bool bOpenEnrollment) = 0;
    // Opens the classroom and starts it; bStopFirst ends the running class
    // first and waits until the core has let it go. True when the core took
    // the start.
    virtual bool openClassroom(const QString& strClassroomId, bool bStopFirst) = 0;
    // False when the classroom is unknown or could not be stored.
    virtual bool updateClassroom(const QString& strClassroomId, const QString& strName, const QString& strPassword,
                                 const QString& strDescription, bool bMakeDefault, bool bGlobal,
                                 bool bOpenEnrollment) = 0;
    virtual void deleteClassroom(const QString& strClassroomId) = 0;
    virtual void refreshClassrooms() = 0;
    // Summaries sorted by name, case-insensitively.
    virtual QVariantList getClassroomList() = 0;
    // Null when never set, "" once cleared.
    virtual QString getDefaultClassroomId() = 0;
    // Stores the new student's id under "StudentID" of the dictionary.
    virtual bool addStudentToClassroom(const QString& strClassroomId, QVariantMap& mapStudent) = 0;
    virtual bool removeStudentFromClassroom(const QString& strClassroomId, const QVariantMap& mapStudent,
                                            int nReason) = 0;
    virtual bool saveClassroomToStorage(const QString& strClassroomId) = 0;
    virtual std::uint32_t getClassroomStudentsCount(const QString& strClassroomId) = 0;
    virtual std::shared_ptr<IOrluneEntityClassroom> getClassroom(const QString& strClassroomId) = 0;
    virtual void recordHitEvent(const QString& strCategory, const QString& strAction, const QString& strLabel,
                                int nValue) = 0;
};

}  // namespace orlune
