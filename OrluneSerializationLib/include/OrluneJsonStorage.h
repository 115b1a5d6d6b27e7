#pragma once

#include "OrluneSerialization.h"
#include "OrluneTreeStorage.h"

// A tree storage with an indented JSON text form. Every value is written as
// a JSON string; a node holding both a value and children (or a value on
// the own node) cannot be written. Loading a storage that does not own its
// tree is refused without a log line.
class COrluneJsonStorage : public COrluneTreeStorage, public IOrluneSerialization {
public:
    COrluneJsonStorage() = default;

    bool DeserializeFromString(const std::string& text) override;
    bool DeserializeFromFile(const std::string& path) override;
    bool SerializeToString(std::string& text) override;
    // Replaces the file whole: a failure leaves the old file untouched.
    bool SerializeToFile(const std::string& path) override;
};
