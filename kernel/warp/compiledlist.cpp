#include "kernel/warp/compiledlist.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <exception>
#include <limits>
#include <unordered_map>
#include <utility>

#include "kernel/instruction.h"
#include "kernel/instructions/scalarrules.h"
#include "kernel/simulator.h"
#include "kernel/warp/x64emitter.h"

namespace warp {

namespace {

// Frame fields as the generated code addresses them through r12.
constexpr std::uint8_t frameFrom = offsetof(Frame, from);
constexpr std::uint8_t frameBackwardJumps = offsetof(Frame, backwardJumps);

// The constants after the code, 16 bytes each so that the packed
// operations may read them whole.
constexpr std::size_t signMaskAt = 0, absMaskAt = 16, infinityAt = 32, largestAt = 48, constantsSize = 64;

// The largest block the offsets can describe; no model comes near it.
constexpr std::size_t largestBlock = std::size_t{1} << 30;

// Kept here by the trampoline until the generated code has returned.
thread_local std::exception_ptr pendingError;

// The target of every call stub: the instruction's Execute, with any
// exception kept instead of thrown through generated frames.
int Trampoline(Instruction* instruction)
{
    try {
        return instruction->Execute();
    } catch (...) {
        pendingError = std::current_exception();
        return INT_MIN;
    }
}

bool IsBranch(Operation op) { return op >= Operation::bra && op <= Operation::blt; }

// The operands an inline operation reads and whether it writes p.
struct Access {
    bool q = false, r = false, p = false;
};

Access Accesses(Operation op)
{
    switch (op) {
    case Operation::mov:
    case Operation::inv:
    case Operation::abs:
    case Operation::pw2:
    case Operation::sqt:
    case Operation::notOp: return {true, false, true};
    case Operation::add:
    case Operation::sub:
    case Operation::mul:
    case Operation::div:
    case Operation::andOp:
    case Operation::orr:
    case Operation::xorOp:
    case Operation::teq:
    case Operation::tne:
    case Operation::tge:
    case Operation::tgt:
    case Operation::tle:
    case Operation::tlt: return {true, true, true};
    case Operation::btr:
    case Operation::bfa: return {true, false, false};
    case Operation::beq:
    case Operation::bne:
    case Operation::bge:
    case Operation::bgt:
    case Operation::ble:
    case Operation::blt: return {true, true, false};
    default: return {};
    }
}

// Whether two cells share a byte.
bool Overlap(const double* a, const double* b)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    return x < y + sizeof(double) && y < x + sizeof(double);
}

constexpr int never = INT_MAX;

// xmm0 and xmm1 are scratch; the others hold cells.
constexpr int scratch = 0, zero = 1, firstCached = 2, registers = 16;

// Cells kept in registers across the straight code of a list. Every write
// still goes to memory at once, so memory always holds every cell and a
// register is only a copy: forgetting one costs nothing, and anything that
// leaves the inline code (a call, an exit, a jump) needs no flush. The
// copies live within a run of inline instructions: a call (which may read
// or write any cell, and clobbers every xmm register) or the target of a
// branch starts again with none. Code that relies on copies is entered
// only from the code before it; CompiledList::Run steps through the
// instructions' Execute up to the next position that relies on none when
// control comes back from outside to such a position.
class Generator {
public:
    Generator(const std::vector<DecodedStep>& steps, const void* base, std::vector<std::uint32_t>& offsets,
              std::vector<Instruction*>& stepped)
        : steps(steps), base(base), offsets(offsets), stepped(stepped), count(static_cast<int>(steps.size()))
    {
        Plan();
    }

    // Lays out or writes the whole block; gives the end of the code.
    std::size_t Emit(unsigned char* out, std::size_t constants)
    {
        counting = !out;
        slowPaths.clear();
        return EmitBlock(out, constants);
    }

private:
    enum class Kind { inlined, stub, end };

