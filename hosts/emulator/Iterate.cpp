// The host's iteration suites: a per-pixel function over a world's rows, and a numbered
// callback, both spread over the host's worker threads.
#include <algorithm>
#include <atomic>
#include <string>

#include "emulator/CallbackGuard.h"
#include "emulator/Command.h"
#include "emulator/Host.h"
#include "emulator/Suites.h"

namespace zm {

namespace {

// Rows per piece of work: enough pieces for the threads to balance, few enough to keep the
// per-piece cost away from the pixels.
int RowsPerPiece(int rows, int threads) { return std::max(1, rows / (threads * 8)); }

// Calls pix_fn for the pixels [from, to) of row y, in advancing by inStep pixels from one call
// to the next; stops at the first error and returns it. Everything the loop needs is a value
// here, and it stays a function of its own, so nothing is reloaded around the calls.
template <class Pixel, class PixelFunc>
[[gnu::noinline]] PF_Err CallSpan(PixelFunc pix_fn, void* refcon, A_long y, A_long from, A_long to, Pixel* in,
                                  ptrdiff_t inStep, Pixel* out) {
    for (A_long x = from; x < to; ++x, in += inStep) {
        const PF_Err err = pix_fn(refcon, x, y, in, out + x);
        if (err != PF_Err_NONE) return err;
    }
    return PF_Err_NONE;
}

// The host shows progress_base of progress_final done while it iterates, and counts the rows
// it runs on top of the base: both at least 0, the base at most the final.
bool ProgressValid(CommandContext& command, A_long base, A_long final) {
    if (base >= 0 && final >= 0 && base <= final) return true;
    command.Violation("iterate with progress base " + std::to_string(base) + " and final " +
                      std::to_string(final) + ": both must be at least 0 and the base at most the final");
    return false;
}

template <class Pixel, class PixelFunc>
PF_Err IterateRows(PF_InData* in_data, A_long progressBase, A_long progressFinal, PF_EffectWorld* src,
                   const PF_Rect* area, void* refcon, PixelFunc pix_fn, PF_EffectWorld* dst) {
    if (in_data == nullptr || dst == nullptr || pix_fn == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
    CommandContext& command = CommandContext::FromRef(in_data->effect_ref);
    if (!ProgressValid(command, progressBase, progressFinal)) return PF_Err_BAD_CALLBACK_PARAM;
    Host& host = command.host;
    PF_Rect box = area ? *area : PF_Rect{0, 0, dst->width, dst->height};
    box.left = std::max<A_long>(box.left, 0);
    box.top = std::max<A_long>(box.top, 0);
    box.right = std::min<A_long>(box.right, dst->width);
    box.bottom = std::min<A_long>(box.bottom, dst->height);
    if (box.right <= box.left || box.bottom <= box.top) return PF_Err_NONE;

    const int rows = box.bottom - box.top;
    const int interruptAfter = host.injected() ? host.injected()->interruptAfterRows : -1;
    std::atomic<PF_Err> failure{PF_Err_NONE};
    std::atomic<int> rowsDone{0};
    std::atomic<bool> interrupted{false};
    Pixel blank{};

    host.threads().Run(rows, RowsPerPiece(rows, host.threads().size()), [&](int, int row) {
        const A_long y = box.top + row;
        if (failure.load(std::memory_order_relaxed) != PF_Err_NONE) return;
        const bool faultFires = interruptAfter >= 0 && rowsDone.fetch_add(1) >= interruptAfter;
        if (faultFires || host.Cancelled()) {
            PF_Err none = PF_Err_NONE;
            failure.compare_exchange_strong(none, PF_Interrupt_CANCEL);
            if (faultFires) interrupted = true;
            return;
        }
        auto* out = reinterpret_cast<Pixel*>(reinterpret_cast<char*>(dst->data) +
                                             static_cast<ptrdiff_t>(y) * dst->rowbytes);
        const bool srcRow = src != nullptr && y < src->height;
        auto* in = srcRow ? reinterpret_cast<Pixel*>(reinterpret_cast<char*>(src->data) +
                                                     static_cast<ptrdiff_t>(y) * src->rowbytes)
                          : nullptr;
        // The pixels of the source row, then the blank pixel for the rest of the row.
        const A_long inEnd = in != nullptr ? std::clamp<A_long>(src->width, box.left, box.right) : box.left;
        Pixel* const first = in != nullptr ? in + box.left : nullptr;
        PF_Err err = CallSpan(pix_fn, refcon, y, box.left, inEnd, first, 1, out);
        if (err == PF_Err_NONE) err = CallSpan(pix_fn, refcon, y, inEnd, box.right, &blank, 0, out);
        if (err != PF_Err_NONE) {
            PF_Err none = PF_Err_NONE;
            failure.compare_exchange_strong(none, err);
        }
    });
    const PF_Err result = failure.load();
    if (interrupted) {
        command.Fired({FiredFault::Kind::Interrupt, result, interruptAfter});
    }
    return result;
}

PF_Err Iterate8(PF_InData* in_data, A_long base, A_long final, PF_EffectWorld* src, const PF_Rect* area,
                void* refcon, PF_IteratePixel8Func pix_fn, PF_EffectWorld* dst) {
    return GuardedCallback(
        [&] { return IterateRows<PF_Pixel>(in_data, base, final, src, area, refcon, pix_fn, dst); });
}

PF_Err Iterate16(PF_InData* in_data, A_long base, A_long final, PF_EffectWorld* src, const PF_Rect* area,
                 void* refcon, PF_IteratePixel16Func pix_fn, PF_EffectWorld* dst) {
    return GuardedCallback(
        [&] { return IterateRows<PF_Pixel16>(in_data, base, final, src, area, refcon, pix_fn, dst); });
}

PF_Err IterateFloat(PF_InData* in_data, A_long base, A_long final, PF_EffectWorld* src, const PF_Rect* area,
                    void* refcon, PF_IteratePixelFloatFunc pix_fn, PF_EffectWorld* dst) {
    return GuardedCallback(
        [&] { return IterateRows<PF_PixelFloat>(in_data, base, final, src, area, refcon, pix_fn, dst); });
}

// The numbered callback carries no in_data: the command is the one running on this thread.
PF_Err IterateGeneric(A_long iterationsL, void* refconPV, PF_IterateGenericFunc fn_func) {
    return GuardedCallback([&]() -> PF_Err {
        CommandContext* command = CommandContext::Current();
        if (command == nullptr || fn_func == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
        Host& host = command->host;
        const Faults* faults = host.injected();
        const int failAfter = faults ? faults->genericFailAfter : -1;
        const int runs = failAfter >= 0 ? std::min<int>(failAfter, iterationsL) : iterationsL;
        std::atomic<PF_Err> failure{PF_Err_NONE};
        host.threads().Run(runs, 1, [&](int thread, int i) {
            const PF_Err err =
                host.Cancelled() ? PF_Interrupt_CANCEL : fn_func(refconPV, thread, i, iterationsL);
            if (err != PF_Err_NONE) {
                PF_Err none = PF_Err_NONE;
                failure.compare_exchange_strong(none, err);
            }
        });
        if (failAfter >= 0) {
            command->Fired({FiredFault::Kind::GenericIteration, faults->genericError, runs});
            return faults->genericError;
        }
        return failure.load();
    });
}

// The suites' other functions, which this host does not serve.
template <class PixelFunc>
PF_Err IterateOriginNotServed(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*, const PF_Point*,
                              void*, PixelFunc, PF_EffectWorld*) {
    return NotServed("iterate_origin");
}

template <class PixelFunc>
PF_Err NonClipNotServed(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*, const PF_Point*, void*,
                        PixelFunc, PF_EffectWorld*) {
    return NotServed("iterate_origin_non_clip_src");
}

PF_Err IterateLutNotServed(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*, A_u_char*, A_u_char*,
                           A_u_char*, A_u_char*, PF_EffectWorld*) {
    return NotServed("iterate_lut");
}

const PF_Iterate8Suite2 kIterate8 = {Iterate8, IterateOriginNotServed<PF_IteratePixel8Func>,
                                     IterateLutNotServed, NonClipNotServed<PF_IteratePixel8Func>,
                                     IterateGeneric};
const PF_iterate16Suite2 kIterate16 = {Iterate16, IterateOriginNotServed<PF_IteratePixel16Func>,
                                       NonClipNotServed<PF_IteratePixel16Func>};
const PF_iterateFloatSuite1 kIterateFloat = {IterateFloat, IterateOriginNotServed<PF_IteratePixelFloatFunc>,
                                             NonClipNotServed<PF_IteratePixelFloatFunc>};

}  // namespace

const PF_Iterate8Suite2* Iterate8Suite() { return &kIterate8; }
const PF_iterate16Suite2* Iterate16Suite() { return &kIterate16; }
const PF_iterateFloatSuite1* IterateFloatSuite() { return &kIterateFloat; }

}  // namespace zm
