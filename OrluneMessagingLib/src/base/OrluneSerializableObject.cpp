#include "OrluneSerializableObject.h"

#include "OrluneFakeStorage.h"

bool COrluneSerializableObject::GetSerializationSize(std::uint32_t& size) const {
    COrluneFakeStorage counter;
    if (!Save(counter)) {
        return false;
    }
    return counter.GetWrittenBytesCount(size);
}
