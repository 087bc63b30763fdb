#pragma once
// The notice a linear-system editor posts after it handed an edited system
// to its model: the window and message the front end asked for.

#include "platform/windows.h"

class EditorNotice {
public:
    void SetNotify(platform::HWND window, unsigned message)
    {
        notifyWindow_ = window;
        notifyMessage_ = message;
    }

protected:
    void PostNotice() const
    {
        if (notifyWindow_ && notifyMessage_) platform::PostMessage(notifyWindow_, notifyMessage_, 0, 0);
    }

private:
    platform::HWND notifyWindow_ = 0;
    unsigned notifyMessage_ = 0;
};
