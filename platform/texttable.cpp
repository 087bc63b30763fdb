#include "platform/texttable.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// Ids stay below 2^53 so that every one is held exactly by a double.
constexpr double kLargestId = 9007199254740992.0;

struct TextTable {
    std::mutex mutex;
    std::uint64_t nextId = 1;
    // Each text lives in its own block, so its address survives any growth
    // of the table until the id is released.
    std::unordered_map<std::uint64_t, std::unique_ptr<char[]>> texts;
};

TextTable& Table()
{
    static TextTable table;
    return table;
}

// The id held by a cell, or 0 when the cell holds none.
std::uint64_t IdOf(double cell)
{
    if (!(cell >= 1.0) || cell > kLargestId || std::trunc(cell) != cell) return 0;
    return static_cast<std::uint64_t>(cell);
}

}  // namespace

double StoreText(const char* text)
{
    if (!text) return 0.0;
    std::size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length + 1);
    TextTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::uint64_t id = table.nextId++;
    table.texts.emplace(id, std::move(copy));
    return static_cast<double>(id);
}

const char* LookupText(double id)
{
    std::uint64_t key = IdOf(id);
    if (!key) return nullptr;
    TextTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.texts.find(key);
    return it == table.texts.end() ? nullptr : it->second.get();
}

void ReleaseText(double id)
{
    std::uint64_t key = IdOf(id);
    if (!key) return;
    std::unique_ptr<char[]> released;
    TextTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.texts.find(key);
    if (it == table.texts.end()) return;
    released = std::move(it->second);
    table.texts.erase(it);
}

}  // namespace platform
