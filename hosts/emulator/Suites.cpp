/*
 * Serves an effect the host's function tables. The effect starts from the basic suite, through
 * which it acquires another suite by name and version; successful acquires and releases are booked
 * in the current command's ledger, so outside a command both fail. The C library functions sit in
 * one constant table that the ANSI suite and the utility callbacks share, so both routes behave
 * alike. Text written by sprintf and strcpy is bounded, and anything longer becomes a violation of
 * the command.
 */
#include "emulator/Suites.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "emulator/CallbackGuard.h"
#include "emulator/Command.h"
#include "emulator/Host.h"
#include "emulator/World.h"

namespace zm {

namespace {

// Name and version must both match exactly; a known suite asked for in another version gives null,
// just like an unknown name.
const void* Lookup(const std::string& name, int32_t version) {
    if (name == kPFANSISuite && version == kPFANSISuiteVersion1) return AnsiSuite();
    if (name == kPFWorldSuite && version == kPFWorldSuiteVersion2) return WorldSuite();
    if (name == kPFIterate8Suite && version == kPFIterate8SuiteVersion2) return Iterate8Suite();
    if (name == kPFIterate16Suite && version == kPFIterate16SuiteVersion2) return Iterate16Suite();
    if (name == kPFIterateFloatSuite && version == kPFIterateFloatSuiteVersion1) return IterateFloatSuite();
    return nullptr;
}

// A suite the host cannot hand over for want of memory is one it does not have.
SPErr AcquireSuite(const char* name, int32_t version, const void** suite) {
    // Cleared before anything can fail, so every error path leaves the caller with null and not
    // with a stale pointer.
    if (suite != nullptr) *suite = nullptr;
    return Guarded<SPErr>(kSPSuiteNotFoundError, kSPSuiteNotFoundError, [&] {
        CommandContext* command = CommandContext::Current();
        if (command == nullptr || name == nullptr || suite == nullptr) return kSPSuiteNotFoundError;
        const Faults* faults = command->host.injected();
        // Tested before the lookup and by name alone, so an injected fault hides every version of
        // the suite, and it is recorded as fired even for a name the host does not serve.
        if (faults && faults->missingSuites.count(name) != 0) {
            command->Fired({FiredFault::Kind::MissingSuite, PF_Err_NONE, 0, name});
            return kSPSuiteNotFoundError;
        }
        const void* found = Lookup(name, version);
        if (found == nullptr) return kSPSuiteNotFoundError;
        // Booked before the pointer is handed over: if booking throws, the effect is left with
        // null.
        command->suites.Acquired(name, version);
        *suite = found;
        return kSPNoError;
    });
}

SPErr ReleaseSuite(const char* name, int32_t version) {
    return Guarded<SPErr>(kSPSuiteNotFoundError, kSPSuiteNotFoundError, [&] {
        CommandContext* command = CommandContext::Current();
        if (command == nullptr || name == nullptr) return kSPSuiteNotFoundError;
        // An unmatched release is an error to the effect, and the ledger also keeps a line about
        // it for its leftovers.
        return command->suites.Released(name, version) ? kSPNoError : kSPSuiteNotFoundError;
    });
}

SPBoolean IsEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

SPErr AllocateBlock(size_t size, void** block) {
    *block = std::malloc(size);
    // The suite-not-found code doubles here as the general failure code, for want of memory.
    return *block ? kSPNoError : kSPSuiteNotFoundError;
}

SPErr FreeBlock(void* block) {
    std::free(block);
    return kSPNoError;
}

SPErr ReallocateBlock(void* block, size_t newSize, void** newblock) {
    *newblock = std::realloc(block, newSize);
    // When this fails, realloc has left the old block allocated, so the caller still owns it and
    // has to free it.
    return *newblock ? kSPNoError : kSPSuiteNotFoundError;
}

SPErr Undefined() { return kSPSuiteNotFoundError; }

// Filled by position, so the order must follow the members of SPBasicSuite.
SPBasicSuite kBasicSuite = {AcquireSuite, ReleaseSuite,    IsEqual,  AllocateBlock,
                            FreeBlock,    ReallocateBlock, Undefined};

// The only buffer an effect hands these is its message, return_msg; a real host writes on
// past its end, so a longer text is the command's fault. It is written cut short, to keep the
// emulator's own memory whole; with no memory left to note the fault in, the cut is all.
void CheckMessageLength(const char* call, int length) noexcept {
    // A text of exactly the maximum length still fits, because the buffer has one more place for
    // the terminating zero.
    if (length <= PF_MAX_EFFECT_MSG_LEN) return;
    Guarded(0, 0, [&] {
        const std::string line = std::string(call) + " wrote " + std::to_string(length) +
                                 " characters, past the " + std::to_string(PF_MAX_EFFECT_MSG_LEN) +
                                 " that return_msg holds before its terminating zero";
        if (CommandContext* command = CommandContext::Current()) command->Violation(line);
        return 0;
    });
}

int AnsiSprintf(A_char* buffer, const A_char* format, ...) {
    va_list args;
    va_start(args, format);
    // The size counts the terminating zero. The result is the length the full text would have had,
    // not the length written, which is how a cut is noticed; the effect gets that same number
    // back.
    const int written = std::vsnprintf(buffer, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
    va_end(args);
    CheckMessageLength("ANSI sprintf", written);
    return written;
}

A_char* AnsiStrcpy(A_char* dest, const A_char* src) {
    // The copy happens inside the argument: snprintf writes at most the allowed length and returns
    // the full length of src for the check. Going through "%s" keeps percent signs in src as plain
    // text.
    CheckMessageLength("ANSI strcpy", std::snprintf(dest, PF_MAX_EFFECT_MSG_LEN + 1, "%s", src));
    return dest;
}

double Atan(double v) { return std::atan(v); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Ceil(double v) { return std::ceil(v); }
double Cos(double v) { return std::cos(v); }
double Exp(double v) { return std::exp(v); }
double Fabs(double v) { return std::fabs(v); }
double Floor(double v) { return std::floor(v); }
double Fmod(double x, double y) { return std::fmod(x, y); }
double Hypot(double x, double y) { return std::hypot(x, y); }
double Log(double v) { return std::log(v); }
double Log10(double v) { return std::log10(v); }
double Pow(double x, double y) { return std::pow(x, y); }
double Sin(double v) { return std::sin(v); }
double Sqrt(double v) { return std::sqrt(v); }
double Tan(double v) { return std::tan(v); }
double Asin(double v) { return std::asin(v); }
double Acos(double v) { return std::acos(v); }

// Also positional; functions with the same signature, such as Sin and Cos, could be swapped here
// without a compile error.
const PF_ANSICallbacksSuite1 kAnsiSuite = {Atan, Atan2,       Ceil,       Cos,   Exp, Fabs, Floor,
                                           Fmod, Hypot,       Log,        Log10, Pow, Sin,  Sqrt,
                                           Tan,  AnsiSprintf, AnsiStrcpy, Asin,  Acos};

}  // namespace

SPBasicSuite* BasicSuite() { return &kBasicSuite; }

// The table is built once, on the first call, and shared by all later ones. Value initialization
// leaves the slots not assigned here null.
PF_UtilCallbacks* UtilCallbacks() {
    static PF_UtilCallbacks table = [] {
        PF_UtilCallbacks t{};
        const PF_ANSICallbacksSuite1& ansi = kAnsiSuite;
        t.ansi = {ansi.atan, ansi.atan2,   ansi.ceil,   ansi.cos,   ansi.exp,  ansi.fabs, ansi.floor,
                  ansi.fmod, ansi.hypot,   ansi.log,    ansi.log10, ansi.pow,  ansi.sin,  ansi.sqrt,
                  ansi.tan,  ansi.sprintf, ansi.strcpy, ansi.asin,  ansi.acos, {0}};
        t.iterate = Iterate8Suite()->iterate;
        t.iterate16 = Iterate16Suite()->iterate;
        // The generic iteration does not depend on pixel depth, so the 8-bit suite's entry serves
        // for it.
        t.iterate_generic = Iterate8Suite()->iterate_generic;
        return t;
    }();
    return &table;
}

PF_Err NotServed(const char* function) {
    return GuardedCallback([&] {
        // Outside a command there is nowhere to note the violation, and the caller just gets the
        // error.
        if (CommandContext* command = CommandContext::Current()) {
            command->Violation(std::string(function) + " is not served by this host");
        }
        return PF_Err_UNRECOGNIZED_PARAM_TYPE;
    });
}

const PF_ANSICallbacksSuite1* AnsiSuite() { return &kAnsiSuite; }

}  // namespace zm
