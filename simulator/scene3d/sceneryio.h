#pragma once
// The line-based text of scenery blocks: a writer with the block's number
// precision (13 significant digits in files and experiments, 6 in kept and
// copied texts) and a line reader that takes LF and CRLF line ends. Numbers
// are written and read in the C locale whatever the process locale is. In
// files and experiments a double is written so that it reads back the same
// (platform::RoundTripText); 13 digits already keep a float whole.

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>

class D3DBasicObject;

class SceneryWriter {
public:
    // The precision of files and experiments.
    static constexpr int kFilePrecision = 13;
    SceneryWriter(std::ostream& out, int precision = kFilePrecision, double version = 3.3) :
        out(out), precision(precision), version(version) {}
    void Line(const std::string& text) { out << text << '\n'; }
    // A whole-number key of the blocks is written within its values
    // (scenekeyvalues.h).
    void Int(const char* key, long long value);
    void Number(const char* key, double value) { out << key << '\t' << Format(value) << '\n'; }
    void Number(const char* key, float value) { out << key << '\t' << FormatFloat(value) << '\n'; }
    void Quoted(const char* key, const std::string& text) { out << key << "\t\"" << text << "\"\n"; }
    std::string Format(double value) const;
    // With the precision's digits.
    std::string FormatFloat(float value) const;
    bool Good() const { return static_cast<bool>(out); }
    double Version() const { return version; }
    // Set while an object is written for its duplicates (positions of that
    // object left out, meshes written as shared-geometry indexes).
    const D3DBasicObject* duplicating = nullptr;

private:
    std::ostream& out;
    int precision;
    double version;
};

class SceneryReader {
public:
    explicit SceneryReader(std::istream& in, double version = 3.3) : in(in), version(version) {}
    // The next line without its line end; false at the end of the text or
    // for a line beyond kMaxLine characters (which ends the reading).
    bool ReadLine(std::string& line);
    double Version() const { return version; }
    std::istream& Stream() { return in; }
    // Set while copies of an object are read back: every object read is a
    // duplicate sharing its source's geometry.
    bool duplicating = false;
    // Nesting depth of object blocks, bounded so that a crafted text cannot
    // exhaust the stack.
    int depth = 0;
    // Set for the scene of an experiment, whose blocks are the system's
    // own: a line that is not what its block holds there (a key without its
    // value, text after an end marker, a value line of another form) is
    // refused, not passed over as in scenery files of other versions.
    bool strict = false;
    // The line of the camera a strict read selected (CameraIsSelected), or 0.
    long selectedCameraLine = 0;
    // Whether a value's variable is one of the model's; set for the scene
    // of an experiment, where a value bound to another name is refused.
    std::function<bool(const std::string&)> knows;
    // Says why the text is refused, with the number of the line read last;
    // the first reason given is kept.
    void Refuse(const std::string& why);
    // For a strict reader, refuses a key line read last that is not a key
    // alone or "Key<TAB>value" exactly (see IsKeyLine), or whose whole
    // number is outside its key's values (scenekeyvalues.h); true when
    // refused.
    bool RefuseKeyLine(const std::string& line);
    // "line N: why", or empty.
    const std::string& Refused() const { return refused; }
    // The number of the line read last.
    long LastLineNumber();
    static constexpr std::size_t kMaxLine = 65536;
    static constexpr int kMaxDepth = 64;

private:
    std::istream& in;
    double version;
    std::istream::pos_type lastLineStart = 0;
    std::string refused;
};

// The first whitespace-separated word of a line and the rest after it.
std::string FirstWord(const std::string& line, std::string* rest = nullptr);
// One number at the start of text (leading white space skipped); false
// when there is none. end (optional) gets the position after it.
bool ParseFloat(const std::string& text, float& value, std::size_t* end = nullptr);
bool ParseDouble(const std::string& text, double& value, std::size_t* end = nullptr);
bool ParseInteger(const std::string& text, long long& value);
// A key alone, or "Key<TAB>value" with nothing else: no blank before the
// key or after the value, the value a text between double quotes or
// numbers each after one TAB.
bool IsKeyLine(const std::string& line);
// Key lines "Key<TAB>value": the value of a line whose first word is key,
// one number with nothing but blanks after it.
bool KeyInt(const std::string& line, int& value);
bool KeyDouble(const std::string& line, double& value);
bool KeyFloat(const std::string& line, float& value);
// The text between the first and the last double quote; false without two
// distinct quotes.
bool QuotedText(const std::string& line, std::string& text);