    // Which positions run inline, where the register copies must start
    // empty, and where each cell is read.
    void Plan()
    {
        kinds.assign(count, Kind::stub);
        targets.assign(count, -1);
        std::vector<bool> clears(count + 1, false);
        for (int position = 1; position < count; ++position) {
            const DecodedStep& s = steps[position];
            Kind kind = Kind::stub;
            if (s.op == Operation::end) kind = Kind::end;
            else if (s.index != position) kind = Kind::stub;
            else if (IsBranch(s.op)) {
                const int distance = s.p ? TruncateToInt(*s.p) : 0;
                const int target = distance != 0 ? scalar::BranchTarget(s.index, *s.p) : -1;
                // Branches to itself, to the leading sentinel or outside the
                // list run through Execute, which reports them as the
                // interpreter does.
                if (target >= 1 && target < count) {
                    kind = Kind::inlined;
                    targets[position] = target;
                    clears[target] = true;
                }
            } else if (Accesses(s.op).p) {
                kind = Kind::inlined;
            }
            kinds[position] = kind;
            if (kind != Kind::inlined) clears[position] = clears[position + 1] = true;
        }
        clears[1] = true;
        clearsAt.assign(clears.begin(), clears.end() - 1);
        nextClear.assign(count, count);
        for (int position = count - 2; position >= 0; --position)
            nextClear[position] = clears[position + 1] ? position + 1 : nextClear[position + 1];
        // From the end: each operand's next read in the same run, from the
        // nearest access after it.
        nextReads.assign(count, {never, never, never});
        std::unordered_map<const double*, std::pair<int, bool>> after;  // (position, reads)
        for (int position = count - 1; position >= 1; --position) {
            if (kinds[position] != Kind::inlined) continue;
            const DecodedStep& s = steps[position];
            const Access a = Accesses(s.op);
            auto next = [&](const double* cell) {
                const auto found = after.find(cell);
                if (found == after.end() || !found->second.second || found->second.first >= nextClear[position])
                    return never;
                return found->second.first;
            };
            NextReads& n = nextReads[position];
            if (a.q) n.q = next(s.q);
            if (a.r) n.r = next(s.r);
            if (a.p) n.p = next(s.p);
            if (a.p) after[s.p] = {position, false};
            if (a.q) after[s.q] = {position, true};
            if (a.r) after[s.r] = {position, true};
        }
    }

    // When an operand of the instruction at `position` is read next.
    int NextRead(const double* cell, int position) const
    {
        const DecodedStep& s = steps[position];
        const Access a = Accesses(s.op);
        if (a.q && cell == s.q) return nextReads[position].q;
        if (a.r && cell == s.r) return nextReads[position].r;
        return never;
    }

    // ---- The register copies ----

    void Clear()
    {
        copies.clear();
        goodDivisor.fill(false);
    }

    int Cached(const double* cell) const
    {
        for (const Copy& c : copies)
            if (c.cell == cell) return c.reg;
        return -1;
    }

    // Drops the copies no later instruction of the run reads.
    void Prune()
    {
        std::erase_if(copies, [](const Copy& c) { return c.next == never; });
    }

    // A register to write: a free one, else the one needed last.
    int Allocate()
    {
        std::array<int, registers> needed;
        needed.fill(-1);  // holds nothing
        for (const Copy& c : copies) needed[c.reg] = needed[c.reg] < 0 ? c.next : std::min(needed[c.reg], c.next);
        int best = -1, bestAt = -2;
        for (int reg = firstCached; reg < registers; ++reg) {
            if (pinned[reg]) continue;
            if (needed[reg] < 0) {
                best = reg;
                break;
            }
            if (needed[reg] > bestAt) best = reg, bestAt = needed[reg];
        }
        Forget(best);
        return best;
    }

    // The register's value is about to change.
    void Forget(int reg)
    {
        std::erase_if(copies, [&](const Copy& c) { return c.reg == reg; });
        goodDivisor[reg] = false;
    }

    // The cell in a register, loaded when no register holds it.
    int Use(X64Emitter& e, const double* cell, int position)
    {
        const int next = NextRead(cell, position);
        auto found = std::find_if(copies.begin(), copies.end(), [&](const Copy& c) { return c.cell == cell; });
        int reg;
        if (found != copies.end()) {
            reg = found->reg;
            found->next = next;
        } else {
            reg = Allocate();
            e.LoadCell(reg, cell);
            copies.push_back({cell, reg, next});
        }
        pinned[reg] = true;
        return reg;
    }

    // A second operand: its register, or memory when it is not read again.
    int Operand(X64Emitter& e, const double* cell, int position)
    {
        if (Cached(cell) < 0 && NextRead(cell, position) == never) return -1;
        return Use(e, cell, position);
    }

    void SseOperand(X64Emitter& e, std::uint8_t prefix, std::uint8_t opcode, int reg, int operand, const double* cell)
    {
        if (operand >= 0) e.SseRegisters(prefix, opcode, reg, operand);
        else e.SseCell(prefix, opcode, reg, cell);
    }

