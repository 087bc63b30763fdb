#pragma once
// NameSlots: a hash table of names that are held elsewhere (the model's
// variables, the recorded variables), as one flat array of open addressing
// (linear probing). A million names make no million small blocks and no
// second copy of each name; a look-up reads one slot of 8 bytes, and
// compares a name only where 32 bits of its hash match. Each slot holds
// those bits and a reference (from 1; 0 marks an empty slot) whose name the
// owner tells (nameOf). Sized ahead with Reserve, it never grows while
// names are added.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string_view>

class NameSlots {
public:
    using Ref = std::uint32_t;

    static std::uint32_t Hash(std::string_view name)
    {
        const std::uint64_t h = std::hash<std::string_view>{}(name);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }

    std::size_t Size() const { return used; }

    // Room for `names` names in all without moving a slot; throws
    // std::bad_alloc (the table unchanged) when memory runs short.
    void Reserve(std::size_t names)
    {
        if (names <= limit) return;
        // Growing one name at a time, it doubles: adding n names moves
        // fewer than 2n slots in all.
        const std::size_t room = std::max(names, 2 * limit);
        const std::size_t size = room + room / 2 + 8;  // at most two thirds full
        if (size >= UINT32_MAX) throw std::bad_alloc();
        // Zeroed by calloc: a large table comes as fresh pages, cleared once.
        SlotArray fresh(static_cast<Slot*>(std::calloc(size, sizeof(Slot))));
        if (!fresh) throw std::bad_alloc();
        for (std::size_t i = 0; i < capacity; ++i)
            if (slots[i].ref) fresh[EmptyFrom(fresh.get(), size, slots[i].hash)] = slots[i];
        slots = std::move(fresh);
        capacity = size;
        limit = size * 2 / 3;
    }

    // Empties the table (and lets its memory go).
    void Clear()
    {
        slots.reset();
        capacity = limit = used = 0;
    }

    // The reference of the name, or 0; hash is Hash(name).
    template <class NameOf>
    Ref Find(std::string_view name, std::uint32_t hash, const NameOf& nameOf) const
    {
        if (capacity == 0) return 0;
        for (std::size_t i = Home(hash, capacity);; i = i + 1 == capacity ? 0 : i + 1) {
            const Slot& slot = slots[i];
            if (!slot.ref) return 0;
            if (slot.hash == hash && std::string_view(nameOf(slot.ref)) == name) return slot.ref;
        }
    }

    // Adds a name the table does not hold, by its hash, after a Reserve
    // that makes room for it.
    void Insert(std::uint32_t hash, Ref ref)
    {
        slots[EmptyFrom(slots.get(), capacity, hash)] = Slot{hash, ref};
        ++used;
    }

private:
    struct Slot {
        std::uint32_t hash;
        Ref ref;
    };
    struct Free {
        void operator()(Slot* p) const { std::free(p); }
    };
    using SlotArray = std::unique_ptr<Slot[], Free>;

    // Where a hash begins its probe: its share of the table.
    static std::size_t Home(std::uint32_t hash, std::size_t size)
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * size) >> 32);
    }
    static std::size_t EmptyFrom(const Slot* table, std::size_t size, std::uint32_t hash)
    {
        std::size_t i = Home(hash, size);
        while (table[i].ref) i = i + 1 == size ? 0 : i + 1;
        return i;
    }

    SlotArray slots;
    std::size_t capacity = 0;
    std::size_t limit = 0;  // the names it holds without growing
    std::size_t used = 0;
};
