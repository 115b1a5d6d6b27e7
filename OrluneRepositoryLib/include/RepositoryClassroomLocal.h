#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "OrluneStorage.h"
#include "OrluneEntityClassroomImpl.h"

namespace orlune {

// The alphabet of classroom codes: letters first, then the digits 1 to 9 and 0.
inline constexpr const char* charsetUpperCaseLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr const char* charsetDigits = "1234567890";

}  // namespace orlune

// The teacher's classroom, kept in a file of its own together with its
// persistent students. It draws a new classroom code whenever it is made;
// the code is never stored. The record lock serialises Load, Save and Trace
// and is always taken before the classroom's and the students' own locks.
class CRepositoryClassroomLocal : public COrluneEntityClassroomImpl, public IOrluneSerializable {
public:
    // Throws when the random device for the code cannot be opened.
    CRepositoryClassroomLocal();
    ~CRepositoryClassroomLocal() override = default;

    orlune::ClassroomManagerType GetType() const override;

    // Reads the classroom and its students from a storage whose root holds
    // the whole file; true when id, name, domain and description read.
    bool Load(std::shared_ptr<IOrluneStorage> spStorage) override;
    // Writes the classroom and its persistent students; true only when
    // every value of every student was written.
    bool Save(std::shared_ptr<IOrluneStorage> spStorage) const override;
    void Trace(std::string& strOut) const override;

    virtual bool LoadUsers(std::shared_ptr<IOrluneStorage> spStorage);
    virtual bool SaveUsers(std::shared_ptr<IOrluneStorage> spStorage) const;

    // Eight characters drawn uniformly from the code alphabet.
    std::string GenerateCode() const;

private:
    mutable std::mutex m_mutexRecord;
};
