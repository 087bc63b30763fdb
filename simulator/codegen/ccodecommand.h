#pragma once
// The commands a target runs before and after its templates are copied.
// None of them runs a token value through a shell unquoted:
//   mode 1: the text is split into words (blanks separate, double or single
//           quotes group) before its tokens are replaced word by word; the
//           first word is the program, looked up in PATH; started with that
//           argument vector and waited for; a failure or a non-zero exit
//           status is reported.
//   mode 2: the text is a shell line ("/bin/sh -c"), each token value put in
//           single-quoted; started without waiting (the stand-in for a
//           command window of its own).
//   mode 3: the text with its tokens replaced names a program that is
//           started with the text as its only argument, and waited for.
// Every command runs in the generation folder; the process's own current
// folder is never changed (model threads run meanwhile).

#include <functional>
#include <string>
#include <vector>

class CCodeTokenList;

struct CCodeCommand {
    std::string text;
    int mode = -1;
};

// Splits a command line into words as mode 1 does; false for an unclosed
// quote.
bool SplitCommandWords(const std::string& text, std::vector<std::string>& words);
// The text as one word for /bin/sh: in single quotes, each ' as '\''.
std::string ShellQuote(const std::string& text);

// Runs one command in `folder`: 1, or 0 with `error` set. A command waited
// for is ended (SIGTERM) when `stopped` says so, with the error
// kCommandStoppedText.
int RunCCodeCommand(const CCodeCommand& command, const CCodeTokenList& tokens, const std::string& folder,
                    std::string& error, const std::function<bool()>& stopped = {});
inline constexpr const char* kCommandStoppedText = "stopped while a command of the target ran";
