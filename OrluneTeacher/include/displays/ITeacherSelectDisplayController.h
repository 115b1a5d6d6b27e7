#pragma once

#include <functional>

namespace orlune {

// The display chooser the demo asks which display to show. Main thread only.
class ITeacherSelectDisplayController {
public:
    using Completion = std::function<void(int nDisplayIndex)>;

    virtual ~ITeacherSelectDisplayController() = default;

    // Calls completion with the chosen display's index: at once with 0 when
    // there is one display, after the teacher chose otherwise, never when the
    // teacher closed the chooser.
    virtual void selectDisplayForCapture(Completion completion) = 0;
    virtual int selectedDisplayIndex() = 0;
};

}  // namespace orlune
