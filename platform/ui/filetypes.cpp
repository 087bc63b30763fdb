/*
 * Finds a regular file's MIME type, a readable description of it and a square picture for it, by
 * reading the shared MIME database and the icon themes as plain files. GetFileTypeInfo drives the
 * steps in order: the data folders, the type by name and then by content, the description, and a
 * ranked list of icon names searched through the theme chain, whose PNG is scaled to the size
 * asked. Nothing is cached, so each call reads the environment and the files again. The lookups
 * report a miss as an empty string, on which their caller turns to the next source.
 */
#include "platform/ui/filetypes.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/draw/pngfile.h"
#include "platform/ui/palette.h"

namespace ui {

namespace {

// stat follows symbolic links, so a link to a regular file counts, while a folder, a device or a
// dangling link gives false.
bool IsFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Empty parts are dropped: "/a::/b:" gives "/a" and "/b". An empty text gives an empty list, on
// which DataDirs falls back to its defaults.
std::vector<std::string> SplitColon(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ':');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// An unset variable and an empty one look the same to callers. The null test matters because a
// std::string must not be built from a null pointer.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// $XDG_DATA_HOME, then $XDG_DATA_DIRS, with the defaults of the base
// directory specification.
std::vector<std::string> DataDirs()
{
    std::vector<std::string> dirs;
    std::string home = Env("XDG_DATA_HOME");
    // Without HOME the user's folder is left out, instead of turning into "/.local/share" at the
    // root.
    if (home.empty() && !Env("HOME").empty()) home = Env("HOME") + "/.local/share";
    if (!home.empty()) dirs.push_back(home);
    std::vector<std::string> system = SplitColon(Env("XDG_DATA_DIRS"));
    if (system.empty()) system = {"/usr/local/share", "/usr/share"};
    // The order is the precedence: the lookups below walk this list from the front, so the user's
    // folder comes before the system's.
    dirs.insert(dirs.end(), system.begin(), system.end());
    return dirs;
}

std::string Trim(const std::string& s)
{
    // For "  ab " first is 2 and the last character kept is at 3, so two characters remain. Text
    // of white space alone must return early, since npos would spoil the arithmetic.
    const std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The type by name: of the globs that match, the highest weight, then the
// longest pattern; globs not marked "cs" ignore case.
std::string TypeByName(const std::string& name, const std::vector<std::string>& dirs)
{
    std::string best;
    // Below any weight of zero or more, so that even a glob of weight 0 beats having no match.
    int bestWeight = -1;
    std::size_t bestLength = 0;
    for (const std::string& dir : dirs) {
        // A folder without this file leaves the stream failed, so the loop runs no round and the
        // next folder is read.
        std::ifstream in(dir + "/mime/globs2");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            // A line is weight, type, glob and optional flags: "50:text/plain:*.txt" has a at 2, b
            // at 13 and no c. With fewer than two colons it is skipped.
            const std::size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
            if (b == std::string::npos) continue;
            const std::size_t c = line.find(':', b + 1);
            const std::string type = line.substr(a + 1, b - a - 1);
            const std::string glob = line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
            const std::string flags = c == std::string::npos ? "" : line.substr(c + 1);
            if (type.empty() || glob.empty() || type == "__NOGLOBS__") continue;
            const int weight = std::atoi(line.substr(0, a).c_str());
            const bool caseSensitive = flags.find("cs") != std::string::npos;
            // fnmatch returns 0 for a match. Without FNM_PERIOD a leading dot is an ordinary
            // character, so "*.txt" also matches a file named ".txt".
            if (fnmatch(glob.c_str(), name.c_str(), caseSensitive ? 0 : FNM_CASEFOLD) != 0) continue;
            // For "a.tar.gz" with both globs at weight 50, "*.tar.gz" (8 characters) beats "*.gz"
            // (4). A complete tie keeps the earlier line, and so the earlier folder.
            if (weight > bestWeight || (weight == bestWeight && glob.size() > bestLength)) {
                best = type;
                bestWeight = weight;
                bestLength = glob.size();
            }
        }
    }
    return best;
}

// Without a name that tells: text when the first bytes are UTF-8 without
// control characters other than white space, else unknown data.
std::string TypeByContent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char buffer[4096];
    in.read(buffer, sizeof buffer);
    // read fails on a file shorter than the buffer, but gcount still tells how many bytes arrived.
    // With none the loop is skipped and the answer is text/plain.
    const std::size_t n = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return "application/octet-stream";
            if (c == 0x7F) return "application/octet-stream";
            ++i;
            continue;
        }
        // The lead byte tells how many bytes follow: 0xC3 gives 1, 0xE2 gives 2, 0xF0 gives 3. A
        // stray continuation byte such as 0x80 gives -1 and makes the file unknown data.
        const int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0) return "application/octet-stream";
        if (i + more >= n) break;  // a character cut by the end of the sample
        // Continuation bytes have 10 as their top bits. The test above keeps i + k inside the n
        // bytes read.
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(buffer[i + k]) & 0xC0) != 0x80) return "application/octet-stream";
        i += static_cast<std::size_t>(more) + 1;
    }
    return "text/plain";
}

