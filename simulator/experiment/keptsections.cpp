// Section texts kept for sections that this library does not interpret.

#include "simulator/experiment/keptsections.h"

#include <istream>
#include <map>
#include <mutex>

namespace {

std::mutex keptMutex;
// Keyed by the model's address, with the section texts inside. The reference is unguarded, so
// callers hold keptMutex for as long as they use it.
std::map<const Model*, std::map<std::string, std::string>>& Kept()
{
    static std::map<const Model*, std::map<std::string, std::string>> kept;
    return kept;
}

}  // namespace

std::string ReadSectionBody(std::istream& in)
{
    std::string body, pendingEmpty, line;
    while (std::getline(in, line)) {
        // Without this, an empty line of a CRLF text would count as content.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') break;
        if (line.empty()) {
            // Held back until a later line proves the gap is inside the body: "a", "", "b", "",
            // "[X]" gives "a\n\nb\n".
            pendingEmpty += '\n';
            continue;
        }
        body += pendingEmpty + line + '\n';
        pendingEmpty.clear();
    }
    return body;
}

void KeepSection(const Model& model, const std::string& section, const std::string& body)
{
    std::lock_guard<std::mutex> guard(keptMutex);
    Kept()[&model][section] = body;
}

// Returns a copy made under the lock. A body kept as empty text comes back empty, not as the
// fallback.
std::string KeptSection(const Model& model, const std::string& section, const std::string& fallback)
{
    std::lock_guard<std::mutex> guard(keptMutex);
    auto m = Kept().find(&model);
    if (m == Kept().end()) return fallback;
    auto s = m->second.find(section);
    return s == m->second.end() ? fallback : s->second;
}

void ForgetSection(const Model& model, const std::string& section)
{
    std::lock_guard<std::mutex> guard(keptMutex);
    auto m = Kept().find(&model);
    if (m != Kept().end()) m->second.erase(section);
}

// Needed before another model can take the same address, or it would find these texts.
void ForgetAllSections(const Model& model)
{
    std::lock_guard<std::mutex> guard(keptMutex);
    Kept().erase(&model);
}
