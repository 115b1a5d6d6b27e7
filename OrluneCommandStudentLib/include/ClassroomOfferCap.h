#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "IOrluneEntityClassroom.h"
#include "OrluneCommandStudentLimits.h"
#include "OrluneTypes.h"

// Keeps the classrooms on offer within bounds that announces with ever new
// classroom ids cannot pass: a few per teacher address, a few hundred in
// all. A newcomer from an address that already holds its share is refused
// (that address's entries age out once it falls silent). When the list is
// full, the newcomer takes the place of the least recently heard entry of
// the address holding the most, provided that address holds more than the
// newcomer's; so a flood from a few hosts cannot keep a real teacher's
// classroom off the list. The joined classroom is never given up.
// Stateless; the caller holds whatever lock guards the list.
class CClassroomOfferCap {
public:
    using ClassroomPtr = std::shared_ptr<IOrluneEntityClassroom>;

    enum class Verdict { eAdmit, eRefuse, eEvict };

    // What to do with a new classroom from nAddress, given the listed ones;
    // with eEvict, spEvict is the entry to remove first.
    // Milliseconds since the classroom was last heard of; 0 when unknown.
    static orlune::q_int64 AgeOf(const ClassroomPtr& spClassroom);
    static Verdict Decide(const std::vector<ClassroomPtr>& vecListed, std::uint32_t nAddress, ClassroomPtr& spEvict);
};