std::string Unescape(std::string text)
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
    // "&amp;" has to come last: "&amp;lt;" must end as "&lt;", and would become "<" if the
    // ampersand were restored first. Stepping at forward passes over the character just put in.
    for (const auto& [entity, c] : kEntities)
        for (std::size_t at = 0; (at = text.find(entity, at)) != std::string::npos; ++at)
            text.replace(at, std::char_traits<char>::length(entity), 1, c);
    return text;
}

// The <comment> without a language of the type's own file.
std::string Description(const std::string& type, const std::vector<std::string>& dirs)
{
    // The type becomes part of a path below, so one with ".." or without a slash is refused before
    // a file is opened.
    if (type.find("..") != std::string::npos || type.find('/') == std::string::npos) return "";
    for (const std::string& dir : dirs) {
        std::ifstream in(dir + "/mime/" + type + ".xml");
        if (!in) continue;
        std::stringstream whole;
        whole << in.rdbuf();
        const std::string xml = whole.str();
        // The search text lacks the closing bracket so that it finds elements with and without
        // attributes; the comparison below then picks the plain one.
        for (std::size_t at = 0; (at = xml.find("<comment", at)) != std::string::npos; ++at) {
            const std::size_t close = xml.find('>', at);
            if (close == std::string::npos) break;
            if (xml.compare(at, 9, "<comment>") != 0) continue;  // one with attributes (a language)
            const std::size_t end = xml.find("</comment>", close);
            // An element that is not closed ends the search in this file, and the next folder's
            // file is tried.
            if (end == std::string::npos) break;
            return Unescape(Trim(xml.substr(close + 1, end - close - 1)));
        }
    }
    return "";
}

// Finds the value in lines of the form "type:name"; the first match in folder order wins.
// Requiring the colon right after the type keeps "text/x-c" from matching a line for "text/x-c++".
std::string LookUpList(const std::string& file, const std::string& type, const std::vector<std::string>& dirs)
{
    for (const std::string& dir : dirs) {
        std::ifstream in(dir + "/mime/" + file);
        for (std::string line; std::getline(in, line);)
            if (line.size() > type.size() && line.compare(0, type.size(), type) == 0 && line[type.size()] == ':')
                return Trim(line.substr(type.size() + 1));
    }
    return "";
}

