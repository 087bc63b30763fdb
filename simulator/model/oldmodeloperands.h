#pragma once
// What each instruction of a model file (.l) reads from its three operands.
// A model file holds only scalar cells and numbers, so the reader checks
// every instruction against its shape before the kernel gets it: an
// instruction that dereferences an operand needs a cell there, and shapes a
// model file cannot provide (matrix records) are refused.

// One letter per operand p, q, r:
//   'c'  read: a cell or a number
//   '-'  read when given: a cell, a number, or empty
//   'w'  written: a cell (or a number, whose own cell nothing else reads),
//        and none that the instructions may not write (below)
//   'o'  written when given: as 'w', or empty (an event's pulse)
//   's'  the state an integration reset sets: an independent state, or empty
//   't'  a name: a cell that holds a text (a #string parameter), no number
//   'm'  a name when given: as 't', or empty
//   'x'  not read: before a place that is read, a word there holds the
//        place and is left unused; after the last one, a word there is a
//        word too many
//   'd'  a branch distance: a number whose truncation is not 0
//   'a'  the first cell of an array that is read (its length is the rest
//        of its storage); 'W' the same, written
//   'i'  a one-based index into the array operand: a number inside it
//   'n'  the count of the array operand, read when the instruction is made
//        (empty: 0)
// The instructions may not write a parameter (the experiment sets it), an
// independent state (the method integrates it; `resint` resets it), a
// dependent rate (the method supplies it) or a loop variable's trial value
// (the engine supplies it).
#include <span>

struct OldInstructionShape {
    const char* mnemonic;
    const char* operands;  // three letters; null for matrix instructions
    bool userDll;          // needs an "hlg" and an "flk" of the same file before it
};

// Every mnemonic of the instruction table with its shape.
std::span<const OldInstructionShape> OldInstructionShapes();

// The shape of a mnemonic (exact, case-sensitive), or null when a model file
// cannot hold it: not an instruction of the engine, or "constraint".
const OldInstructionShape* FindOldInstructionShape(const char* mnemonic);

// An instruction that detects or fires events ("evt", the triggers, time
// and frequency events, integration resets): the engine looks for its
// crossings only among the dynamic instructions, so a model file holds it
// in #Edynamic.
bool IsOldEventInstruction(const char* mnemonic);

// A table look-up ("inp", "in2", "in3", "tab", "ta2", "ta3"), whose second
// operand names its table file.
bool ReadsTableFileName(const char* mnemonic);

// Whether an operand letter is a place that may hold a number: the number
// is then read as one wherever it stands.
bool OperandTakesNumber(char kind);
// Whether an operand letter is a place the instruction reads or writes.
bool OperandIsRead(char kind);
// Whether the instructions may write a cell of the storage of a letter.
bool InstructionsMayWrite(char storageLetter);
