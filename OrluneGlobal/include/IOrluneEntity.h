#pragma once

#include <string>

// What students and classrooms have in common: an id (GUID text) and the
// teacher's selection mark.
class IOrluneEntity {
public:
    virtual ~IOrluneEntity() = default;

    virtual std::string GetId() const = 0;
    virtual void SetId(const std::string& strId) = 0;
    virtual bool GetSelected() const = 0;
    virtual void SetSelected(bool bSelected) = 0;
};