// The icon names of a type, best first: the database's own, the type with
// "-" for "/", the generic one, the media's generic one.
std::vector<std::string> IconNames(const std::string& type, const std::vector<std::string>& dirs)
{
    std::vector<std::string> names;
    // Keeps the rank order while dropping misses and repeats, so FindInTheme does not probe the
    // same file name twice.
    const auto add = [&](const std::string& name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    add(LookUpList("icons", type, dirs));
    std::string dashed = type;
    std::replace(dashed.begin(), dashed.end(), '/', '-');
    add(dashed);
    add(LookUpList("generic-icons", type, dirs));
    // With no entry in either list, "text/plain" still yields "text-plain" and "text-x-generic".
    add(type.substr(0, type.find('/')) + "-x-generic");
    return names;
}

// One folder of a theme's index with the picture sizes it serves. Fixed serves its size alone and
// Scalable the range from minSize to maxSize; other types, unknown ones included, are treated as
// Threshold.
struct ThemeDirectory {
    std::string path;  // relative to the theme's folder
    int size = 0, minSize = 0, maxSize = 0, threshold = 2;
    std::string type = "Threshold";
    bool Matches(int wanted) const
    {
        if (type == "Fixed") return size == wanted;
        if (type == "Scalable") return minSize <= wanted && wanted <= maxSize;
        // With size 48 and threshold 2 this accepts 46 to 50.
        return size - threshold <= wanted && wanted <= size + threshold;
    }
    int Distance(int wanted) const
    {
        // The same range as in Matches, so the distance is 0 exactly where the size fits. With
        // size 48 and threshold 2, a wanted 64 lies 14 above the upper end of 50.
        const int low = type == "Fixed" ? size : type == "Scalable" ? minSize : size - threshold;
        const int high = type == "Fixed" ? size : type == "Scalable" ? maxSize : size + threshold;
        return wanted < low ? low - wanted : wanted > high ? wanted - high : 0;
    }
};

// A theme may be spread over several base folders but is described by one index, so each of
// directories is looked for under each of roots.
struct Theme {
    std::vector<std::string> roots;  // the theme's folder in each base folder
    std::vector<ThemeDirectory> directories;
    std::vector<std::string> inherits;
};

std::vector<std::string> IconBases(const std::vector<std::string>& dirs)
{
    std::vector<std::string> bases;
    // The home's own icon folder goes first: its index is preferred, and its pictures are probed
    // before those of the other bases.
    if (!Env("HOME").empty()) bases.push_back(Env("HOME") + "/.icons");
    for (const std::string& dir : dirs) bases.push_back(dir + "/icons");
    return bases;
}

// The theme's index (the first found) and its folders in every base; false
// when no base has the theme.
bool ReadTheme(const std::string& name, const std::vector<std::string>& bases, Theme& theme)
{
    // The name comes from a settings file or another theme's index and is used as one path
    // component, so anything that would lead out of the base folder is refused.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
    std::string index;
    for (const std::string& base : bases) {
        const std::string root = base + "/" + name;
        struct stat info;
        if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        // A folder counts even without an index of its own, so pictures added to a theme in the
        // home are found through the index installed elsewhere.
        theme.roots.push_back(root);
        if (index.empty() && IsFile(root + "/index.theme")) index = root + "/index.theme";
    }
    if (index.empty()) return false;
    std::ifstream in(index);
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::string section;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const std::size_t eq = line.find('=');
        // The split is at the first equals sign, so a value may contain more of them. A repeated
        // key keeps its last value.
        if (eq != std::string::npos) sections[section][Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    const auto list = [](const std::string& text) {
        std::vector<std::string> items;
        std::stringstream in(text);
        for (std::string item; std::getline(in, item, ',');)
            if (!Trim(item).empty()) items.push_back(Trim(item));
        return items;
    };
    auto& head = sections["Icon Theme"];
    theme.inherits = list(head["Inherits"]);
    // Walks the list and not the map of sections, because the map is sorted by name while
    // FindInTheme depends on the index's order.
    for (const std::string& path : list(head["Directories"])) {
        auto& keys = sections[path];
        // A listed folder with no section gets an empty one here and is skipped for lack of a
        // Size. Folders with a Scale other than 1 are meant for scaled displays and are left out.
        if (!keys.count("Size") || (keys.count("Scale") && std::atoi(keys["Scale"].c_str()) != 1)) continue;
        ThemeDirectory d;
        d.path = path;
        d.size = std::atoi(keys["Size"].c_str());
        // Without its own limits a Scalable folder serves just its nominal size.
        d.minSize = keys.count("MinSize") ? std::atoi(keys["MinSize"].c_str()) : d.size;
        d.maxSize = keys.count("MaxSize") ? std::atoi(keys["MaxSize"].c_str()) : d.size;
        if (keys.count("Threshold")) d.threshold = std::atoi(keys["Threshold"].c_str());
        if (keys.count("Type")) d.type = keys["Type"];
        theme.directories.push_back(d);
    }
    return true;
}

// A PNG of one of the names in the theme: any whose folder fits the size
// (folders in the index's order, names best first), else the one nearest
// to it.
std::string FindInTheme(const Theme& theme, const std::vector<std::string>& names, int size)
{
    std::string nearest;
    int nearestDistance = 1 << 30;
    // Folders are the outer loop: a generic name in an early folder that fits is returned before a
    // more exact name in a later one. A file that does not fit is remembered only if it is
    // strictly nearer, so the first of equals stays.
    for (const ThemeDirectory& d : theme.directories)
        for (const std::string& name : names)
            for (const std::string& root : theme.roots) {
                const std::string file = root + "/" + d.path + "/" + name + ".png";
                if (!IsFile(file)) continue;
                if (d.Matches(size)) return file;
                if (d.Distance(size) < nearestDistance) {
                    nearestDistance = d.Distance(size);
                    nearest = file;
                }
            }
    return nearest;
}

// The theme the desktop's toolkit setting names, else the common default.
std::string ThemeName()
{
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() && !Env("HOME").empty()) config = Env("HOME") + "/.config";
    std::ifstream in(config + "/gtk-3.0/settings.ini");
    for (std::string line; std::getline(in, line);) {
        const std::size_t eq = line.find('=');
        // Section headers are not looked at: the first line with this key decides. An empty value
        // is refused by ReadTheme, and the search goes on to hicolor.
        if (eq != std::string::npos && Trim(line.substr(0, eq)) == "gtk-icon-theme-name") return Trim(line.substr(eq + 1));
    }
    return "Adwaita";
}

std::string FindIconFile(const std::vector<std::string>& names, int size, const std::vector<std::string>& dirs)
{
    const std::vector<std::string> bases = IconBases(dirs);
    // chain is a queue that grows while it is walked by index, since the insertion below may move
    // its elements. seen stops themes that inherit each other from going round for ever.
    std::vector<std::string> chain = {ThemeName()}, seen;
    // The theme, what it inherits (breadth first, each once), then hicolor.
    for (std::size_t i = 0; i < chain.size() && i < 32; ++i) {
        if (std::find(seen.begin(), seen.end(), chain[i]) != seen.end()) continue;
        seen.push_back(chain[i]);
        Theme theme;
        if (!ReadTheme(chain[i], bases, theme)) continue;
        // A picture of the nearest size in this theme is taken before a better fit in a theme it
        // inherits, because parents are queued only after a miss.
        const std::string file = FindInTheme(theme, names, size);
        if (!file.empty()) return file;
        chain.insert(chain.end(), theme.inherits.begin(), theme.inherits.end());
    }
    if (std::find(seen.begin(), seen.end(), "hicolor") == seen.end()) {
        Theme theme;
        if (ReadTheme("hicolor", bases, theme)) {
            const std::string file = FindInTheme(theme, names, size);
            if (!file.empty()) return file;
        }
    }
    // The last resort has no sizes to choose from; Shrunk brings whatever is found to the size
    // asked.
    for (const std::string& name : names)
        if (IsFile("/usr/share/pixmaps/" + name + ".png")) return "/usr/share/pixmaps/" + name + ".png";
    return "";
}

// The theme's picture at the size: each pixel the mean of the source pixels
// it covers (weighted by their opacity), blended with the window colour;
// nearly clear pixels stay transparent.
BitmapResource Shrunk(const draw::ArgbPicture& source, int size)
{
    BitmapResource out;
    out.width = out.height = size;
    // Pixels start transparent, so skipping one in the loop below leaves it clear.
    out.pixels.assign(static_cast<std::size_t>(size) * size, CLR_NONE);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The box of source columns for this pixel: from 48 to 32, pixel 1 covers columns 1
            // and 2. When enlarging, the maximum keeps the box at least one column wide, so count
            // is not zero. Width and height scale separately, so a picture that is not square is
            // stretched.
            const int x0 = x * source.width / size, x1 = std::max(x0 + 1, (x + 1) * source.width / size);
            const int y0 = y * source.height / size, y1 = std::max(y0 + 1, (y + 1) * source.height / size);
            double a = 0, r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t p = source.pixels[static_cast<std::size_t>(sy) * source.width + sx];
                    const double alpha = (p >> 24) / 255.0;
                    a += alpha;
                    r += alpha * ((p >> 16) & 0xFF);
                    g += alpha * ((p >> 8) & 0xFF);
                    b += alpha * (p & 0xFF);
                }
            const double count = double(x1 - x0) * (y1 - y0);
            const double coverage = a / count;
            if (coverage < 0.05) continue;
            const auto channel = [&](double sum, int window) {
                // The sum already carries the opacity, so only the window's share is added. With
                // coverage 0.5, a red of 200 adds 100 and a window value of 240 adds 120, giving
                // 220.
                return static_cast<int>(sum / count + (1 - coverage) * window + 0.5);
            };
            const COLORREF window = palette::kWindow;
            // A COLORREF has red in its lowest byte, while the source picture has red in bits 16
            // to 23, hence the different shifts.
            out.pixels[static_cast<std::size_t>(y) * size + x] =
                RGB(channel(r, int(window & 0xFF)), channel(g, int((window >> 8) & 0xFF)), channel(b, int((window >> 16) & 0xFF)));
        }
    return out;
}

}  // namespace

bool GetFileTypeInfo(const std::string& path, int size, FileTypeInfo& info)
{
    // Cleared before the first test, so a failed call does not leave an earlier file's answer in a
    // reused structure.
    info = FileTypeInfo();
    if (!IsFile(path)) return false;
    // The picture can differ from the size asked: 4 gives 8 by 8 pixels. Callers should take the
    // dimensions from the picture itself.
    size = std::clamp(size, 8, 256);
    const std::vector<std::string> dirs = DataDirs();
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    info.mimeType = TypeByName(name, dirs);
    if (info.mimeType.empty()) info.mimeType = TypeByContent(path);
    info.typeName = Description(info.mimeType, dirs);
    if (info.typeName.empty()) info.typeName = info.mimeType;
    const std::string icon = FindIconFile(IconNames(info.mimeType, dirs), size, dirs);
    draw::ArgbPicture picture;
    // A miss in the themes and a PNG that cannot be read end the same way, with the layer's own
    // picture and themePicture left false.
    if (!icon.empty() && draw::ReadPngFile(icon, picture)) {
        info.picture = Shrunk(picture, size);
        info.themePicture = true;
    } else {
        info.picture = DocumentPicture(size);
    }
    return true;
}

}  // namespace ui