    // Where p = f(q) is computed: q's own register when nothing reads it
    // later, else a copy.
    int Destination(X64Emitter& e, int source, const double* p)
    {
        const bool dead = std::all_of(copies.begin(), copies.end(), [&](const Copy& c) {
            return c.reg != source || c.cell == p || c.next == never;
        });
        if (dead) {
            Forget(source);
            return source;
        }
        const int reg = Allocate();
        e.SseRegisters(sse::packed, sse::movapd, reg, source);
        return reg;
    }

    // p = the register: stored at once, and the register becomes p's copy.
    void Write(X64Emitter& e, const double* p, int reg, int position)
    {
        std::erase_if(copies, [&](const Copy& c) { return Overlap(c.cell, p); });
        e.StoreCell(p, reg);
        copies.push_back({p, reg, nextReads[position].p});
    }

    bool Holding() const { return !copies.empty(); }

    // ---- The block ----

    std::size_t EmitBlock(unsigned char* out, std::size_t constants)
    {
        constantsAt = constants;
        Clear();
        X64Emitter e(out, 0, base);
        e.Bytes({0x53, 0x41, 0x54, 0x55});  // push rbx; push r12; push rbp (rsp now 16-aligned)
        e.Bytes({0x49, 0x89, 0xFC});        // mov r12, rdi (the frame)
        e.Bytes({0x48, 0xBB});              // mov rbx, base
        e.U64(reinterpret_cast<std::uintptr_t>(base));
        e.Bytes({0xFF, 0xE6});  // jmp rsi (the resume address)
        epilogue = e.Offset();
        e.Bytes({0x5D, 0x41, 0x5C, 0x5B, 0xC3});  // pop rbp; pop r12; pop rbx; ret
        for (int position = 1; position < count; ++position) {
            if (clearsAt[position]) Clear();
            else Prune();
            if (counting) offsets[position] = static_cast<std::uint32_t>(e.Offset());
            else if (offsets[position] != e.Offset()) return 0;  // the layout must not move
            stepped[position] = Holding() ? steps[position].object : nullptr;
            Step(e, position);
            pinned.fill(false);
        }
        offsets[0] = offsets[count - 1];  // the leading sentinel ends the pass like the closing one
        // The slow paths of checked operations, out of the straight line:
        // the instruction's Execute, which reports the error, and back to
        // the caller, since the registers are gone.
        for (std::size_t i = 0; i < slowPaths.size(); ++i) {
            if (counting) slowPathOffsets.push_back(e.Offset());
            else if (slowPathOffsets[i] != e.Offset()) return 0;
            Call(e, slowPaths[i]);
            Exit(e, slowPaths[i]);
        }
        return e.Offset();
    }

    template <class F>
    std::size_t Measure(F&& emit) const
    {
        X64Emitter counter(nullptr, 0, base);
        emit(counter);
        return counter.Offset();
    }

    // Leaves the code at `position` with eax as the next index.
    void Exit(X64Emitter& e, int position) const
    {
        e.Bytes({0x41, 0xC7, 0x44, 0x24, frameFrom});  // mov dword [r12 + from], position
        e.U32(static_cast<std::uint32_t>(position));
        e.Jump(epilogue);
    }

    void EndOfPass(X64Emitter& e) const
    {
        e.Bytes({0x41, 0xC7, 0x44, 0x24, frameFrom});  // mov dword [r12 + from], -1
        e.U32(0xFFFFFFFFu);
        e.Bytes({0x31, 0xC0});  // xor eax, eax
        e.Jump(epilogue);
    }

    // Execute through the trampoline, leaving eax = the next index.
    void Call(X64Emitter& e, int position) const
    {
        e.MoveImmediate64(7, reinterpret_cast<std::uintptr_t>(steps[position].object));  // rdi
        e.MoveImmediate64(0, reinterpret_cast<std::uintptr_t>(&Trampoline));             // rax
        e.Bytes({0xFF, 0xD0});                                                            // call rax
        e.Bytes({0x3D});                                                                  // cmp eax, position + 1
        e.U32(static_cast<std::uint32_t>(position + 1));
    }

    // Execute; goes on with the next position when it gives it (the
    // copies start empty after a call).
    void Stub(X64Emitter& e, int position) const
    {
        const std::size_t size = Measure([&](X64Emitter& m) {
            Call(m, position);
            m.JumpIf(Condition::equal, 0);
            Exit(m, position);
        });
        const std::size_t back = e.Offset() + size;
        Call(e, position);
        e.JumpIf(Condition::equal, back);
        Exit(e, position);
    }

