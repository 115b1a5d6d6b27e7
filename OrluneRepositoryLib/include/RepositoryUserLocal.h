#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "OrluneStorage.h"
#include "OrluneEntityInfoImpl.h"
#include "OrluneEntityUserImpl.h"

// A student on a persisted classroom's own list: the student, its machine
// facts and the group of keys it keeps in the classroom file. The record
// lock serialises Load, Save, Trace and SetRootKey and is always taken
// before the student's entity locks.
class CRepositoryUserLocal : public COrluneEntityUserImpl, public COrluneEntityInfoImpl, public IOrluneSerializable {
public:
    CRepositoryUserLocal() = default;
    ~CRepositoryUserLocal() override = default;

    // Reads the student from a storage positioned at its own node. Every
    // key that reads is applied, so a student with one damaged value keeps
    // the others (and the next save loses nothing); true only when all the
    // required keys read.
    bool Load(std::shared_ptr<IOrluneStorage> spStorage) override;
    // Writes the student under <root key>.user_<id>; refused for an id that
    // is not a GUID, since the id becomes an element name.
    bool Save(std::shared_ptr<IOrluneStorage> spStorage) const override;
    void Trace(std::string& strOut) const override;

    // The key path of the node that holds the students.
    void SetRootKey(const std::string& strRootKey);

private:
    mutable std::mutex m_mutexRecord;
    std::string m_strRootKey;
};
