#pragma once
// The driver's passes over the recorded names in the run's set-up: picking
// them from the model's description, checking that each is its own, and
// handing each to the plot manager. A large model has a million names, so
// each pass asks stopAsked at its first name and every kNamesPerStopLook-th
// (the hand-over at each name) and ends at a true answer, its results then
// incomplete.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "simulator/model/modeldescription.h"

class VariableData;

constexpr std::size_t kNamesPerStopLook = 4096;

// The names of the variables a run records: every declared one but the
// parameters, the initial values and the texts. False when stopped.
bool RecordedNames(const ModelDescription& description, std::vector<std::string>& names,
                   const std::function<bool()>& stopAsked);

// The recorded data are bound to the model's cells by name, and so are the
// columns: a recorded name that another declaration (a name or an alias) or
// the time column shares would fill its column with another's values.
// Says which names, and whose, on standard error and answers Shared when
// there are any; Stopped when stopped before the answer.
enum class NameCheck { Own, Shared, Stopped };
NameCheck RecordedNamesAreTheirOwn(const ModelDescription& description, const std::vector<std::string>& recorded,
                                   const std::function<bool()>& stopAsked);

// Appends the plot manager's data of each name, in order, to columns. False
// when stopped.
bool AcquireRecordedData(int plotManager, const std::vector<std::string>& names, std::vector<VariableData*>& columns,
                         const std::function<bool()>& stopAsked);
