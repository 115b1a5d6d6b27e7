#pragma once

#include <memory>
#include <vector>

// A storage that can be cut into storages over its child nodes. Objects are
// reached through it only by shared pointers made for the concrete class,
// so it is never deleted through this interface.
class IOrluneCollection {
public:
    virtual std::vector<std::shared_ptr<IOrluneCollection>> GetCollection() = 0;

protected:
    ~IOrluneCollection() = default;
};
