#pragma once

#include <errno.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace orlune::test {

// Gives this process a /tmp/.X11-unix of its own (a tmpfs in a mount
// namespace of its own). A client in another network namespace cannot reach
// an X server's abstract socket, only its file in /tmp/.X11-unix; an X
// server that starts in another network namespace (another suite) replaces
// and removes that file while it looks for a free display. The lock files,
// which give out the display numbers, stay shared. Call it first in main,
// before any thread starts and before the X server does; root only. Empty
// when done, else why not.
inline std::string MakePrivateX11SocketFolder() {
    if (::getuid() != 0) {
        return "not root: no private /tmp/.X11-unix";
    }
    ::mkdir("/tmp/.X11-unix", 01777);
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/tmp/.X11-unix", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        return std::string("no private /tmp/.X11-unix: ") + std::strerror(errno);
    }
    return {};
}

}  // namespace orlune::test
