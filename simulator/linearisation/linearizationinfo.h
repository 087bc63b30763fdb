#pragma once
// LinearizationInfo: the settings of one frequency-response analysis of a
// model (input and output probes, numeric or symbolic linearisation,
// tolerances, the time and frequency range, where the result goes), held in
// a process-wide table whose index is the record's handle. The front end
// reads the leading fields in place through the exported pointer, so their
// 64-bit layout below is an interface (pinned by static_asserts).

#ifdef __cplusplus
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>
#endif
#include <stdint.h>

#include "simulator/export.h"

#ifdef __cplusplus
extern "C" {
#endif
struct LinearizationInfoData {
    int32_t handle;         // 0
    int32_t model;          // 4
    int32_t plotManager;    // 8
    int32_t plot;           // 12, set by the front end
    int32_t inputCount;     // 16
    int32_t outputCount;    // 20
    char** inputNames;           // 24
    char** outputNames;          // 32
    int32_t numeric;        // 40
    int32_t padding1;       // 44
    double absoluteTolerance;    // 48
    double relativeTolerance;    // 56
    double linearSystemTolerance;  // 64, 0: automatic
    int32_t atStart;        // 72
    int32_t useAbsTolIfNecessary;  // 76
    int32_t outputAsLinearSystem;  // 80
    int32_t autoFrequencyRange;    // 84
    int32_t frequencyInHz;  // 88
    int32_t plotMade;       // 92, set by the front end
    double freqRangeMin;         // 96
    double freqRangeMax;         // 104
};
typedef struct LinearizationInfoData LinearizationInfoData;

KVX_SIMULATOR_API LinearizationInfoData* GetLinearizationInfo(int handle);
KVX_SIMULATOR_API LinearizationInfoData* GetNthLinearizationInfoWithModel(int n, int model);
#ifdef __cplusplus
}  // extern "C"

class LinearizationInfo {
public:
    explicit LinearizationInfo(int model);
    ~LinearizationInfo();
    LinearizationInfo(const LinearizationInfo&) = delete;
    LinearizationInfo& operator=(const LinearizationInfo&) = delete;

    LinearizationInfoData data;

    void AddInput(const std::string& name);
    void AddOutput(const std::string& name);
    const std::vector<std::string>& Inputs() const { return inputs; }
    const std::vector<std::string>& Outputs() const { return outputs; }
    // Settings and both name lists of the other record.
    void CopySettings(const LinearizationInfo& other);

    void WriteExperimentData(std::ostream& out, double formatVersion) const;
    // 1 when the record ended at "EndFrequencyResponseInfo". A number that
    // is not one whole field of its range, a name not between quotes, text
    // after a key's value or a part of the frequency range is read past,
    // keeping the field's value, and said in `refused` (empty when there is
    // none); given lineNumber (the number of the line read last, counted
    // on), refusedLine gets the number of the line refused.
    // Its Input and Output lines stand before its settings, and each setting
    // once (the range whole or not at all); names that `knows` (when given)
    // does not know and keys given twice are refused alike. What the
    // record is read without, as it always was (no Input or Output line, a
    // key left out at its default, a line of no key passed over), goes to
    // `warnings`, each text with its lines.
    int ReadExperimentData(std::istream& in, std::string* refused = nullptr, long* lineNumber = nullptr,
                           long* refusedLine = nullptr,
                           const std::function<bool(const std::string&)>& knows = nullptr,
                           std::vector<std::string>* warnings = nullptr);
    void WriteDescription(std::vector<std::string>& lines) const;

private:
    void Add(std::vector<std::string>& list, std::vector<char*>& pointers, const std::string& name);
    void SyncNames();

    std::vector<std::string> inputs, outputs;
    std::vector<char*> inputPointers, outputPointers;
};

// The table.
LinearizationInfo* CreateLinearizationInfo(int model);
void DeleteLinearizationInfo(int handle);
LinearizationInfo* LinearizationInfoFromHandle(int handle);
// The records of a model, in table order.
std::vector<LinearizationInfo*> LinearizationInfosOfModel(int model);
void DeleteLinearizationInfosOfModel(int model);

// The [Frequency Responses] section body of a model: the count, then the
// records. Reading replaces the model's records; 0 when a record does not
// read to its end (that record is dropped). A count or a record with a
// number that is not one is refused here, with an error in the log that
// names the field: no record is read, or that record is dropped. Given
// the number of the section's header line, the errors name the lines.
void WriteFrequencyResponses(int model, std::ostream& out, double formatVersion);
int ReadFrequencyResponses(int model, std::istream& in, long headerLine = 0);

#endif  // __cplusplus
