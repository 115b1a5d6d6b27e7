#include "ClassroomOfferCap.h"

#include <unordered_map>

#include "IOrluneEntityInfo.h"
#include "IOrluneEntityTimestamp.h"

namespace {
std::uint32_t AddressOf(const CClassroomOfferCap::ClassroomPtr& spClassroom) {
    const auto spInfo = std::dynamic_pointer_cast<IOrluneEntityInfo>(spClassroom);
    return spInfo ? spInfo->GetIPAddress() : 0;
}

}  // namespace

CClassroomOfferCap::Verdict CClassroomOfferCap::Decide(const std::vector<ClassroomPtr>& vecListed,
                                                       std::uint32_t nAddress, ClassroomPtr& spEvict) {
    spEvict.reset();
    std::unordered_map<std::uint32_t, std::size_t> held;
    for (const auto& spClassroom : vecListed) {
        if (spClassroom) {
            ++held[AddressOf(spClassroom)];
        }
    }
    const std::size_t nOwn = held[nAddress];
    if (nOwn >= orlune::limits::kClassroomsPerAddress) {
        return Verdict::eRefuse;
    }
    if (vecListed.size() < orlune::limits::kClassroomsOffered) {
        return Verdict::eAdmit;
    }
    // The address holding the most entries gives up its least recently
    // heard one.
    std::uint32_t nBusiest = 0;
    std::size_t nMost = 0;
    for (const auto& [nHolder, nCount] : held) {
        if (nCount > nMost) {
            nBusiest = nHolder;
            nMost = nCount;
        }
    }
    if (nMost <= nOwn) {
        return Verdict::eRefuse;
    }
    orlune::q_int64 nOldest = -1;
    for (const auto& spClassroom : vecListed) {
        if (!spClassroom || spClassroom->GetConnected() || AddressOf(spClassroom) != nBusiest) {
            continue;
        }
        const auto nAge = AgeOf(spClassroom);
        if (nAge > nOldest) {
            nOldest = nAge;
            spEvict = spClassroom;
        }
    }
    return spEvict ? Verdict::eEvict : Verdict::eRefuse;
}

orlune::q_int64 CClassroomOfferCap::AgeOf(const ClassroomPtr& spClassroom) {
    const auto spStamp = std::dynamic_pointer_cast<IOrluneEntityTimestamp>(spClassroom);
    return spStamp ? spStamp->GetDuration() : 0;
}
