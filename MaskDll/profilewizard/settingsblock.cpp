#include "MaskDll/profilewizard/settingsblock.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "MaskDll/maskeditor.h"
#include "platform/cnumbers.h"

namespace profiles {

namespace {

// Lines are taken 2047 characters at a time, as the reader's buffer holds.
bool ReadLine(std::istream& in, std::string& line)
{
    line.clear();
    if (!in.good()) return false;
    int c;
    while (line.size() < 2047 && (c = in.get()) != EOF) {
        if (c == '\n') return true;
        line += char(c);
    }
    return !line.empty() || in.good();
}

// The second white-space-delimited word of the line.
std::string SecondWord(const std::string& line)
{
    std::istringstream in(line);
    std::string key, word;
    in >> key >> word;
    return word;
}

}  // namespace

std::string FormatReal(double value) { return platform::StringFormatC("%.13g", value); }

std::string WriteSettingsBlock(const SettingsKeys& keys)
{
    auto name = [](const NamedValue& v) -> std::string {
        const int i = *v.value;
        return i >= 0 && std::size_t(i) < v.names.size() ? v.names[std::size_t(i)] : "Unknown";
    };
    std::string text = "/*\n";
    text += std::string(keys.motionType.key) + "\t" + name(keys.motionType) + "\n";
    for (const RealValue& r : keys.reals) text += std::string(r.key) + "\t" + FormatReal(*r.value) + "\n";
    text += std::string(keys.profileType.key) + "\t" + name(keys.profileType) + "\n";
    for (const IntValue& i : keys.ints) text += MaskSettingInt(i.key, *i.value);
    return text + "DescriptionEnd\n*/\n";
}

bool ParseSettingsLine(const SettingsKeys& keys, const std::string& line)
{
    const std::string key = MaskSettingKey(line);
    if (key.empty()) return false;
    for (const NamedValue* named : {&keys.motionType, &keys.profileType}) {
        if (key != named->key) continue;
        const std::string word = SecondWord(line);
        for (std::size_t i = 0; i < named->names.size(); ++i)
            if (word == named->names[i]) *named->value = int(i);
        return true;
    }
    const std::string value = SecondWord(line);
    for (const auto* reals : {&keys.reals, &keys.aliases})
        for (const RealValue& r : *reals) {
            if (key != r.key) continue;
            // A value that is no finite number (a damaged block, or "inf"
            // written by a run time that printed one) leaves the value.
            char* end = nullptr;
            const double v = platform::ParseDoubleC(value.c_str(), &end);
            if (end != value.c_str() && std::isfinite(v)) *r.value = v;
            return true;
        }
    for (const IntValue& i : keys.ints) {
        if (key != i.key) continue;
        char* end = nullptr;
        const long v = platform::ParseLongC(value.c_str(), &end);
        if (end != value.c_str() && v >= -2147483647L && v <= 2147483647L) *i.value = int(v);
        return true;
    }
    return false;
}

void ReadSettingsBlock(const SettingsKeys& keys, const std::string& text, const std::function<void(const std::string&)>& onKey)
{
    std::istringstream in(text);
    std::string line;
    ReadLine(in, line);  // the "/*" line
    if (!ReadLine(in, line)) return;
    if (line.empty() && !ReadLine(in, line)) return;
    while (ParseSettingsLine(keys, line)) {
        if (onKey) onKey(MaskSettingKey(line));
        if (!ReadLine(in, line)) return;
    }
}

}  // namespace profiles
