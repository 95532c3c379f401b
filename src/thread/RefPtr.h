#pragma once

#include <utility>

// One counted reference to a T deriving from CRefThreadSafeBase<T> (or to nothing).
template <typename T>
class CRefPtr {
public:
    CRefPtr() = default;
    CRefPtr(T* object) : object_(object)
    {
        if (object_ != nullptr) {
            object_->AddRef();
        }
    }
    template <typename Derived>
    CRefPtr(const CRefPtr<Derived>& other) : CRefPtr(other.Get())
    {
    }
    CRefPtr(const CRefPtr& other) : CRefPtr(other.object_) {}
    CRefPtr(CRefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ~CRefPtr()
    {
        if (object_ != nullptr) {
            object_->Release();
        }
    }

    CRefPtr& operator=(const CRefPtr& other)
    {
        Reset(other.object_);
        return *this;
    }
    CRefPtr& operator=(CRefPtr&& other) noexcept
    {
        if (this != &other) {
            CRefPtr dropped(std::move(*this));
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    CRefPtr& operator=(T* object)
    {
        Reset(object);
        return *this;
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    // The new object gains its reference before the old one loses its own, so assigning an
    // object that only the old one keeps alive is safe.
    void Reset(T* object)
    {
        if (object != nullptr) {
            object->AddRef();
        }
        T* old = std::exchange(object_, object);
        if (old != nullptr) {
            old->Release();
        }
    }

    T* object_ = nullptr;
};
