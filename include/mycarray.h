#pragma once
// MyCArray<T>: the growable array of the foundation library.
//
// The layout {items, capacity, count, growBy, ownsData} is shared by every
// library of the system (MyCString is built on it), so it must not change.
// Elements are plain values (numbers or pointers) moved with byte copies; the
// storage comes from the C heap and always holds capacity + 1 elements.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "diagnostics.h"

template <class T>
class MyCArray {
    static_assert(std::is_trivially_copyable_v<T>, "MyCArray moves its elements with byte copies");

public:
    T* items = nullptr;
    int capacity = 0;
    int count = 0;
    int growBy = 1;
    int ownsData = 1;

    MyCArray() = default;
    MyCArray(const MyCArray&) = delete;
    MyCArray& operator=(const MyCArray&) = delete;
    ~MyCArray()
    {
        if (ownsData) std::free(items);
    }

    int GetSize() const { return count; }
    T* GetData() { return items; }
    const T* GetData() const { return items; }

    T& ElementAt(int i)
    {
        KVX_DIAG_CHECK(i >= 0 && i < count, "mycarray");
        return items[i];
    }
    const T& ElementAt(int i) const
    {
        KVX_DIAG_CHECK(i >= 0 && i < count, "mycarray");
        return items[i];
    }
    T& operator[](int i) { return ElementAt(i); }
    const T& operator[](int i) const { return ElementAt(i); }

    // Raises the capacity by whole grow steps so that `needed` elements fit.
    // Returns false (and changes nothing) when the grow step is 0.
    bool Grow(int needed)
    {
        KVX_DIAG_CHECK(ownsData, "mycarray");
        if (growBy <= 0) return false;
        std::int64_t steps = (static_cast<std::int64_t>(needed) - count) / growBy + 1;
        if (steps < 1) steps = 1;  // always at least one whole step
        std::int64_t newCapacity = capacity + static_cast<std::int64_t>(growBy) * steps;
        Reallocate(newCapacity + 1);
        capacity = static_cast<int>(newCapacity);
        return true;
    }

    int Add(T element)
    {
        if (count >= capacity) {
            if (!Grow(count + 1)) return -1;
        }
        items[count] = element;
        return count++;
    }

    void SetAt(int i, T element)
    {
        if (i >= 0 && i <= count - 1) items[i] = element;
    }

    void InsertAt(int i, T element)
    {
        if (i < 0) return;
        KVX_DIAG_CHECK(count <= capacity, "mycarray");
        if (i < capacity && i > count) {
            // The places between the old count and i become live: clear them
            // so that no stale value (or dangling pointer) is ever seen.
            std::memset(static_cast<void*>(items + count), 0, sizeof(T) * (i - count));
            items[i] = element;
            count = i + 1;
        } else if (i < capacity) {
            if (count + 1 >= capacity) {
                Grow(count + 1);
                if (count >= capacity) return;  // grow step 0 and no free place
            }
            std::memmove(static_cast<void*>(items + i + 1), items + i, sizeof(T) * (count - i));
            items[i] = element;
            ++count;
        } else {
            if (!Grow(i + 1)) return;
            if (i > count)
                std::memset(static_cast<void*>(items + count), 0, sizeof(T) * (i - count));
            items[i] = element;
            count = i + 1;
        }
        KVX_DIAG_CHECK(count <= capacity, "mycarray");
    }

    void RemoveAt(int i)
    {
        if (i < 0 || i >= count) return;
        KVX_DIAG_CHECK(count <= capacity, "mycarray");
        int oldCount = count;
        std::memmove(static_cast<void*>(items + i), items + i + 1, sizeof(T) * (oldCount - i - 1));
        --count;
        if (ownsData && capacity - oldCount + 1 > growBy) {
            Reallocate(oldCount, true);
            capacity = oldCount - 1;
        }
        KVX_DIAG_CHECK(count <= capacity, "mycarray");
    }

    // A negative size is the string type's buffer release: when the count
    // exceeds the grow step the storage goes, and capacity and count both
    // take the negative size.
    void SetSize(int newSize, int newGrowBy)
    {
        // The grow step changes only once the storage is in place, so that an
        // exhausted heap leaves the array as it was.
        if (newSize < count) {
            if (count > newGrowBy) {
                Reallocate(static_cast<std::int64_t>(newSize) + 1, true);
                capacity = newSize;
            }
        } else if (newSize >= capacity) {
            std::int64_t newCapacity = static_cast<std::int64_t>(newSize) + newGrowBy;
            Reallocate(newCapacity + 1);
            capacity = static_cast<int>(newCapacity);
        }
        growBy = newGrowBy;
        // The count may be negative after a release; only places from 0 on exist.
        int firstNew = count > 0 ? count : 0;
        if (newSize > firstNew && items)
            std::memset(static_cast<void*>(items + firstNew), 0, sizeof(T) * (newSize - firstNew));
        count = newSize;
    }

    // Exchanges the whole state (storage, sizes, grow step, ownership) with
    // another array; nothing is copied or freed.
    void Swap(MyCArray& other) noexcept
    {
        std::swap(items, other.items);
        std::swap(capacity, other.capacity);
        std::swap(count, other.count);
        std::swap(growBy, other.growBy);
        std::swap(ownsData, other.ownsData);
    }

    void RemoveAll()
    {
        if (ownsData) std::free(items);
        items = nullptr;
        capacity = 0;
        count = 0;
        ownsData = 1;
    }

    // For arrays of pointers: deletes the elements, last to first, then
    // empties the array. Storage handed in by Attach without ownership is
    // left to its owner.
    void DeleteAll()
    {
        if constexpr (std::is_pointer_v<T>) {
            for (int i = count - 1; i >= 0; --i) {
                if (items[i]) delete items[i];
            }
        }
        RemoveAll();
    }

    void Attach(T* storage, int n, int owns)
    {
        if (ownsData && items != storage) std::free(items);
        items = storage;
        count = n;
        capacity = n;
        ownsData = owns;
    }

protected:
    // Resizes the storage to `elements` places, keeping the first ones.
    // Zero places release the storage. On failure the old storage stays; a
    // failed shrink is not an error, the larger block simply stays in use.
    void Reallocate(std::int64_t elements, bool shrinking = false)
    {
        if (elements <= 0) {
            if (ownsData) std::free(items);
            items = nullptr;
            ownsData = 1;  // nothing foreign is held any more
            return;
        }
        if (elements > INT32_MAX) throw std::bad_alloc();
        std::size_t bytes = sizeof(T) * static_cast<std::size_t>(elements);
        if (!ownsData) {
            // Foreign storage is never resized in place: the array takes a
            // copy of its elements into storage of its own.
            void* block = std::malloc(bytes);
            if (!block) throw std::bad_alloc();
            if (items && count > 0)
                std::memcpy(block, items, sizeof(T) * static_cast<std::size_t>(count < elements ? count : elements));
            items = static_cast<T*>(block);
            ownsData = 1;
            return;
        }
        void* block = std::realloc(static_cast<void*>(items), bytes);
        if (!block) {
            if (shrinking && items) return;
            throw std::bad_alloc();
        }
        items = static_cast<T*>(block);
    }
};
