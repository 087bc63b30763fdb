#pragma once
// Message boxes of the linear systems library: missing data is reported
// with the caption "Korvex Message", numerical failures with "Korvex Error".

namespace linear_detail {

void ShowMessage(const char* text);
void ShowError(const char* text);
// How many messages this thread has shown so far: a member that fails
// compares it with the count at its start to say why when nothing did.
int MessagesShown();

}  // namespace linear_detail
