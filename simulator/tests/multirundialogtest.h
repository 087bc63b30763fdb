/*
 * Lets a test play the person who picks names while a multiple-run dialog is open. The test fills
 * the queues and collectable before it opens the dialog; each chooser then logs its preset and
 * takes one answer from its own queue through Take. The three choosers share presets, so it holds
 * their calls in the order they came.
 */
#pragma once
// The closed-form multiple-run host of the dialog tests, with scripted
// choosers: each chooser takes the next queued answer (none: Cancel) and
// records its preset.

#include <deque>
#include <string>
#include <vector>

#include "simulator/tests/multiruntest.h"

class ChooserHost : public FakeMultipleRunHost {
public:
    struct Answer {
        std::string name;
        int rows = 0, cols = 0;
    };
    std::deque<Answer> parsInits, variables, parts;
    std::vector<std::string> presets, prompts;
    // What CollectParametersMatching searches.
    std::vector<Variable*> collectable;

    int ChooseParsInitsOnName(const std::string& preset, std::string& name, int& rows, int& cols) override
    {
        presets.push_back(preset);
        return Take(parsInits, name, rows, cols);
    }
    int ChooseVariable(const std::string& preset, std::string& name, int& rows, int& cols) override
    {
        presets.push_back(preset);
        return Take(variables, name, rows, cols);
    }
    int ChooseModelName(const std::string& preset, std::string& name, const std::string& prompt) override
    {
        presets.push_back(preset);
        prompts.push_back(prompt);
        // A part has no dimensions to hand back, so those of the queued answer are dropped.
        int rows = 0, cols = 0;
        return Take(parts, name, rows, cols);
    }
    void CollectParametersMatching(const std::string& filter, std::vector<Variable*>& out) override
    {
        for (Variable* v : collectable)
            if (v->NamesContain(filter.c_str())) out.push_back(v);
    }

private:
    // With an empty queue it returns 0 and leaves name, rows and cols as the caller set them.
    static int Take(std::deque<Answer>& answers, std::string& name, int& rows, int& cols)
    {
        if (answers.empty()) return 0;
        name = answers.front().name;
        rows = answers.front().rows;
        cols = answers.front().cols;
        answers.pop_front();
        return 1;
    }
};
