#pragma once

#include <memory>

#include "queue/QSMFeature.h"

namespace orlune {

// Whether the teacher is watching this computer in a live view: a feature
// with no work of its own (the pictures come from the student core), so
// that its state can be asked for: 2 while a live view runs, 0 otherwise.
class QSMLiveView : public QSMFeature {
public:
    static std::shared_ptr<QSMLiveView> sharedInstance();
};

}  // namespace orlune
