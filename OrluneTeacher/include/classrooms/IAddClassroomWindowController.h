#pragma once

#include <memory>

namespace orlune {

class TeacherClassroomManagerDelegate;

// The new-classroom window, run modally. Main thread only.
class IAddClassroomWindowController {
public:
    virtual ~IAddClassroomWindowController() = default;

    virtual void setClassroomManagerDelegate(std::shared_ptr<TeacherClassroomManagerDelegate> spDelegate) = 0;
    // Returns once the window closed.
    virtual void runModal() = 0;
};

}  // namespace orlune
