#pragma once

#include "OrluneSerialization.h"
#include "OrluneTreeStorage.h"

// A tree storage with an XML text form: the declaration line (encoding
// "utf-8"), then the elements without indentation or line breaks. The keys
// "<xmlattr>", "<xmlcomment>" and "<xmltext>" hold attributes, comments and
// text. Loading a storage that does not own its tree is refused without a
// log line.
class COrluneXmlStorage : public COrluneTreeStorage, public IOrluneSerialization {
public:
    COrluneXmlStorage() = default;

    bool DeserializeFromString(const std::string& text) override;
    bool DeserializeFromFile(const std::string& path) override;
    bool SerializeToString(std::string& text) override;
    // Replaces the file whole: a failure leaves the old file untouched.
    bool SerializeToFile(const std::string& path) override;
};
