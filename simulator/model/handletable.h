#pragma once
// HandleTable: a library-wide table of object pointers addressed by int
// handles. A handle is the index at which the object was appended; a cleared
// slot is emptied and never reused, so stale handles stay invalid.
//
// The table keeps the counting rules of the system's growable array
// (capacity 0, 2, 4, 6, ... for grow step 1; only a clear-all resets the
// count), but its slots live in fixed chunks that never move: model threads
// read slots while the front end appends, and a reallocating array would
// pull the storage out from under them. Slots and the count are atomic, so a
// reader on another thread sees either the old or the new pointer.

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

template <typename T>
class HandleTable {
public:
    static constexpr int kChunkSize = 256;
    static constexpr int kMaxChunks = 1024;
    static constexpr int kMaxHandles = kChunkSize * kMaxChunks;

    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    ~HandleTable() { FreeStorage(); }

    // The new object's handle, or -1 when the table is full.
    int Add(T* object)
    {
        std::lock_guard<std::mutex> guard(writeMutex_);
        const int at = count_.load(std::memory_order_relaxed);
        if (at >= kMaxHandles) return -1;
        Chunk* chunk = chunks_[at / kChunkSize].load(std::memory_order_acquire);
        if (!chunk) {
            chunk = new Chunk();
            chunks_[at / kChunkSize].store(chunk, std::memory_order_release);
            // Handles grow one at a time from 0, so the chunks in use are
            // always the first ones.
            allocatedChunks_ = at / kChunkSize + 1;
        }
        (*chunk)[at % kChunkSize].store(object, std::memory_order_release);
        if (at >= capacity_) capacity_ += 2;  // grow step 1: growBy * (1 / growBy + 1)
        count_.store(at + 1, std::memory_order_release);
        return at;
    }

    // The object of a handle: null for a handle outside 0 .. count - 1 or an
    // emptied slot.
    T* Get(int handle) const
    {
        if (handle < 0 || handle >= count_.load(std::memory_order_acquire)) return nullptr;
        Chunk* chunk = chunks_[handle / kChunkSize].load(std::memory_order_acquire);
        return chunk ? (*chunk)[handle % kChunkSize].load(std::memory_order_acquire) : nullptr;
    }

    // Empties a slot and returns what it held (null when nothing).
    T* Release(int handle)
    {
        std::lock_guard<std::mutex> guard(writeMutex_);
        if (handle < 0 || handle >= count_.load(std::memory_order_relaxed)) return nullptr;
        Chunk* chunk = chunks_[handle / kChunkSize].load(std::memory_order_acquire);
        return chunk ? (*chunk)[handle % kChunkSize].exchange(nullptr, std::memory_order_acq_rel) : nullptr;
    }

    int Count() const { return count_.load(std::memory_order_acquire); }
    // The capacity the system's growable array would have now.
    int Capacity() const
    {
        std::lock_guard<std::mutex> guard(writeMutex_);
        return capacity_;
    }

    // The handle of an object, or -1.
    int IndexOf(const T* object) const
    {
        if (!object) return -1;
        const int n = Count();
        for (int i = 0; i < n; ++i)
            if (Get(i) == object) return i;
        return -1;
    }

    // Empties every slot and restarts the handles at 0. The chunks stay
    // allocated (a thread that still reads gets null, not freed memory);
    // FreeStorage gives them back when nothing can read any more.
    void Reset()
    {
        std::lock_guard<std::mutex> guard(writeMutex_);
        const int n = count_.load(std::memory_order_relaxed);
        for (int i = 0; i < n; ++i) {
            Chunk* chunk = chunks_[i / kChunkSize].load(std::memory_order_acquire);
            if (chunk) (*chunk)[i % kChunkSize].store(nullptr, std::memory_order_release);
        }
        count_.store(0, std::memory_order_release);
        capacity_ = 0;
    }

    // Frees the slot storage (at unload); the objects are not deleted. Only
    // the chunks in use are visited: the library's tables are destroyed at
    // every exit, mostly never used, and walking all of chunks_ would page
    // in memory that was never touched.
    void FreeStorage()
    {
        std::lock_guard<std::mutex> guard(writeMutex_);
        count_.store(0, std::memory_order_release);
        capacity_ = 0;
        for (int i = 0; i < allocatedChunks_; ++i) delete chunks_[i].exchange(nullptr, std::memory_order_acq_rel);
        allocatedChunks_ = 0;
    }

    // Chunks allocated now (for the start/stop tests).
    int AllocatedChunks() const
    {
        int n = 0;
        for (const auto& slot : chunks_)
            if (slot.load(std::memory_order_acquire)) ++n;
        return n;
    }

private:
    using Chunk = std::array<std::atomic<T*>, kChunkSize>;

    mutable std::mutex writeMutex_;
    std::atomic<int> count_{0};
    int capacity_ = 0;
    int allocatedChunks_ = 0;  // chunks_[0 .. allocatedChunks_ - 1] are set; guarded by writeMutex_
    std::array<std::atomic<Chunk*>, kMaxChunks> chunks_{};
};