    // A taken jump back to `target`: counted, and every 65536th leaves the
    // code so that the caller can look at the stop flag and the loop limit.
    void JumpBack(X64Emitter& e, int position, int target) const
    {
        e.Bytes({0x41, 0x8B, 0x4C, 0x24, frameBackwardJumps});  // mov ecx, [r12 + backwardJumps]
        e.Bytes({0xFF, 0xC1, 0xF7, 0xC1});                      // inc ecx; test ecx, mask
        e.U32(InstructionList::backwardJumpCheckMask);
        e.JumpIf(Condition::equal, e.Offset() + 6 + 5 + 5);
        e.Bytes({0x41, 0x89, 0x4C, 0x24, frameBackwardJumps});  // mov [r12 + backwardJumps], ecx
        e.Jump(offsets[target]);
        e.Bytes({0x41, 0xC7, 0x44, 0x24, frameFrom});  // mov dword [r12 + from], position
        e.U32(static_cast<std::uint32_t>(position));
        e.Bytes({0xB8});  // mov eax, target
        e.U32(static_cast<std::uint32_t>(target));
        e.Jump(epilogue);
    }

    // p = 0.0 or 1.0 from cl.
    void StoreTruth(X64Emitter& e, const DecodedStep& s, int position)
    {
        const int reg = Allocate();
        e.Bytes({0x0F, 0xB6, 0xC1});                        // movzx eax, cl
        e.SseRegisters(sse::scalar, sse::cvtsi2sd, reg, 0);  // cvtsi2sd reg, eax
        Write(e, s.p, reg, position);
    }

    // Compares the cell with 0.0; ZF set for 0 and NaN.
    void CompareWithZero(X64Emitter& e, const double* cell, int position)
    {
        const int reg = Use(e, cell, position);
        e.SseRegisters(sse::packed, sse::xorpd, zero, zero);
        e.SseRegisters(sse::packed, sse::ucomisd, reg, zero);
    }

    // Compares q with r (ucomisd q, r).
    void Compare(X64Emitter& e, const double* q, const double* r, int position)
    {
        const int reg = Use(e, q, position);
        SseOperand(e, sse::packed, sse::ucomisd, reg, Operand(e, r, position), r);
    }

    void Test(X64Emitter& e, const DecodedStep& s, int position, Condition c)
    {
        Compare(e, s.q, s.r, position);
        e.SetIf(c, 1);
        StoreTruth(e, s, position);
    }

    void Logic(X64Emitter& e, const DecodedStep& s, int position, std::uint8_t combine)
    {
        CompareWithZero(e, s.q, position);
        e.SetIf(Condition::notEqual, 2);  // dl = q is true
        e.SseRegisters(sse::packed, sse::ucomisd, Use(e, s.r, position), zero);
        e.SetIf(Condition::notEqual, 1);  // cl = r is true
        e.Bytes({combine, 0xD1});         // and/or/xor cl, dl
        StoreTruth(e, s, position);
    }

    // p = q op r (or q op q), q always the first operand as in the
    // interpreter, so that NaN payloads come out alike.
    void Arithmetic(X64Emitter& e, const DecodedStep& s, int position, std::uint8_t opcode)
    {
        const int q = Use(e, s.q, position);
        const int r = s.op == Operation::pw2 ? q : Operand(e, s.r, position);
        const int p = Destination(e, q, s.p);
        SseOperand(e, sse::scalar, opcode, p, r, s.r);
        Write(e, s.p, p, position);
    }

    // A checked operation: the fast code inline, and when its check fails
    // the instruction's own Execute after the last item.
    template <class F>
    void Checked(X64Emitter& e, int position, F&& fast)
    {
        const std::size_t slow = counting ? 0 : slowPathOffsets[slowPaths.size()];
        slowPaths.push_back(position);
        fast(e, slow);
    }

