#include "RepositoryFilters.h"

namespace orlune {

bool PassesUserFilter(ClassroomFilter eFilter, const IOrluneEntityUser& user) {
    switch (eFilter) {
        case eClassroomFilterConnected:
            return user.GetConnected();
        case eClassroomFilterNotConnected:
            return !user.GetConnected();
        case eClassroomFilterSelected:
            return user.GetSelected();
        case eClassroomFilterNotSelected:
            return !user.GetSelected();
        case eClassroomFilterSelectedConnected:
            return user.GetSelected() && user.GetConnected();
        case eClassroomFilterPersistent:
            return user.GetPersistent();
        case eClassroomFilterNotPersistent:
            return !user.GetPersistent();
        case eClassroomFilterAll:
        default:
            return true;
    }
}

bool PassesClassroomFilter(IOrluneClassroomManager::Filter eFilter, const IOrluneEntityClassroom& classroom) {
    switch (eFilter) {
        case IOrluneClassroomManager::eFilterOpenEnrollment:
            return classroom.GetOpenEnrollment();
        case IOrluneClassroomManager::eFilterNotOpenEnrollment:
            return !classroom.GetOpenEnrollment();
        case IOrluneClassroomManager::eFilterConnected:
            return classroom.GetConnected();
        case IOrluneClassroomManager::eFilterNotConnected:
            return !classroom.GetConnected();
        case IOrluneClassroomManager::eFilterAll:
        default:
            return true;
    }
}

}  // namespace orlune
