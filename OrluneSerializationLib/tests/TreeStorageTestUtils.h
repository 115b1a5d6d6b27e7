#pragma once

#include <gtest/gtest.h>

#include <string>

#include "OrluneSerialization.h"
#include "OrluneTreeStorage.h"

namespace orlune_test {

// The text form of a storage; writing it must succeed.
inline std::string TextOf(IOrluneSerialization& storage) {
    std::string text;
    EXPECT_TRUE(storage.SerializeToString(text));
    return text;
}

// The text stored under name, or "<missing>" when there is none.
inline std::string ValueAt(COrluneTreeStorage& storage, const std::string& name) {
    std::string text = "<missing>";
    storage.ReadPair(name, text);
    return text;
}

}  // namespace orlune_test
