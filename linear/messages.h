#pragma once
// Message boxes of the linear systems library: missing data is reported
// with the caption "Korvex Message", numerical failures with "Korvex Error".

namespace linear_detail {

void ShowMessage(const char* text);
void ShowError(const char* text);

}  // namespace linear_detail
