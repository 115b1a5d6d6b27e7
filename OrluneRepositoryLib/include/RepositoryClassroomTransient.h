#pragma once

#include "OrluneEntityClassroomImpl.h"
#include "OrluneEntityInfoImpl.h"
#include "OrluneEntityTimestampImpl.h"

// A classroom announced by a teacher, kept in memory on the student's side:
// the classroom, the facts of the teacher's computer and when it was last
// announced. Each side keeps its own lock.
class CRepositoryClassroomTransient : public COrluneEntityClassroomImpl,
                                      public COrluneEntityInfoImpl,
                                      public COrluneEntityTimestampImpl {
public:
    CRepositoryClassroomTransient() = default;
    ~CRepositoryClassroomTransient() override = default;

    orlune::ClassroomManagerType GetType() const override;
};
