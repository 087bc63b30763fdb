#pragma once
// What each instruction of a model file (.l) reads from its three operands.
// A model file holds only scalar cells and numbers, so the reader checks
// every instruction against its shape before the kernel gets it: an
// instruction that dereferences an operand needs a cell there, and shapes a
// model file cannot provide (matrix records) are refused.

// One letter per operand p, q, r:
//   'c'  a cell is required (read or written as one double)
//   '-'  may be absent (read when a cell is given)
//   '.'  not read: an operand word there is read and left unused, a
//        header there is a word after the operands
//   'd'  a branch distance: a number whose truncation is not 0
//   'a'  the first cell of an array (its length is the rest of its storage)
//   'i'  a one-based index into the array operand: a number inside it
//   'n'  the count of the array operand, read when the instruction is made
struct OldInstructionShape {
    const char* mnemonic;
    const char* operands;  // three letters; null for matrix instructions
    bool userDll;          // needs an "hlg" and an "flk" of the same file before it
};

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
