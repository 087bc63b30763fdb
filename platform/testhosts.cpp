/*
 * Records message boxes and answers them from a queue, as the installed host from construction to
 * destruction. One mutex guards messages and answers, so threads that show boxes at once take
 * turns.
 */
#include "platform/testhosts.h"

namespace platform {

RecordingMessageHost::RecordingMessageHost()
{
    previous_ = SetMessageHost(this);
}

RecordingMessageHost::~RecordingMessageHost()
{
    SetMessageHost(previous_);
}

int RecordingMessageHost::Show(const char* text, const char* caption, unsigned style)
{
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({text ? text : "", caption ? caption : "", style});
    // With two answers scripted, the third box gets its style's default button.
    if (answers_.empty()) return DefaultButton(style);
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void RecordingMessageHost::ScriptAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(answer);
}

std::vector<RecordedMessage> RecordingMessageHost::Messages() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

void RecordingMessageHost::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
    answers_.clear();
}

}  // namespace platform