    void Branch(X64Emitter& e, const DecodedStep& s, int position)
    {
        const int target = targets[position];
        Condition c = Condition::equal;
        switch (s.op) {
        case Operation::bra:
            if (target > position) return e.Jump(offsets[target]);
            return JumpBack(e, position, target);
        case Operation::btr: CompareWithZero(e, s.q, position); c = Condition::notEqual; break;
        case Operation::bfa: CompareWithZero(e, s.q, position); c = Condition::equal; break;
        case Operation::beq:
        case Operation::bne:
            Compare(e, s.q, s.r, position);
            c = s.op == Operation::beq ? Condition::equal : Condition::notEqual;
            break;
        default:  // r compared with q
            Compare(e, s.r, s.q, position);
            c = s.op == Operation::bge   ? Condition::belowOrEqual
                : s.op == Operation::bgt ? Condition::below
                : s.op == Operation::ble ? Condition::aboveOrEqual
                                         : Condition::above;
            break;
        }
        if (target > position) return e.JumpIf(c, offsets[target]);
        const std::size_t backSize = Measure([&](X64Emitter& m) { JumpBack(m, position, target); });
        e.JumpIf(Negate(c), e.Offset() + 6 + backSize);
        JumpBack(e, position, target);
    }

    void Step(X64Emitter& e, int position)
    {
        const DecodedStep& s = steps[position];
        if (kinds[position] == Kind::end) return EndOfPass(e);
        // Straight-line code goes on with the next position; an instruction
        // whose index is not its position runs through Execute and the
        // caller's advance, as do "mar", "mra", "plf" and every other one.
        if (kinds[position] == Kind::stub) return Stub(e, position);
        if (IsBranch(s.op)) return Branch(e, s, position);
        switch (s.op) {
        case Operation::mov:  // movsd copies every bit, NaN payloads included
            return Write(e, s.p, Use(e, s.q, position), position);
        case Operation::inv:
        case Operation::abs: {
            const int p = Destination(e, Use(e, s.q, position), s.p);
            if (s.op == Operation::inv) e.SseConstant(sse::packed, sse::xorpd, p, constantsAt + signMaskAt);
            else e.SseConstant(sse::packed, sse::andpd, p, constantsAt + absMaskAt);
            return Write(e, s.p, p, position);
        }
        case Operation::add: return Arithmetic(e, s, position, sse::add);
        case Operation::sub: return Arithmetic(e, s, position, sse::sub);
        case Operation::mul: return Arithmetic(e, s, position, sse::mul);
        case Operation::pw2: return Arithmetic(e, s, position, sse::mul);
        case Operation::div:
            return Checked(e, position, [&](X64Emitter& m, std::size_t slow) {
                const int r = Use(m, s.r, position);
                // A register keeps the value it was checked with until it
                // is written, and its code is entered only from above.
                if (!goodDivisor[r]) {
                    m.SseRegisters(sse::packed, sse::xorpd, zero, zero);
                    m.SseRegisters(sse::packed, sse::ucomisd, r, zero);
                    m.JumpIf(Condition::equal, slow);  // 0 or NaN
                    m.SseConstant(sse::scalar, sse::load, scratch, constantsAt + absMaskAt);
                    m.SseRegisters(sse::packed, sse::andpd, scratch, r);
                    m.SseConstant(sse::packed, sse::ucomisd, scratch, constantsAt + infinityAt);
                    m.JumpIf(Condition::aboveOrEqual, slow);  // infinite
                    goodDivisor[r] = true;
                }
                const int p = Destination(m, Use(m, s.q, position), s.p);
                m.SseRegisters(sse::scalar, sse::div, p, r);
                Write(m, s.p, p, position);
            });
        case Operation::sqt:
            return Checked(e, position, [&](X64Emitter& m, std::size_t slow) {
                CompareWithZero(m, s.q, position);
                m.JumpIf(Condition::below, slow);  // negative or NaN
                const int q = Use(m, s.q, position);
                m.SseConstant(sse::packed, sse::ucomisd, q, constantsAt + largestAt);
                m.JumpIf(Condition::above, slow);  // infinite
                const int p = Destination(m, q, s.p);
                m.SseRegisters(sse::scalar, sse::sqrt, p, q);
                Write(m, s.p, p, position);
            });
        case Operation::andOp: return Logic(e, s, position, 0x20);
        case Operation::orr: return Logic(e, s, position, 0x08);
        case Operation::xorOp: return Logic(e, s, position, 0x30);
        case Operation::notOp:
            CompareWithZero(e, s.q, position);
            e.SetIf(Condition::equal, 1);
            return StoreTruth(e, s, position);
        case Operation::teq: return Test(e, s, position, Condition::equal);
        case Operation::tne: return Test(e, s, position, Condition::notEqual);
        case Operation::tge: return Test(e, s, position, Condition::aboveOrEqual);
        case Operation::tgt: return Test(e, s, position, Condition::above);
        case Operation::tle: return Test(e, s, position, Condition::belowOrEqual);
        case Operation::tlt: return Test(e, s, position, Condition::below);
        default: return Stub(e, position);
        }
    }

