#pragma once
// The operations the decoded interpreter and the warp compiler carry out
// themselves. Every other instruction is run through its own Execute.

#include <cstdint>

namespace warp {

enum class Operation : std::uint8_t {
    call,  // the instruction's Execute
    end,   // a sentinel: the pass ends
    mov, inv, abs, add, sub, mul, div, pw2, sqt,
    andOp, orr, xorOp, notOp,
    teq, tne, tge, tgt, tle, tlt,
    bra, btr, bfa, beq, bne, bge, bgt, ble, blt,
    mar, mra, plf,
};

}  // namespace warp
