#pragma once
// The numbers of a method's block in the experiment text, read word by word
// (any white space separates them) and each as the whole word: a block
// with "nan", text or too few numbers is refused with a message naming the
// field, and nothing of it is stored, so that a run cannot go on with
// settings nobody wrote.

#include <istream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "kernel/export.h"

class KVX_KERNEL_API ExperimentFields {
public:
    // method: the block's name, for the messages.
    ExperimentFields(std::istream& in, const char* method);

    // The next word as a finite number not below min.
    void Number(const char* field, double& target, double min = -std::numeric_limits<double>::infinity());
    // The next word as a whole number in [min, max].
    void Whole(const char* field, int& target, long min, long max);
    void Flag(const char* field, int& target) { Whole(field, target, 0, 1); }
    // A value given as text (a key line's rest).
    void NumberText(const char* field, const std::string& text, double& target);
    void WholeText(const char* field, const std::string& text, long& target, long min, long max);
    void WholeText(const char* field, const std::string& text, int& target, long min, long max);
    // Refuses the block with a reason of the caller's.
    void Fail(const std::string& why);

    bool Failed() const { return failed; }
    // Stores every value read; 0, storing nothing, when the block was refused.
    int Commit();

private:
    bool NextWord(const char* field, std::string& word);
    // text as a finite number not below min, kept for Commit.
    void StoreNumber(const char* field, const std::string& text, double& target, double min);
    bool Refuse(const char* field, const std::string& text, bool outOfRange);
    bool ParseWhole(const char* field, const std::string& text, long min, long max, long& value);

    std::istream& in;
    std::string method;
    bool failed = false;
    std::vector<std::pair<double*, double>> doubles;
    std::vector<std::pair<int*, int>> ints;
    std::vector<std::pair<long*, long>> longs;
};

// The fixed-step flag and size and the communication-interval flag and
// interval that end the blocks of the DAE methods.
void ReadStepModeFields(ExperimentFields& fields, int& fixedFlag, double& fixedSize, int& useInterval,
                        double& interval);
