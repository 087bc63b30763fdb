#include "kernel/warp/compiledlist.h"

#include <climits>
#include <cstring>
#include <exception>
#include <limits>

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

class Generator {
public:
    Generator(const std::vector<DecodedStep>& steps, const void* base, std::vector<std::uint32_t>& offsets)
        : steps(steps), base(base), offsets(offsets)
    {
    }

    // Lays out or writes the whole block; gives the end of the code.
    std::size_t Emit(unsigned char* out, std::size_t constants)
    {
        counting = !out;
        slowPaths.clear();
        return EmitBlock(out, constants);
    }

private:
    std::size_t EmitBlock(unsigned char* out, std::size_t constants)
    {
        constantsAt = constants;
        X64Emitter e(out, 0, base);
        e.Bytes({0x53, 0x41, 0x54, 0x55});  // push rbx; push r12; push rbp (rsp now 16-aligned)
        e.Bytes({0x49, 0x89, 0xFC});        // mov r12, rdi (the frame)
        e.Bytes({0x48, 0xBB});              // mov rbx, base
        e.U64(reinterpret_cast<std::uintptr_t>(base));
        e.Bytes({0xFF, 0xE6});  // jmp rsi (the resume address)
        epilogue = e.Offset();
        e.Bytes({0x5D, 0x41, 0x5C, 0x5B, 0xC3});  // pop rbp; pop r12; pop rbx; ret
        const int count = static_cast<int>(steps.size());
        for (int position = 1; position < count; ++position) {
            if (!out) offsets[position] = static_cast<std::uint32_t>(e.Offset());
            else if (offsets[position] != e.Offset()) return 0;  // the layout must not move
            Step(e, position);
        }
        offsets[0] = offsets[count - 1];  // the leading sentinel ends the pass like the closing one
        // The slow paths of checked operations, out of the straight line.
        for (std::size_t i = 0; i < slowPaths.size(); ++i) {
            if (counting) slowPathOffsets.push_back(e.Offset());
            else if (slowPathOffsets[i] != e.Offset()) return 0;
            StubTo(e, slowPaths[i].position, slowPaths[i].back);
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

    // Execute through the trampoline; goes on when it gives the next position.
    void Stub(X64Emitter& e, int position) const
    {
        StubTo(e, position, e.Offset() + Measure([&](X64Emitter& m) { StubTo(m, position, 0); }));
    }

    // The same, going on at `back`.
    void StubTo(X64Emitter& e, int position, std::size_t back) const
    {
        e.MoveImmediate64(7, reinterpret_cast<std::uintptr_t>(steps[position].object));  // rdi
        e.MoveImmediate64(0, reinterpret_cast<std::uintptr_t>(&Trampoline));             // rax
        e.Bytes({0xFF, 0xD0});                                                            // call rax
        e.Bytes({0x3D});                                                                  // cmp eax, position + 1
        e.U32(static_cast<std::uint32_t>(position + 1));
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

    // 0.0 or 1.0 from cl into p.
    void StoreTruth(X64Emitter& e, const DecodedStep& s) const
    {
        e.Bytes({0x0F, 0xB6, 0xC1});                           // movzx eax, cl
        e.Bytes({sse::scalar, 0x0F, sse::cvtsi2sd, 0xC0});     // cvtsi2sd xmm0, eax
        e.StoreCell(s.p, 0);
    }

    // Compares the cell with 0.0 (xmm1 cleared); ZF set for 0 and NaN.
    void CompareWithZero(X64Emitter& e, const double* cell) const
    {
        e.LoadCell(0, cell);
        e.SseRegisters(sse::packed, sse::xorpd, 1, 1);
        e.SseRegisters(sse::packed, sse::ucomisd, 0, 1);
    }

    void Test(X64Emitter& e, const DecodedStep& s, Condition c) const
    {
        e.LoadCell(0, s.q);
        e.SseCell(sse::packed, sse::ucomisd, 0, s.r);
        e.SetIf(c, 1);
        StoreTruth(e, s);
    }

    void Logic(X64Emitter& e, const DecodedStep& s, std::uint8_t combine) const
    {
        CompareWithZero(e, s.q);
        e.SetIf(Condition::notEqual, 2);  // dl = q is true
        e.LoadCell(0, s.r);
        e.SseRegisters(sse::packed, sse::ucomisd, 0, 1);
        e.SetIf(Condition::notEqual, 1);  // cl = r is true
        e.Bytes({combine, 0xD1});         // and/or/xor cl, dl
        StoreTruth(e, s);
    }

    // A checked operation: the fast code inline, and when its check fails
    // the instruction's own Execute (which reports the error) after the
    // last item, coming back behind the fast code.
    template <class F>
    void Checked(X64Emitter& e, int position, F&& fast)
    {
        const std::size_t slow = counting ? 0 : slowPathOffsets[slowPaths.size()];
        fast(e, slow);
        slowPaths.push_back({position, e.Offset()});
    }

    void Branch(X64Emitter& e, const DecodedStep& s, int position) const
    {
        const int count = static_cast<int>(steps.size());
        const int distance = s.p ? TruncateToInt(*s.p) : 0;
        const int target = distance != 0 ? scalar::BranchTarget(s.index, *s.p) : -1;
        // Branches to itself, to the leading sentinel or outside the list run
        // through Execute, which reports them as the interpreter does.
        if (target < 1 || target >= count) return Stub(e, position);
        Condition c = Condition::equal;
        switch (s.op) {
        case Operation::bra:
            if (target > position) return e.Jump(offsets[target]);
            return JumpBack(e, position, target);
        case Operation::btr: CompareWithZero(e, s.q); c = Condition::notEqual; break;
        case Operation::bfa: CompareWithZero(e, s.q); c = Condition::equal; break;
        case Operation::beq:
        case Operation::bne:
            e.LoadCell(0, s.q);
            e.SseCell(sse::packed, sse::ucomisd, 0, s.r);
            c = s.op == Operation::beq ? Condition::equal : Condition::notEqual;
            break;
        default:  // r compared with q
            e.LoadCell(0, s.r);
            e.SseCell(sse::packed, sse::ucomisd, 0, s.q);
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
        if (s.op == Operation::end) return EndOfPass(e);
        // Straight-line code goes on with the next position; an instruction
        // whose index is not its position runs through Execute and the
        // caller's advance.
        if (s.index != position) return Stub(e, position);
        if (IsBranch(s.op)) return Branch(e, s, position);
        switch (s.op) {
        case Operation::mov:
            e.LoadCell(0, s.q);  // movsd copies every bit, NaN payloads included
            e.StoreCell(s.p, 0);
            return;
        case Operation::inv:
        case Operation::abs:
            e.LoadCell(0, s.q);
            if (s.op == Operation::inv) e.SseConstant(sse::packed, sse::xorpd, 0, constantsAt + signMaskAt);
            else e.SseConstant(sse::packed, sse::andpd, 0, constantsAt + absMaskAt);
            e.StoreCell(s.p, 0);
            return;
        case Operation::add:
        case Operation::sub:
        case Operation::mul:
            e.LoadCell(0, s.q);
            e.SseCell(sse::scalar, s.op == Operation::add ? sse::add : s.op == Operation::sub ? sse::sub : sse::mul, 0, s.r);
            e.StoreCell(s.p, 0);
            return;
        case Operation::pw2:
            e.LoadCell(0, s.q);
            e.SseRegisters(sse::scalar, sse::mul, 0, 0);
            e.StoreCell(s.p, 0);
            return;
        case Operation::div:
            return Checked(e, position, [&](X64Emitter& m, std::size_t slow) {
                m.LoadCell(1, s.r);
                m.SseRegisters(sse::packed, sse::xorpd, 2, 2);
                m.SseRegisters(sse::packed, sse::ucomisd, 1, 2);
                m.JumpIf(Condition::equal, slow);  // 0 or NaN
                m.SseConstant(sse::scalar, sse::load, 2, constantsAt + absMaskAt);
                m.SseRegisters(sse::packed, sse::andpd, 2, 1);
                m.SseConstant(sse::packed, sse::ucomisd, 2, constantsAt + infinityAt);
                m.JumpIf(Condition::aboveOrEqual, slow);  // infinite
                m.LoadCell(0, s.q);
                m.SseRegisters(sse::scalar, sse::div, 0, 1);
                m.StoreCell(s.p, 0);
            });
        case Operation::sqt:
            return Checked(e, position, [&](X64Emitter& m, std::size_t slow) {
                CompareWithZero(m, s.q);
                m.JumpIf(Condition::below, slow);  // negative or NaN
                m.SseConstant(sse::packed, sse::ucomisd, 0, constantsAt + largestAt);
                m.JumpIf(Condition::above, slow);  // infinite
                m.SseRegisters(sse::scalar, sse::sqrt, 0, 0);
                m.StoreCell(s.p, 0);
            });
        case Operation::andOp: return Logic(e, s, 0x20);
        case Operation::orr: return Logic(e, s, 0x08);
        case Operation::xorOp: return Logic(e, s, 0x30);
        case Operation::notOp:
            CompareWithZero(e, s.q);
            e.SetIf(Condition::equal, 1);
            return StoreTruth(e, s);
        case Operation::teq: return Test(e, s, Condition::equal);
        case Operation::tne: return Test(e, s, Condition::notEqual);
        case Operation::tge: return Test(e, s, Condition::aboveOrEqual);
        case Operation::tgt: return Test(e, s, Condition::above);
        case Operation::tle: return Test(e, s, Condition::belowOrEqual);
        case Operation::tlt: return Test(e, s, Condition::below);
        default: return Stub(e, position);  // "mar", "mra", "plf" and every other instruction
        }
    }

    const std::vector<DecodedStep>& steps;
    const void* base;
    std::vector<std::uint32_t>& offsets;
    std::size_t epilogue = 0;
    std::size_t constantsAt = 0;
    bool counting = true;
    struct SlowPath {
        int position;
        std::size_t back;  // where the fast code ends
    };
    std::vector<SlowPath> slowPaths;          // of the pass under way
    std::vector<std::size_t> slowPathOffsets;  // laid out by the counting pass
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
    Generator generator(steps, BaseCell(steps), compiled->offsets);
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
        const int position = Advance(simulator, count, frame.from, next, frame.backwardJumps);
        if (position < 0) return;
        at = code + offsets[position];
    }
}

}  // namespace warp
