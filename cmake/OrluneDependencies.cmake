# Debian packages the tree builds against. scripts/test and scripts/run
# install them when they are missing.

set(Boost_NO_WARN_NEW_VERSIONS ON)
find_package(Boost 1.74 REQUIRED COMPONENTS log log_setup thread filesystem locale system date_time)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)

# The benchmarks share the tests' support code, which is written with
# Google Test.
if(ORLUNE_BUILD_TESTS OR ORLUNE_BUILD_BENCH)
  find_package(GTest REQUIRED)
endif()
if(ORLUNE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET GLOBAL libturbojpeg)
# HTTPS client of usage analytics (brings OpenSSL along).
find_package(cpprestsdk REQUIRED)
pkg_check_modules(X11LIBS REQUIRED IMPORTED_TARGET GLOBAL x11 xext xfixes xrandr)
# XTest: posting remote-control input.
pkg_check_modules(XTESTLIB REQUIRED IMPORTED_TARGET GLOBAL xtst)
# DAMAGE: changed screen areas; X-Resource: the process behind a window;
# xcb: restacking windows on the Qt application's own connection.
pkg_check_modules(XDAMAGELIB REQUIRED IMPORTED_TARGET GLOBAL xdamage)
pkg_check_modules(XRESLIB REQUIRED IMPORTED_TARGET GLOBAL xres)
pkg_check_modules(XCBLIB REQUIRED IMPORTED_TARGET GLOBAL xcb)
# Qt: the main queue (event loop), screens and the installer's options page.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
if(ORLUNE_BUILD_TESTS)
  # QTest: key clicks and widget helpers in the window tests.
  find_package(Qt6 REQUIRED COMPONENTS Test)
endif()
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET GLOBAL libplist-2.0)
# Local IPC under systemd (socket activation), console user and power over logind.
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET GLOBAL libsystemd)
# The network browser's service discovery (DNS-SD through the Avahi daemon).
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET GLOBAL avahi-client)
# The teacher's USB classroom keypad, through hidraw.
pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET GLOBAL hidapi-hidraw)
