#pragma once

#include <string>

// Text and file forms of a storage. Loading replaces the whole content on
// success and keeps it unchanged on failure.
class IOrluneSerialization {
public:
    virtual ~IOrluneSerialization() = default;
    virtual bool DeserializeFromString(const std::string& text) = 0;
    virtual bool DeserializeFromFile(const std::string& path) = 0;
    virtual bool SerializeToString(std::string& text) = 0;
    virtual bool SerializeToFile(const std::string& path) = 0;
};
