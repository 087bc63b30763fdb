// GNU Octave as the engine: "octave-cli" run as a child process whose
// standard input, output and error are one socket of a socket pair (writes
// use MSG_NOSIGNAL, so an engine that died never raises SIGPIPE in the host).
// Every evaluation is one line wrapped in try/catch and followed by an end
// marker that carries the outcome. Matrices cross bit for bit (every value,
// Inf, NaN and its payload included): small ones as the hexadecimal bit
// patterns of the doubles (num2hex/hex2num), larger ones in both directions
// as raw doubles through a file in a private temporary folder (Octave parses
// long literals in quadratic time and formats hexadecimal output slowly,
// while fread and fwrite copy the bytes). Commands from
// callers cross as hexadecimal bytes, so no text of theirs is ever parsed by
// the wrapper.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "matlink/engine.h"
#include "matlink/enginelink.h"
#include "platform/paths.h"
#include "platform/profile.h"

extern char** environ;

namespace matlink {

namespace {

constexpr const char* kEngineProgram = "octave-cli";
// Matrices with more elements go through a file.
constexpr std::size_t kLiteralElements = 1024;
constexpr const char* kTransferFile = "matrix.bin";

bool IsExecutableFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The engine program: "matlabPath" names the program itself or a folder that
// holds it (or its bin folder); without a path, octave-cli is looked up on
// PATH. A configured path that holds no engine gives "" (no fallback, so the
// user's setting is never silently replaced by another engine).
std::string EngineProgram()
{
    std::string configured = platform::GetProfileString("tools\\simulator", "matlabPath", "");
    if (configured.empty()) return kEngineProgram;
    std::string path = platform::ToNativePath(configured.c_str());
    if (IsExecutableFile(path)) return path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    for (const char* sub : {"/", "/bin/"}) {
        std::string candidate = path + sub + kEngineProgram;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return "";
}

std::vector<std::string> SplitArguments(const char* arguments)
{
    std::vector<std::string> words;
    std::istringstream in(arguments ? arguments : "");
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unhex(const std::string& hex, std::string& bytes)
{
    if (hex.size() % 2) return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

bool ParseBits(const char* hex16, double& value)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        int digit = HexDigit(hex16[i]);
        if (digit < 0) return false;
        bits = bits << 4 | static_cast<std::uint64_t>(digit);
    }
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

class OctaveEngine : public Engine {
public:
    ~OctaveEngine() override { End(); }

    bool Open(const char* arguments)
    {
        std::string program = EngineProgram();
        if (program.empty()) return false;
        std::vector<std::string> words{program, "--no-gui", "--quiet", "--norc", "--no-history"};
        for (std::string& word : SplitArguments(arguments)) words.push_back(word);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);

        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int target : {0, 1, 2}) posix_spawn_file_actions_adddup2(&actions, ends[1], target);
        // The engine gets its own process group, so a terminal's Ctrl-C meant
        // for the host does not end it behind the link's back.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        int failed = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (failed) {
            pid = -1;
            ::close(ends[0]);
            return false;
        }
        channel = ends[0];
        marker = "@kvx-end-" + std::to_string(::getpid()) + "-" + std::to_string(pid) + "@";
        std::string output;
        // The control package gives ss and ssdata; without it those commands
        // fail as any unknown command does.
        return Run("more off; page_screen_output (false); try, pkg load control; catch, end", output, true);
    }

    bool Alive() override { return channel >= 0; }

