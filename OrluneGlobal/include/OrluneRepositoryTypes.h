#pragma once

#include <cstdint>

namespace orlune {

// Which repository keeps a classroom; also the kind a classroom reports.
enum ClassroomManagerType : std::uint32_t {
    eClassroomManagerPersisted = 0,
    eClassroomManagerTransient = 1,
};

// File format of a persisted repository.
enum StorageType : std::uint32_t {
    eStorageJson = 0,
    eStorageXml = 1,
};

// Selects students of a classroom. Any value outside 0..7 selects all.
enum ClassroomFilter : std::uint32_t {
    eClassroomFilterAll = 0,
    eClassroomFilterConnected = 1,
    eClassroomFilterNotConnected = 2,
    eClassroomFilterSelected = 3,
    eClassroomFilterNotSelected = 4,
    eClassroomFilterSelectedConnected = 5,
    eClassroomFilterPersistent = 6,
    eClassroomFilterNotPersistent = 7,
};

}  // namespace orlune
