#pragma once
// BreakPoint: a condition on one element of a model variable that stops a
// run after an output step. The breakpoint keeps the names of its
// variables; the variables themselves are looked up again whenever the
// model's variables have changed, so a removed variable is never touched.

#include <iosfwd>
#include <string>
#include <vector>

class Model;
class Variable;

class BreakPoint {
public:
    enum Kind { Less = 0, LessEqual, Equal, GreaterEqual, Greater, AfterCount, NoCondition };

    explicit BreakPoint(Model* owner);
    // A working copy: every setting, hit count 0.
    BreakPoint(const BreakPoint& other);
    BreakPoint& operator=(const BreakPoint&) = delete;

    void ResetHitCount() { hitCount = 0; }
    // Called on the model thread after each output step (lock held): 1 when
    // the run must stop here; the log gets the "Breakpoint reached" line.
    int IsReached();

    // The eight lines of the experiment section, keys and values by tabs.
    int WriteExperimentData(std::ostream& out) const;
    // Reads the breakpoint's record: each of the seven keys its writer
    // writes given once, in any order, each value whole and in its range,
    // then "EndBreakPoint" (one empty line may come first). 1 when it is
    // whole; else 0 with the reason, naming the key, in `refused`, having
    // read to the line at fault. lineNumber, when given, counts the lines
    // read; nameLines, when given, gets the lines of the two names, so that
    // a name the model lacks is said at its own line.
    struct NameLines {
        long breakVariable = 0, compareVariable = 0;
    };
    int ReadExperimentData(std::istream& in, std::string* refused = nullptr, long* lineNumber = nullptr,
                           NameLines* nameLines = nullptr);
    // 1 when the line was one of the breakpoint's keys and was taken.
    int ReadExperimentLine(const std::string& line);
    // The four lines of the experiment description.
    void WriteDescription(std::vector<std::string>& lines);
    // The text of the "Condition" column of the breakpoints dialog.
    std::string ConditionText();

    double GetDisplayCompareValue();
    void SetDisplayCompareValue(double value);

    // Store the name and look the variable up at once (with the lock).
    void SetBreakVariableName(const std::string& name);
    void SetCompareVariableName(const std::string& name);
    const std::string& GetBreakVariableName() const { return breakName; }
    const std::string& GetCompareVariableName() const { return compareName; }
    Variable* GetBreakVariable();
    Variable* GetCompareVariable();
    int GetBreakRow() const { return breakRow; }
    int GetBreakColumn() const { return breakColumn; }
    Model* GetOwner() const { return owner; }

    int kind = NoCondition;
    int breakWhen = 0;  // 0 once, 1 always
    int active = 1;
    int hitCount = 0;
    int skipCount = 0;
    double compareValue = 0.0;  // in the break variable's base unit

private:
    enum class LineRead { Taken, Refused, NoKey };
    // A key line: taken, or one of the keys with a value that is refused
    // (the first reason goes to `refused`), or no key of a breakpoint.
    LineRead ReadKeyLine(const std::string& line, std::string& refused);
    // Looks both names up again when the model's variables changed since.
    void Resolve();
    void Lookup();
    // The break variable's conversion factor (1 without one).
    double Factor();
    // "{unit}" text of the break variable's display unit (else unit); empty
    // without a unit.
    std::string UnitName();

    Model* owner;
    std::string breakName, compareName;
    Variable* breakVariable = nullptr;
    Variable* compareVariable = nullptr;
    int breakRow = 0, breakColumn = 0, compareRow = 0, compareColumn = 0;
    unsigned resolvedGeneration = 0;
    bool resolved = false;
};

// The texts of the condition kinds 0..5: "<", "<=", "==", ">=", ">",
// "after count"; null for any other kind.
const char* BreakPointOperator(int kind);
