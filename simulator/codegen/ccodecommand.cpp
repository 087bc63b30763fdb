/*
 * Turns the text of a target's command into a child process and reports how it went.
 * RunCCodeCommand chooses the path by mode: it replaces the tokens, hands an argument vector to
 * Spawn and, for modes 1 and 3, passes the process id on to WaitForSuccess. A failure comes back
 * as 0 with a sentence in `error`; nothing is posted to the log here, so the caller has to show
 * it.
 */
#include "simulator/codegen/ccodecommand.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/paths.h"
#include "simulator/codegen/ccodetoken.h"

extern char** environ;

// The flag inWord, not the length of `word`, decides whether there is a word, so that a pair of
// quotes with nothing inside yields an empty argument. Quotes may open in the middle of a word: a
// "b c"d '' gives the three words a, b cd and an empty one. A backslash is an ordinary character
// here.
bool SplitCommandWords(const std::string& text, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote) return false;
    if (inWord) words.push_back(word);
    return true;
}

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

namespace {

// Starts the program; its id, or -1 with `error` set.
pid_t Spawn(const std::string& program, bool searchPath, const std::vector<std::string>& args,
            const std::string& folder, std::string& error)
{
    // The argument vector holds C strings, so an argument with a zero byte would reach the program
    // cut short; it is refused before anything is started.
    for (const std::string& arg : args)
        if (arg.find('\0') != std::string::npos) {
            error = "a command argument holds a zero byte";
            return -1;
        }
    // The pointers lead into the strings of `args`, which must stay unchanged until the spawn call
    // has returned.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string nativeFolder = platform::ToNativePath(folder.c_str());
    posix_spawn_file_actions_addchdir_np(&actions, nativeFolder.c_str());
    pid_t pid = -1;
    const int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                              : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno, so the text is made from rc.
    if (rc != 0) {
        error = "cannot start \"" + program + "\": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

int WaitForSuccess(pid_t pid, const std::string& shown, std::string& error, const std::function<bool()>& stopped)
{
    int status = 0;
    pid_t done;
    if (!stopped) {
        do
            done = waitpid(pid, &status, 0);
        while (done < 0 && errno == EINTR);
    } else {
        // Looked at every few milliseconds, so that a stop ends the command.
        for (;;) {
            // With WNOHANG waitpid gives 0 while the child still runs. Its id or a real error
            // leaves the loop; an interrupted call is tried again after the stop check.
            done = waitpid(pid, &status, WNOHANG);
            if (done != 0 && !(done < 0 && errno == EINTR)) break;
            if (stopped()) {
                // A command that does not end on SIGTERM within a second is
                // killed.
                ::kill(pid, SIGTERM);
                // Polls in steps of 10 ms, so SIGKILL goes out once, after 100 rounds. The loop
                // goes on until the child is collected, and the command then counts as stopped
                // whatever status it ended with.
                for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
                    if (waited == 1000) ::kill(pid, SIGKILL);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                error = kCommandStoppedText;
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (done < 0) {
        error = "lost the command \"" + shown + "\"";
        return 0;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 1;
    // The shell's conventions: 127 a program that was not found, 126 one
    // that could not be run (posix_spawnp reports both this way).
    if (WIFEXITED(status))
        error = "command \"" + shown + "\" ended with exit status " + std::to_string(WEXITSTATUS(status));
    else
        error = "command \"" + shown + "\" ended by signal " + std::to_string(WTERMSIG(status));
    return 0;
}

}  // namespace

int RunCCodeCommand(const CCodeCommand& command, const CCodeTokenList& tokens, const std::string& folder,
                    std::string& error, const std::function<bool()>& stopped)
{
    error.clear();
    switch (command.mode) {
    case 1: {
        std::vector<std::string> words;
        if (!SplitCommandWords(command.text, words)) {
            error = "unclosed quote in command \"" + command.text + "\"";
            return 0;
        }
        if (words.empty()) return 1;
        // The words are fixed before this loop: "cc -o %OUT%" with OUT set to "my prog" still
        // gives three arguments, the last one "my prog" with its blank.
        for (std::string& word : words) {
            std::string replaced;
            if (!SubstituteTokens(tokens, word, replaced)) {
                error = "the tokens of command \"" + command.text + "\" refer to each other without end";
                return 0;
            }
            word = replaced;
        }
        const pid_t pid = Spawn(words[0], true, words, folder, error);
        return pid < 0 ? 0 : WaitForSuccess(pid, words[0], error, stopped);
    }
    case 2: {
        std::string line;
        if (!SubstituteTokensQuoted(tokens, command.text, &ShellQuote, line)) {
            error = "the tokens of command \"" + command.text + "\" refer to each other without end";
            return 0;
        }
        // Success means only that the shell was started. The exit status of the line is dropped by
        // the thread below, so a failing command is not reported.
        const pid_t pid = Spawn("/bin/sh", false, {"sh", "-c", line}, folder, error);
        if (pid < 0) return 0;
        // Not waited for; the child is collected when it ends.
        std::thread([pid] {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return 1;
    }
    case 3: {
        std::string program;
        if (!SubstituteTokens(tokens, command.text, program)) {
            error = "the tokens of command \"" + command.text + "\" refer to each other without end";
            return 0;
        }
        if (program.empty()) return 1;
        const std::string native = platform::ToNativePath(program.c_str());
        const pid_t pid = Spawn(native, false, {native}, folder, error);
        return pid < 0 ? 0 : WaitForSuccess(pid, program, error, stopped);
    }
    // Any other mode, the default -1 included, runs nothing and counts as success.
    default:
        return 1;
    }
}
