#pragma once

#include <QString>

// The names of the notifications the teacher application's hub and bridges
// post on the notification centre, and the keys of their information.
namespace orlune::teacher_notifications {

inline const QString kClassroomStateChanged = QStringLiteral("NotificationClassroomStateChanged");
inline const QString kStudentJoin = QStringLiteral("NotificationStudentJoin");
inline const QString kStudentLeave = QStringLiteral("NotificationStudentLeave");
inline const QString kStartClassroom = QStringLiteral("NotificationStartClassroom");
inline const QString kOpenClassroom = QStringLiteral("NotificationOpenClassroom");
inline const QString kAddClassStudent = QStringLiteral("NotificationAddClassStudent");
inline const QString kOpenClassroomDone = QStringLiteral("NotificationOpenClassroomDone");
inline const QString kClassroomUpdated = QStringLiteral("NotificationClassroomUpdated");
inline const QString kDemoStopped = QStringLiteral("NotificationDemoStopped");
// A demo was not started: the teacher's screen is larger than a demo can
// send. With "ScreenWidth" and "ScreenHeight" in pixels.
inline const QString kDemoScreenTooLarge = QStringLiteral("NotificationDemoScreenTooLarge");
// A feature may have started or stopped (a switch, a stop, a student who
// left, an ended demo): whoever shows the features' state reads it again.
inline const QString kFeaturesChanged = QStringLiteral("NotificationFeaturesChanged");
inline const QString kThumbnailReceived = QStringLiteral("NotificationThumbnailReceived");
inline const QString kLiveViewReceived = QStringLiteral("NotificationLiveViewReceived");
inline const QString kNetworkMachineFound = QStringLiteral("NotificationNetworkMachineFound");
inline const QString kNetworkMachineLost = QStringLiteral("NotificationNetworkMachineLost");
inline const QString kNetworkBrowsingState = QStringLiteral("NotificationNetworkBrowsingState");

inline const QString kClassroomState = QStringLiteral("ClassroomState");
inline const QString kClassroomGUID = QStringLiteral("ClassroomGUID");
inline const QString kClassroomName = QStringLiteral("ClassroomName");
inline const QString kStudentID = QStringLiteral("StudentID");
inline const QString kStudentMCSId = QStringLiteral("StudentMCSId");
inline const QString kStudentThumbnail = QStringLiteral("StudentThumbnail");
inline const QString kMachineHostName = QStringLiteral("MachineHostName");
inline const QString kMachineIp = QStringLiteral("MachineIp");
inline const QString kMachineMac = QStringLiteral("MachineMac");
inline const QString kMachineServiceCounter = QStringLiteral("MachineServiceCounter");
inline const QString kNetworkBrowsingAvailable = QStringLiteral("NetworkBrowsingAvailable");
inline const QString kScreenWidth = QStringLiteral("ScreenWidth");
inline const QString kScreenHeight = QStringLiteral("ScreenHeight");

}  // namespace orlune::teacher_notifications
