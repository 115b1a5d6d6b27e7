#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IOrluneEntity.h"
#include "IOrluneEntityUser.h"
#include "OrluneFeatureType.h"

// One classroom action run on a set of students. The application and the
// teacher core handle every feature through this interface; each kind adds
// its own settings in an interface derived (virtually) from this one.
//
// A feature holds each student at most once, keyed by student id, and lists
// them in ascending id order. Only connected students are ever added.
// GetRunningState: 0 Started, 1 Starting, 2 Stopped, 3 Stopping; it takes
// no lock. No operation lets an exception out.
class IOrluneFeature {
public:
    virtual ~IOrluneFeature() = default;

    virtual orlune::FeatureType GetType() const = 0;
    virtual bool AddUser(std::shared_ptr<IOrluneEntityUser> spUser) = 0;
    virtual bool AddUsers(const std::vector<std::shared_ptr<IOrluneEntityUser>>& vecUsers) = 0;
    virtual bool RemoveUser(std::shared_ptr<IOrluneEntityUser> spUser) = 0;
    virtual bool RemoveUser(const std::string& strId) = 0;
    virtual bool RemoveAllUsers() = 0;
    // Sets spUser and returns true only for a student the feature holds.
    virtual bool GetUser(const std::string& strId, std::shared_ptr<IOrluneEntity>& spUser) const = 0;
    // Appends the students (the list is not emptied first); true when the
    // list holds at least one entry afterwards.
    virtual bool GetUsers(std::vector<std::shared_ptr<IOrluneEntityUser>>& vecUsers) const = 0;
    virtual bool Run() = 0;
    virtual bool Stop() = 0;
    virtual std::uint32_t GetRunningState() = 0;
};
