#pragma once

#include <array>
#include <cstdint>
#include <random>

/** The generator the sources draw from on the audio thread (the accent keeps its own). Seeded
    from the system at construction; seed() restarts it from a fixed value so that tests repeat.
*/
class SharedRandom
{
public:
    SharedRandom()
    {
        std::random_device device ("/dev/urandom");
        std::array<std::uint32_t, 624> words;

        for (auto& w : words)
            w = device();

        std::seed_seq seq (words.begin(), words.end());
        generator.seed (seq);
    }

    void seed (std::uint32_t value)
    {
        generator.seed (value);
        uniform.reset();
    }

    /** A uniform draw in [0, 1). */
    float next() noexcept { return uniform (generator); }

    /** The generator itself, for draws of other distributions. */
    std::mt19937& engine() noexcept { return generator; }

private:
    std::mt19937 generator;
    std::uniform_real_distribution<float> uniform { 0.0f, 1.0f };
};
