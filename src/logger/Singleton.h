#pragma once

// One process-wide instance of T, built by the first GetInstance call; concurrent first calls
// build it once. The instance is never destroyed, so threads and exit-time code that are still
// running while the process ends keep a valid object. T befriends CSingleton<T> and keeps its
// constructor private.
template <typename T>
class CSingleton {
public:
    static T* GetInstance()
    {
        static T* const instance = new T();
        return instance;
    }

    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

protected:
    CSingleton() = default;
    ~CSingleton() = default;
};
