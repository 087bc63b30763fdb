// An in-memory engine for tests: a workspace of matrices and state-space
// systems, and a command evaluator that knows just the statements the system
// itself sends or the tests need:
//   a = b;   a = b';   n = ss (a, b, c, d);   [a, b, c, d] = ssdata (n);
//   error ('text');   disp (a)   (a scalar, printed as %.17g)
// Anything else fails with "error: unknown command". Which engine the link
// opens is chosen when the link is built (the fake link library for tests).

#include <cctype>
#include <cstdio>
#include <map>
#include <regex>

#include "matlink/engine.h"
#include "matlink/fakeengine.h"
#include "platform/cnumbers.h"

namespace matlink {

namespace {

struct System {
    EngineMatrix a, b, c, d;
};

// The workspace outlives an engine, as a shared engine session would, so
// tests can look at it after the link let go of its engine.
struct Workspace {
    std::map<std::string, EngineMatrix> matrices;
    std::map<std::string, System> systems;
};

Workspace& TheWorkspace()
{
    static Workspace workspace;
    return workspace;
}

FakeEngineSettings& TheSettings()
{
    static FakeEngineSettings settings;
    return settings;
}

EngineMatrix Transposed(const EngineMatrix& m)
{
    EngineMatrix t{m.cols, m.rows, std::vector<double>(m.values.size())};
    for (int i = 0; i < m.rows; ++i)
        for (int k = 0; k < m.cols; ++k)
            t.values[k + static_cast<std::size_t>(i) * m.cols] = m.values[i + static_cast<std::size_t>(k) * m.rows];
    return t;
}

std::string Trimmed(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && (std::isspace(static_cast<unsigned char>(text[end - 1])) || text[end - 1] == ';')) --end;
    return text.substr(begin, end - begin);
}

class FakeEngine : public Engine {
public:
    // Failing starts also end the engines already open, so the link must
    // start one again.
    bool Alive() override { return !TheSettings().failStart; }

    bool Put(const std::string& name, const EngineMatrix& matrix) override
    {
        TheSettings().log += "put " + name + "\n";
        TheWorkspace().systems.erase(name);
        TheWorkspace().matrices[name] = matrix;
        return true;
    }

    bool Get(const std::string& name, EngineMatrix& matrix) override
    {
        TheSettings().log += "get " + name + "\n";
        auto found = TheWorkspace().matrices.find(name);
        if (found == TheWorkspace().matrices.end()) return false;
        matrix = found->second;
        return true;
    }

    bool Evaluate(const std::string& command, std::string& output) override
    {
        TheSettings().log += "eval " + command + "\n";
        output.clear();
        static const std::string id = "([A-Za-z][A-Za-z0-9_]*)";
        static const std::regex assign("^" + id + " *= *" + id + "( *')?$");
        static const std::regex ss("^" + id + " *= *ss *\\( *" + id + " *, *" + id + " *, *" + id + " *, *" + id +
                                   " *\\)$");
        static const std::regex ssdata("^\\[ *" + id + " *, *" + id + " *, *" + id + " *, *" + id +
                                       " *\\] *= *ssdata *\\( *" + id + " *\\)$");
        static const std::regex error("^error *\\( *'([^']*)' *\\)$");
        static const std::regex disp("^disp *\\( *" + id + " *\\)$");
        Workspace& w = TheWorkspace();
        std::string text = Trimmed(command);
        std::smatch m;
        if (std::regex_match(text, m, assign)) {
            auto source = w.matrices.find(m[2]);
            if (source == w.matrices.end()) return Fail(output, "'" + m[2].str() + "' undefined");
            w.matrices[m[1]] = m[3].matched ? Transposed(source->second) : source->second;
            return true;
        }
        if (std::regex_match(text, m, ss)) {
            System system;
            EngineMatrix* parts[] = {&system.a, &system.b, &system.c, &system.d};
            for (int i = 0; i < 4; ++i) {
                auto part = w.matrices.find(m[i + 2]);
                if (part == w.matrices.end()) return Fail(output, "'" + m[i + 2].str() + "' undefined");
                *parts[i] = part->second;
            }
            w.matrices.erase(m[1]);
            w.systems[m[1]] = system;
            return true;
        }
        if (std::regex_match(text, m, ssdata)) {
            auto system = w.systems.find(m[5]);
            if (system == w.systems.end()) return Fail(output, "ssdata: argument must be an LTI system");
            const EngineMatrix* parts[] = {&system->second.a, &system->second.b, &system->second.c, &system->second.d};
            for (int i = 0; i < 4; ++i) w.matrices[m[i + 1]] = *parts[i];
            return true;
        }
        if (std::regex_match(text, m, error)) return Fail(output, m[1]);
        if (std::regex_match(text, m, disp)) {
            auto value = w.matrices.find(m[1]);
            if (value == w.matrices.end() || value->second.values.size() != 1) return Fail(output, "disp: no scalar");
            char number[40];
            platform::FormatC(number, sizeof number, "%.17g\n", value->second.values[0]);
            output = number;
            return true;
        }
        return Fail(output, "unknown command");
    }

private:
    static bool Fail(std::string& output, const std::string& message)
    {
        output = "error: " + message + "\n";
        return false;
    }
};

}  // namespace

FakeEngineSettings& FakeSettings() { return TheSettings(); }

void ResetFakeEngine()
{
    TheWorkspace() = Workspace();
    TheSettings() = FakeEngineSettings();
}

void PutFakeMatrix(const std::string& name, const EngineMatrix& matrix) { TheWorkspace().matrices[name] = matrix; }

std::unique_ptr<Engine> OpenFakeEngine(const char* arguments)
{
    FakeEngineSettings& settings = TheSettings();
    settings.log += std::string("open ") + (arguments ? arguments : "") + "\n";
    if (settings.failStart) return nullptr;
    ++settings.opened;
    return std::make_unique<FakeEngine>();
}

}  // namespace matlink
