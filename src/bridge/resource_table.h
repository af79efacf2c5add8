#pragma once
// Objects that pages hold by number (images, menus): id -> shared object. Thread-safe; ids start
// at 1 and are never reused within a process.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace frond {

using ResourceId = std::uint32_t;

class Resource {
public:
    virtual ~Resource() = default;
};

class ResourceTable {
public:
    ResourceId add(std::shared_ptr<Resource> resource) {
        std::scoped_lock lock(mutex_);
        const ResourceId id = next_++;
        table_.emplace(id, std::move(resource));
        return id;
    }

    // The object under `id` when it exists and is a T; null otherwise.
    template <class T> [[nodiscard]] std::shared_ptr<T> get(ResourceId id) const {
        std::scoped_lock lock(mutex_);
        const auto it = table_.find(id);
        return it == table_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
    }

    // Removes the id; false when it was not present. Holders of the object keep it alive.
    bool close(ResourceId id) {
        std::scoped_lock lock(mutex_);
        return table_.erase(id) == 1;
    }

    [[nodiscard]] std::size_t size() const {
        std::scoped_lock lock(mutex_);
        return table_.size();
    }

private:
    mutable std::mutex mutex_;
    std::map<ResourceId, std::shared_ptr<Resource>> table_;
    ResourceId next_ = 1;
};

} // namespace frond
