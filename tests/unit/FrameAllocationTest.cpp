// Drawing a frame must not allocate once the first frames are drawn: this
// program counts every allocation made through operator new.
#include "assets/Catalogue.h"
#include "assets/DXImageList.h"
#include "assets/Fonts.h"
#include "compose/FrameComposer.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

TEST(FrameAllocation, ComposingAllocatesNothingAfterTheFirstFrames)
{
    // At every pixel ratio: the pictures and texts are made for it before the frames.
    for (qreal ratio : {1.0, 1.5, 2.0}) {
        TDXImageList scenery(SceneryCatalogue());
        TDXImageList dogs(DogCatalogue());
        scenery.Build(ratio);
        dogs.Build(ratio);
        QImage surface((QSizeF(640, 480) * ratio).toSize(), QImage::Format_RGB32);
        QPainter painter(&surface);
        FrameComposer composer(GameFontFamily());
        composer.SetPixelRatio(ratio);
        const ScenePictures pictures{scenery.Sources(), dogs.Sources()};

        GameState state;
        state.Dogs = {TDog{250, 100, false}, TDog{300, 400, true}};
        state.DroppingX = 300;
        state.DroppingY = 200;
        auto frame = [&](int i) {
            state.Score = i % 2 == 0 ? -10 * i : 10 * i;  // numbers of every length, either sign
            state.Dashes[0] = 50 + i % 500;
            composer.Compose({painter}, state, pictures, i % 120);
        };
        for (int i = 0; i < 3; ++i)
            frame(i);
        const long before = allocations.load();
        for (int i = 3; i < 300; ++i)
            frame(i);
        EXPECT_EQ(allocations.load() - before, 0) << ratio;
    }
}
