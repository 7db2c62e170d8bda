#include "platform/MaskLayers.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Layer {
    int dx, dy;
};

// What a rebuild must equal: the base copied whole, then every layer drawn.
plat::Mask built_the_long_way(const plat::Mask& base, const plat::Mask& layer, const std::vector<Layer>& at)
{
    plat::Mask out = base;
    for (const auto& l : at)
        out.draw(layer, l.dx, l.dy);
    return out;
}

// Rebuilds over a changing scene: layers move every time, and between rebuilds the base gets a crater,
// or the result is written to by someone else, or replaced; each rebuild must still be exact.
TEST(MaskLayers, EveryRebuildEqualsTheBaseWithItsLayersWhateverChangedInBetween)
{
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> x(-30, 200), y(-30, 100), what(0, 5);
    plat::Mask base(190, 90);
    for (int r = 60; r < 90; ++r)
        for (int c = 0; c < 190; ++c)
            base.set_at(c, r, (c * 7 + r) % 5 != 0);
    const plat::Mask layer(24, 28, true);
    plat::MaskLayers layers;
    plat::Mask solid;
    for (int round = 0; round < 200; ++round) {
        switch (what(gen)) {
        case 0:
            base.set_at(x(gen), y(gen), false); // a crater between two rebuilds
            break;
        case 1:
            solid.set_at(x(gen), y(gen)); // the result changed behind the builder's back
            break;
        case 2:
            solid = plat::Mask(190, 90, true);
            break;
        default:
            break; // most rebuilds follow each other untouched
        }
        std::vector<Layer> at;
        for (int k = 0; k < 3; ++k)
            at.push_back({x(gen), y(gen)});
        layers.reset(solid, base);
        for (const auto& l : at)
            layers.draw(solid, layer, l.dx, l.dy);
        ASSERT_EQ(solid, built_the_long_way(base, layer, at)) << "round " << round;
    }
}

TEST(MaskLayers, ABaseOfAnotherSizeOrADrawIntoAnotherMaskIsNotMistakenForTheLastResult)
{
    plat::MaskLayers layers;
    plat::Mask solid;
    const plat::Mask small(40, 20), large(80, 30);
    const plat::Mask dot(2, 2, true);
    layers.reset(solid, small);
    layers.draw(solid, dot, 5, 5);
    layers.reset(solid, large);
    EXPECT_EQ(solid, large);

    // Drawn into a stranger: the next reset of that stranger copies the whole base.
    plat::Mask stranger(80, 30, true);
    layers.draw(stranger, dot, 0, 0);
    layers.reset(stranger, large);
    EXPECT_EQ(stranger, large);
}

} // namespace
