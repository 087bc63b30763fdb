#pragma once
// The parameter editor's entries of parameters and initial values: an entry
// made from a model variable under one of its names that keeps its own
// copies of the variable's three bounds arrays, so the editor can show and
// change them without touching the front end's arrays.

#include <string>
#include <vector>

class Variable;

class TBoundsVariable {
public:
    TBoundsVariable(const char* name, Variable* variable, int isAlias, int firstOfSeveral);
    virtual ~TBoundsVariable() = default;
    TBoundsVariable(const TBoundsVariable&) = delete;
    TBoundsVariable& operator=(const TBoundsVariable&) = delete;

    // Copies the bounds of the model variable again.
    virtual void RefreshFromModel();

    const std::string& GetName() const { return name; }
    Variable* GetVariable() const { return variable; }
    int IsAlias() const { return isAlias; }
    int IsFirstOfSeveral() const { return firstOfSeveral; }
    // Rows × columns values each; empty when the variable has no such array.
    const std::vector<double>& ThirdBounds() const { return thirdBounds; }
    const std::vector<double>& FirstBounds() const { return firstBounds; }
    const std::vector<double>& SecondBounds() const { return secondBounds; }
    int GetSecondBoundsFlag() const { return secondBoundsFlag; }
    int GetFirstBoundsFlag() const { return firstBoundsFlag; }

private:
    std::string name;
    Variable* variable;
    int isAlias;
    int firstOfSeveral;
    std::vector<double> thirdBounds, firstBounds, secondBounds;
    int secondBoundsFlag = 0;
    int firstBoundsFlag = 0;
};

class TParameter final : public TBoundsVariable {
public:
    using TBoundsVariable::TBoundsVariable;
};

class TInitialValue final : public TBoundsVariable {
public:
    using TBoundsVariable::TBoundsVariable;
};
