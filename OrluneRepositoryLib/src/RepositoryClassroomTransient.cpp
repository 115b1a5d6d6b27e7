#include "RepositoryClassroomTransient.h"

orlune::ClassroomManagerType CRepositoryClassroomTransient::GetType() const {
    return orlune::eClassroomManagerTransient;
}
