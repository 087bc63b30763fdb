#pragma once
// DataFileColumn: one variable of a data file. The column writes the
// variable's current value during a run, or a recorded run's values in an
// export, and collects the values read from a file until they are handed
// to the recorded variable of its name.
//
// A name that is no model variable gets one of its own (kind 'V', stored in
// the column) so that a model can take data it did not declare; that
// variable goes again when the column is dropped.

#include <string>

#include "simulator/plots/samplearray.h"

class Model;
class Variable;

class DataFileColumn {
public:
    // An output column (one the data file writes) never makes a variable of
    // its own: a name the model lacks leaves it unbound, and the file is
    // not written, instead of a column of zeros.
    DataFileColumn(const std::string& name, Model* model, bool output = false);
    ~DataFileColumn();
    DataFileColumn(const DataFileColumn&) = delete;
    DataFileColumn& operator=(const DataFileColumn&) = delete;

    const std::string& GetName() const { return name; }
    // Looks the variable up again; 1 when it has a cell.
    int Bind();
    // Binds to the newest recorded run of the recorded variable of the name.
    int BindRecordedRun();
    void Unbind();
    // The current value times the variable's unit factor; NaN while unbound.
    double CurrentValue() const;
    // 1 with the recorded value at the index, 0 past the run's end.
    int RecordedValue(int index, double& value) const;
    SampleArray& ReadValues() { return readValues; }
    // The own variable is removed from the model when the column goes
    // (not when the model itself is going: it takes its variables along).
    void KeepModelVariable() { removeOnDelete = false; }
    // Whether the model lacks the name, so that the column holds the
    // variable of its own.
    bool HasOwnVariable() const { return ownVariable; }

private:
    void AddOwnVariable();
    bool OwnVariableInModel() const;

    std::string name;
    Model* model;
    double* cell = nullptr;
    double ownCell = 0.0;
    bool ownVariable = false;
    bool removeOnDelete = true;
    bool output = false;
    double factor = 1.0;
    const SampleArray* recorded = nullptr;
    SampleArray readValues;
};
