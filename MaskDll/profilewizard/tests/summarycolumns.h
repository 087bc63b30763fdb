#pragma once
// Where the colons of a wizard's summary lines ("Start Time\t: 1") stand
// as the Summary page shows them: the labels in the dialog font, each tab
// going on to the next stop of eight spaces (the text views' default), so
// that a test sees the column a person reads (a label one tab short put
// its colon a stop to the left of the others').

#include <string>
#include <vector>

#include "platform/ui/dialogimage.h"

namespace profiles {

// The x of each line's first colon, in pixels from the line's start.
inline std::vector<int> ColonColumns(const std::string& summary)
{
    const int stop = ui::MeasureDialogText(std::string(8, ' '));
    std::vector<int> columns;
    std::size_t start = 0;
    while (start < summary.size()) {
        const std::size_t end = summary.find('\n', start);
        const std::string line = summary.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? summary.size() : end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        int x = 0;
        std::string run;
        for (std::size_t i = 0; i < colon; ++i) {
            if (line[i] != '\t') {
                run += line[i];
                continue;
            }
            x += ui::MeasureDialogText(run);
            run.clear();
            x = (x / stop + 1) * stop;
        }
        columns.push_back(x + ui::MeasureDialogText(run));
    }
    return columns;
}

}  // namespace profiles
