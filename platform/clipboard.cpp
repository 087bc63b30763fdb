/*
 * Keeps one store for the whole process, mapping format numbers to byte strings, with a single
 * mutex guarding access to it. A writer opens, empties, sets and closes on one thread, and the
 * open state with its thread id is what the three later steps check. Reading and registering names
 * take only the mutex, so a reader can see a set that is still being filled. What was stored stays
 * readable after closing.
 */
#include "platform/clipboard.h"

#include <map>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Registered names compare without regard to ASCII case.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        // The common length is compared first and the shorter name sorts before the longer, so
        // "Text" and "TEXT" are one key while "Text" comes before "Text2".
        std::size_t n = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]);
            unsigned char y = static_cast<unsigned char>(b[i]);
            if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

struct Clipboard {
    std::mutex mutex;
    bool open = false;
    const void* openedBy = nullptr;
    std::thread::id openThread;
    const void* owner = nullptr;
    std::map<unsigned, std::string> data;
    std::map<std::string, unsigned, NoCaseLess> registered;
    unsigned nextFormat = 0xC000;
    ClipboardFailure failure = ClipboardFailure::None;

    // The caller must already hold the mutex; this only reads the fields.
    bool OpenHere() const { return open && openThread == std::this_thread::get_id(); }
};

Clipboard& Board()
{
    static Clipboard board;
    return board;
}

}  // namespace

bool OpenClipboard(const void* owner)
{
    Clipboard& b = Board();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (b.failure == ClipboardFailure::Open) return false;
    // Opening again from the same thread with the same owner succeeds but is not counted, so one
    // CloseClipboard ends both.
    if (b.open) return b.OpenHere() && b.openedBy == owner;
    b.open = true;
    b.openedBy = owner;
    b.openThread = std::this_thread::get_id();
    return true;
}

bool CloseClipboard()
{
    Clipboard& b = Board();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (!b.OpenHere()) return false;
    b.open = false;
    b.openedBy = nullptr;
    b.openThread = std::thread::id();
    return true;
}

bool EmptyClipboard()
{
    Clipboard& b = Board();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (!b.OpenHere() || b.failure == ClipboardFailure::Empty) return false;
    b.data.clear();
    // Ownership changes here, not on opening, and outlasts the close.
    b.owner = b.openedBy;
    return true;
}

bool SetClipboardData(unsigned format, const std::string& data)
{
    Clipboard& b = Board();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (!b.OpenHere() || format == 0) return false;
    b.data[format] = data;
    return true;
}

bool GetClipboardData(unsigned format, std::string& data)
{
    Clipboard& b = Board();
    std::lock_guard<std::mutex> lock(b.mutex);
    auto it = b.data.find(format);
    if (it == b.data.end()) return false;
    data = it->second;
    return true;
}

bool IsClipboardFormatAvailable(unsigned format)
{
    Clipboard& b = Board();
    std::lock_guard<std::mutex> lock(b.mutex);
    return b.data.count(format) != 0;
}

const void* GetClipboardOwner()
{
    Clipboard& b = Board();
    std::lock_guard<std::mutex> lock(b.mutex);
    return b.owner;
}

unsigned RegisterClipboardFormat(const char* name)
{
    if (!name || !*name) return 0;
    Clipboard& b = Board();
    std::lock_guard<std::mutex> lock(b.mutex);
    auto it = b.registered.find(name);
    if (it != b.registered.end()) return it->second;
    // Ids run from 0xC000 to 0xFFFF, which is 16384 names. After that new names get 0, while known
    // names were already answered above.
    if (b.nextFormat > 0xFFFF) return 0;
    unsigned id = b.nextFormat++;
    b.registered.emplace(name, id);
    return id;
}

void InjectClipboardFailure(ClipboardFailure failure)
{
    Clipboard& b = Board();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.failure = failure;
}

}  // namespace platform