    const std::vector<DecodedStep>& steps;
    const void* base;
    std::vector<std::uint32_t>& offsets;
    std::vector<Instruction*>& stepped;
    const int count;
    std::size_t epilogue = 0;
    std::size_t constantsAt = 0;
    bool counting = true;
    std::vector<Kind> kinds;
    std::vector<int> targets;                // of the inline branches
    std::vector<char> clearsAt;              // the copies start empty here
    std::vector<int> nextClear;              // the first such position after each
    struct NextReads {
        int q, r, p;  // after the instruction, of each operand's value
    };
    std::vector<NextReads> nextReads;
    struct Copy {
        const double* cell;
        int reg;
        int next;  // the position that reads it next
    };
    std::vector<Copy> copies;  // cells held in registers, several to a register after "mov"
    std::array<bool, registers> pinned{};                    // operands of the instruction under way
    std::array<bool, registers> goodDivisor{};               // holds a value "div" has checked
    std::vector<int> slowPaths;                              // positions, in the pass under way
    std::vector<std::size_t> slowPathOffsets;                // laid out by the counting pass
};

// The cell the others are addressed from: the first operand of the list.
const void* BaseCell(const std::vector<DecodedStep>& steps)
{
    for (const DecodedStep& s : steps)
        for (const double* cell : {s.p, s.q, s.r})
            if (cell) return cell;
    return nullptr;
}

void WriteConstants(unsigned char* at)
{
    const std::uint64_t sign = 0x8000000000000000ULL, abs = 0x7FFFFFFFFFFFFFFFULL;
    const double infinity = std::numeric_limits<double>::infinity(), largest = std::numeric_limits<double>::max();
    std::memset(at, 0, constantsSize);
    std::memcpy(at + signMaskAt, &sign, 8);
    std::memcpy(at + absMaskAt, &abs, 8);
    std::memcpy(at + infinityAt, &infinity, 8);
    std::memcpy(at + largestAt, &largest, 8);
}

}  // namespace

std::unique_ptr<CompiledList> CompiledList::Compile(const DecodedList& list, Simulator* simulator)
{
    const std::vector<DecodedStep>& steps = list.Steps();
    if (!compilerAvailable || steps.size() < 2) return nullptr;
    std::unique_ptr<CompiledList> compiled(new CompiledList());
    compiled->offsets.assign(steps.size(), 0);
    compiled->stepped.assign(steps.size(), nullptr);
    Generator generator(steps, BaseCell(steps), compiled->offsets, compiled->stepped);
    // First pass: sizes and offsets. Second pass: the code itself.
    const std::size_t codeEnd = generator.Emit(nullptr, 0);
    const std::size_t constants = (codeEnd + 15) / 16 * 16;
    if (constants + constantsSize > largestBlock || !compiled->memory.Allocate(constants + constantsSize)) {
        Simulator::ShowErrorMessage("Error allocating memory");
        return nullptr;
    }
    unsigned char* code = compiled->memory.Data();
    if (generator.Emit(code, constants) != codeEnd) return nullptr;  // cannot happen: both passes agree
    WriteConstants(code + constants);
    compiled->codeSize = codeEnd;
    if (!compiled->memory.MakeExecutable()) {
        Simulator::ShowWarningMessage("Error locking memory for compiled code.\nUsing normal code...");
        if (simulator) simulator->warp = 0;
        return nullptr;
    }
    return compiled;
}

void CompiledList::Run(Simulator* simulator) const
{
    const CompiledEntry entry = Entry();
    const unsigned char* const code = memory.Data();
    const int count = static_cast<int>(offsets.size());
    Frame frame{-1, 0};
    const unsigned char* at = code + offsets[1];
    for (;;) {
        frame.from = -1;
        const int next = entry(&frame, at);
        if (pendingError) {
            std::exception_ptr error = pendingError;
            pendingError = nullptr;
            std::rethrow_exception(error);
        }
        if (frame.from < 0) return;
        int position = Advance(simulator, count, frame.from, next, frame.backwardJumps);
        // Code that relies on cells in registers is entered only from the
        // code before it: from here its instructions run through Execute
        // (as the interpreter runs them) up to code that relies on none.
        while (position >= 0 && stepped[position])
            position = Advance(simulator, count, position, stepped[position]->Execute(), frame.backwardJumps);
        if (position < 0) return;
        at = code + offsets[position];
    }
}

}  // namespace warp