    bool Put(const std::string& name, const EngineMatrix& matrix) override
    {
        std::string code;
        if (matrix.values.size() > kLiteralElements) {
            std::string path;
            if (!WriteTransferFile(matrix, path)) return false;
            // Read into a helper first, so a short file leaves the caller's
            // variable as it was.
            const std::string size = "[" + std::to_string(matrix.rows) + ", " + std::to_string(matrix.cols) + "]";
            code = WithTransferFile(path, "r",
                                    "__kvx_m = fread (__kvx_f, " + size +
                                        ", 'double=>double'); if ~isequal (size (__kvx_m), " + size +
                                        "), error ('the transfer file is short'); end, " + name + " = __kvx_m;");
            std::string output;
            bool ok = Run(code, output, false);
            ::unlink(path.c_str());
            return ok;
        }
        if (matrix.values.empty()) {
            code = name + " = zeros (" + std::to_string(matrix.rows) + ", " + std::to_string(matrix.cols) + ");";
        } else {
            code.reserve(matrix.values.size() * 16 + 100);
            code = name + " = reshape (hex2num (reshape ('";
            char hex[17];
            for (double value : matrix.values) {
                std::uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                std::snprintf(hex, sizeof hex, "%016" PRIx64, bits);
                code.append(hex, 16);
            }
            code += "', 16, [])'), " + std::to_string(matrix.rows) + ", " + std::to_string(matrix.cols) + ");";
        }
        std::string output;
        return Run(code, output, false);
    }

    // The sizes come first as text; the values follow as hexadecimal bit
    // patterns or, for larger matrices, as raw doubles in a transfer file
    // that the engine writes and the link reads back.
    bool Get(const std::string& name, EngineMatrix& matrix) override
    {
        const std::string path = TransferPath();
        const std::string values = "double (real (full (" + name + "(:))))";
        const std::string code =
            "if ~exist ('" + name + "', 'var') || ~(isnumeric (" + name + ") || islogical (" + name + ")) || ndims (" +
            name + ") ~= 2, error ('no real matrix'); end, if numel (" + name + ") > " +
            std::to_string(kMaxElements) + ", error ('the matrix has too many elements'); end, printf ('%d %d\\n', size (" +
            name + ")); if numel (" + name + ") > " + std::to_string(kLiteralElements) + ", " +
            WithTransferFile(path, "w",
                             "if fwrite (__kvx_f, " + values + ", 'double') ~= numel (" + name +
                                 "), error ('the transfer file cannot be written'); end") +
            " else printf ('%s\\n', reshape (num2hex (" + values + ")', 1, [])); end";
        std::string output;
        const bool ok = Run(code, output, false);
        std::size_t lineEnd = output.find('\n');
        long long rows = -1, cols = -1;
        if (!ok || lineEnd == std::string::npos || std::sscanf(output.c_str(), "%lld %lld", &rows, &cols) != 2 ||
            rows < 0 || cols < 0 || rows > INT32_MAX || cols > INT32_MAX || rows * cols > kMaxElements) {
            if (!path.empty()) ::unlink(path.c_str());
            return false;
        }
        const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        matrix.rows = static_cast<int>(rows);
        matrix.cols = static_cast<int>(cols);
        matrix.values.resize(count);
        if (count > kLiteralElements) {
            const bool read = ReadTransferFile(path, matrix.values);
            ::unlink(path.c_str());
            return read;
        }
        const std::size_t start = lineEnd + 1;
        if (count > (output.size() - start) / 16) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (!ParseBits(output.c_str() + start + i * 16, matrix.values[i])) return false;
        return true;
    }

    bool Evaluate(const std::string& command, std::string& output) override
    {
        return Run("eval (char (sscanf ('" + Hex(command) + "', '%2x')'))", output, false);
    }

private:
    // Sends one wrapped line and reads up to its end marker. A bounded wait
    // only at start-up (an engine that never answers is ended); evaluations
    // take as long as the command does.
    bool Run(const std::string& code, std::string& output, bool startUp)
    {
        output.clear();
        if (channel < 0) return false;
        const std::string line = "try, " + code + "\nprintf ('\\n" + marker + " ok\\n'); catch, printf ('\\n" + marker +
                                 " error %s\\n', sprintf ('%02x', uint8 (lasterr ()))); end, fflush (stdout);\n";
        if (!Send(line)) return End(), false;
        const std::string tag = "\n" + marker + " ";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string received;
        for (;;) {
            std::size_t at = received.find(tag);
            if (at != std::string::npos) {
                std::size_t lineEnd = received.find('\n', at + tag.size());
                if (lineEnd != std::string::npos) {
                    output = received.substr(0, at);
                    std::string status = received.substr(at + tag.size(), lineEnd - at - tag.size());
                    if (status == "ok") return true;
                    std::string message;
                    if (status.rfind("error ", 0) == 0 && Unhex(status.substr(6), message))
                        output += (output.empty() || output.back() == '\n' ? "" : "\n") + std::string("error: ") +
                                  message + "\n";
                    return false;
                }
            }
            int timeout = -1;
            if (startUp) {
                auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) return End(), false;
                timeout = static_cast<int>(left.count());
            }
            pollfd wait{channel, POLLIN, 0};
            int ready = ::poll(&wait, 1, timeout);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return End(), false;
            char buffer[65536];
            ssize_t n = ::recv(channel, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return End(), false;  // the engine ended (an "exit" command, a crash)
            received.append(buffer, static_cast<std::size_t>(n));
        }
    }

