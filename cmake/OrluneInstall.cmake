# Where 'cmake --install' puts every program and system file. With the
# prefix /usr (the package's) the tree is the one a Debian system expects;
# DESTDIR stages it. The services and the helper's check of its caller name
# the installed paths of OrluneCommonDesktopLib/include/OrluneInstalledPaths.h,
# so the units below are installed as they stand.

include(GNUInstallDirs)

# Programs the user starts.
install(TARGETS orlune-teacher orlune-teacher-script orlune-student orlune-student-script orlune-student-options
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Root services that only the service manager starts.
install(TARGETS orlune-studentd orlune-studenthelper
  RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/orlune)

install(FILES
  OrluneStudentDaemon/data/orlune-studentd.service
  OrluneStudentDaemon/data/orlune-studentd.socket
  OrluneStudentHelper/data/orlune-studenthelper.service
  OrluneStudentHelper/data/orlune-studenthelper.socket
  DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
# The daemon starts the student application in the user's own service manager.
install(FILES OrluneStudentDaemon/data/orlune-student.service
  DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/user)
# Announces a student computer to the teachers' network browsers through
# the Avahi daemon, whose own workstation record Debian ships turned off.
# The file itself lies in Avahi's services folder: Debian's daemon runs
# chrooted into /etc/avahi and reads nothing outside it, so a link to a file
# elsewhere is never loaded. The package holds it as a configuration file,
# which an administrator may change or delete for good.
install(FILES OrluneStudent/data/avahi/orlune-student.service
  DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/avahi/services)
install(FILES OrluneStudentHelper/data/com.zelto.orlune.studenthelper.policy
  DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)
install(FILES OrluneTeacher/data/70-orlune-teacher-keypad.rules
  DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d)

install(FILES OrluneTeacher/data/orlune-teacher.desktop OrluneStudent/data/orlune-student.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES OrluneTeacher/data/orlune-teacher.svg OrluneStudent/data/orlune-student.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The machine settings folder; its file is written by the installation's
# options step and by the helper.
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/orlune)
