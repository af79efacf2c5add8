#pragma once
// One owner for one GObject reference.

#include <glib-object.h>
#include <utility>

namespace frond::gtk {

template <typename T> class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns (a "transfer full" return value).
    explicit GObjectPtr(T* owned) : ptr_(owned) {}
    GObjectPtr(const GObjectPtr& other) : ptr_(other.ptr_) {
        if (ptr_) g_object_ref(ptr_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~GObjectPtr() {
        if (ptr_) g_object_unref(ptr_);
    }

    // Adds a reference to an object the caller does not own ("transfer none").
    static GObjectPtr ref(T* borrowed) {
        if (borrowed) g_object_ref(borrowed);
        return GObjectPtr(borrowed);
    }
    // Sinks a floating reference (GtkWidget constructors) and owns the result.
    static GObjectPtr ref_sink(T* floating) {
        if (floating) g_object_ref_sink(floating);
        return GObjectPtr(floating);
    }

    [[nodiscard]] T* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    void reset() { GObjectPtr().swap_with(*this); }

private:
    void swap_with(GObjectPtr& other) noexcept { std::swap(ptr_, other.ptr_); }
    T* ptr_ = nullptr;
};

} // namespace frond::gtk