    static std::string Quoted(const std::string& text)
    {
        std::string out;
        for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out;
    }

    // The transfer file in the engine's private folder (made on first use,
    // readable by this user only); "" when no folder can be made.
    std::string TransferPath()
    {
        if (folder.empty()) {
            std::string base = platform::TemporaryFolder();
            for (char c : base)
                if (static_cast<unsigned char>(c) < 32) base = "/tmp";
            std::string pattern = base + "/korvex-matlink-XXXXXX";
            if (!::mkdtemp(pattern.data())) return "";
            folder = pattern;
        }
        return folder + "/" + kTransferFile;
    }

    // The engine's code that opens the transfer file in the mode as __kvx_f,
    // runs the body and closes the file again whatever happens; the helper
    // variables are removed.
    static std::string WithTransferFile(const std::string& path, const char* mode, const std::string& body)
    {
        return "unwind_protect, __kvx_f = fopen ('" + Quoted(path) + "', '" + mode +
               "'); if __kvx_f < 0, error ('the transfer file cannot be opened'); end, " + body +
               " unwind_protect_cleanup, if exist ('__kvx_f', 'var') && __kvx_f >= 0, fclose (__kvx_f); end, clear "
               "__kvx_f __kvx_m; end_unwind_protect;";
    }

    // The raw doubles in the transfer file.
    bool WriteTransferFile(const EngineMatrix& matrix, std::string& path)
    {
        path = TransferPath();
        if (path.empty()) return false;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;
        const char* data = reinterpret_cast<const char*>(matrix.values.data());
        std::size_t left = matrix.values.size() * sizeof(double);
        while (left > 0) {
            ssize_t n = ::write(fd, data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fd);
                ::unlink(path.c_str());
                return false;
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        return ::close(fd) == 0;
    }

    // Exactly values.size() raw doubles from the transfer file the engine
    // wrote; a file of any other length is refused.
    static bool ReadTransferFile(const std::string& path, std::vector<double>& values)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return false;
        const std::size_t size = values.size() * sizeof(double);
        struct stat info;
        bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) == size;
        char* data = reinterpret_cast<char*>(values.data());
        std::size_t done = 0;
        while (ok && done < size) {
            ssize_t n = ::read(fd, data + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return ok;
    }

    bool Send(const std::string& text)
    {
        std::size_t sent = 0;
        while (sent < text.size()) {
            ssize_t n = ::send(channel, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Closing the channel ends the engine's input, so it quits; one that
    // does not within two seconds is killed. Either way it is reaped.
    void End()
    {
        if (!folder.empty()) {
            ::unlink((folder + "/" + kTransferFile).c_str());
            ::rmdir(folder.c_str());
            folder.clear();
        }
        if (channel >= 0) ::close(channel);
        channel = -1;
        if (pid <= 0) return;
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return void(pid = -1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        pid = -1;
    }

    pid_t pid = -1;
    int channel = -1;
    std::string marker;
    std::string folder;  // for transfer files; empty until needed
};

}  // namespace

std::unique_ptr<Engine> OpenOctaveEngine(const char* arguments)
{
    auto engine = std::make_unique<OctaveEngine>();
    if (!engine->Open(arguments)) return nullptr;
    return engine;
}

}  // namespace matlink
