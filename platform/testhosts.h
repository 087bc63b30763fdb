#pragma once
// Hosts that tests install to script and record what the libraries show.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/messagebox.h"

namespace platform {

struct RecordedMessage {
    std::string text;
    std::string caption;
    unsigned style = 0;
};

// Records every message box; answers with the scripted answers in order,
// then with the style's default button. Installs itself on construction and
// restores the previous host on destruction.
class KVX_PLATFORM_API RecordingMessageHost : public MessageHost {
public:
    RecordingMessageHost();
    ~RecordingMessageHost() override;
    int Show(const char* text, const char* caption, unsigned style) override;

    void ScriptAnswer(int answer);
    std::vector<RecordedMessage> Messages() const;
    // Forgets the recorded messages and any answers not yet used.
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<RecordedMessage> messages_;
    std::deque<int> answers_;
    MessageHost* previous_ = nullptr;
};

}  // namespace platform
