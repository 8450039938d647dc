// The worlds the host hands out, made on its threads from the buffers of worlds gone: the layer
// pixels of a checkout are the granted rectangle of the layer, and checking them in catches a
// write to any one byte of them or of their padding; a world on a buffer a gone world scribbled
// over is cleared and patterned as a fresh one. Both for worlds small enough to be laid out on
// one thread and for frames big enough to be shared among the host's threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emulator/Checkouts.h"
#include "emulator/Host.h"
#include "emulator/ParamValues.h"
#include "emulator/World.h"

namespace {

struct Size {
    A_long width, height;
};
const Size kSizes[] = {{61, 37}, {1920, 1080}};

struct Layout {
    const char* name;
    zm::WorldLayout layout;
};
const Layout kLayouts[] = {{"top down", {}}, {"bottom up", {0, true}}, {"padded", {64, false}}};

std::string Named(const Size& size, const Layout& layout) {
    return std::to_string(size.width) + "x" + std::to_string(size.height) + ", " + layout.name;
}

// A layer whose every byte differs from its neighbours', so that a copy from the wrong place
// shows.
std::unique_ptr<zm::World> Layer(const Size& size) {
    auto layer = std::make_unique<zm::World>(size.width, size.height, PF_PixelFormat_ARGB32);
    for (A_long y = 0; y < size.height; ++y) {
        std::byte* row = layer->Row(y);
        for (A_long i = 0; i < 4 * size.width; ++i) row[i] = static_cast<std::byte>(i * 7 + y * 13 + 1);
    }
    return layer;
}

class HostWorldsTest : public ::testing::Test {
protected:
    zm::Host host_{zm::NoModule{}, 4};
    const zm::ParamValues values_{{}, 1, 1};
    const zm::TimeBase time_;
};

TEST_F(HostWorldsTest, CheckinCatchesAWriteToAnyByteOfTheLayerPixels) {
    // Where the effect writes in the world it was handed, from its first pixel byte.
    enum class Where { Nowhere, FirstByte, LastByteOfTheLastRow, PaddingOfTheMiddleRow, BeforeTheFirstRow };
    const struct {
        const char* name;
        Where where;
    } writes[] = {{"nothing written", Where::Nowhere},
                  {"the first pixel byte", Where::FirstByte},
                  {"the last pixel byte of the last row", Where::LastByteOfTheLastRow},
                  {"the padding past the middle row", Where::PaddingOfTheMiddleRow},
                  {"the guard before the first row in memory", Where::BeforeTheFirstRow}};
    for (const Size& size : kSizes) {
        const std::unique_ptr<zm::World> layer = Layer(size);
        for (const Layout& layout : kLayouts) {
            for (const auto& write : writes) {
                const std::string what = Named(size, layout) + ", " + write.name;
                zm::Checkouts checkouts(values_, time_, *layer, host_.injected(), {}, layout.layout,
                                        host_.worlds());
                checkouts.BeginCommand();
                PF_RenderRequest request{};
                request.rect = {3, 2, size.width - 5, size.height - 1};
                PF_CheckoutResult result{};
                ASSERT_EQ(checkouts.CheckoutLayer(0, 7, &request, 0, 1, 1, &result), PF_Err_NONE) << what;
                PF_EffectWorld* pixels = nullptr;
                ASSERT_EQ(checkouts.CheckoutLayerPixels(7, &pixels), PF_Err_NONE) << what;
                ASSERT_NE(pixels, nullptr) << what;
                ASSERT_EQ(pixels->width, size.width - 8) << what;
                ASSERT_EQ(pixels->height, size.height - 3) << what;
                auto* data = reinterpret_cast<std::byte*>(pixels->data);
                auto row = [&](A_long y) { return data + static_cast<ptrdiff_t>(y) * pixels->rowbytes; };
                bool handedRight = true;
                for (A_long y = 0; y < pixels->height; ++y) {
                    handedRight &= std::memcmp(row(y), layer->Row(y + 2) + 4 * 3, 4 * pixels->width) == 0;
                }
                EXPECT_TRUE(handedRight) << what << ": the pixels are not the granted rectangle of the layer";
                std::byte* firstInMemory = layout.layout.bottomUp ? row(pixels->height - 1) : row(0);
                switch (write.where) {
                    case Where::Nowhere: break;
                    case Where::FirstByte: row(0)[0] ^= std::byte{1}; break;
                    case Where::LastByteOfTheLastRow:
                        row(pixels->height - 1)[4 * pixels->width - 1] ^= std::byte{0x80};
                        break;
                    case Where::PaddingOfTheMiddleRow:
                        row(pixels->height / 2)[4 * pixels->width] ^= std::byte{1};
                        break;
                    case Where::BeforeTheFirstRow: firstInMemory[-1] ^= std::byte{1}; break;
                }
                EXPECT_EQ(checkouts.CheckinLayerPixels(7), PF_Err_NONE) << what;
                const std::vector<std::string> leftovers = checkouts.Leftovers();
                const std::vector<std::string> expected =
                    write.where == Where::Nowhere
                        ? std::vector<std::string>{}
                        : std::vector<std::string>{"layer pixels of checkout id 7 were written to"};
                EXPECT_EQ(leftovers, expected) << what;
            }
        }
    }
}

TEST_F(HostWorldsTest, AWorldOnTheBufferOfOneScribbledOverIsClearAndPatterned) {
    for (const Size& size : kSizes) {
        for (const Layout& layout : kLayouts) {
            const std::string what = Named(size, layout);
            const PF_PixelPtr before = [&] {
                zm::World gone(size.width, size.height, PF_PixelFormat_ARGB32, layout.layout, host_.worlds());
                const size_t stride = static_cast<size_t>(std::abs(gone.def()->rowbytes));
                for (A_long y = 0; y < size.height; ++y) std::memset(gone.Row(y), 0x5C, stride);
                return gone.def()->data;
            }();
            const zm::World world(size.width, size.height, PF_PixelFormat_ARGB32, layout.layout,
                                  host_.worlds());
            ASSERT_EQ(world.def()->data, before)
                << what << ": the world did not take the buffer of the one gone";
            bool clear = true;
            for (A_long y = 0; y < size.height; ++y) {
                for (A_long i = 0; i < 4 * size.width; ++i) clear &= world.Row(y)[i] == std::byte{0};
            }
            EXPECT_TRUE(clear) << what;
            EXPECT_TRUE(world.PaddingIntact()) << what;
        }
    }
}

}  // namespace
