#include "modulation/Rates.h"

// Every entry below is stored in presets only through the position a knob selects: never change,
// reorder or remove one.

const std::array<float, 13> rates {
    64.0f, 32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 4.0f / 3.0f, 1.0f, 0.5f, 1.0f / 3.0f, 0.25f, 0.125f, 0.0625f
};

const std::array<const char*, 13> rate_names {
    "16 bar", "8 bar", "4 bar", "2 bar", "1 bar", "1/2", "1/3", "1/4", "1/8", "1/12", "1/16", "1/32", "1/64"
};

// Written as (16 / 60) / 2^k, evaluated in float: the halvings are exact, so each entry is the
// float nearest to its true value.
const std::array<float, 10> phaserRates {
    (16.0f / 60.0f),
    (16.0f / 60.0f) / 2.0f,
    (16.0f / 60.0f) / 4.0f,
    (16.0f / 60.0f) / 8.0f,
    (16.0f / 60.0f) / 16.0f,
    (16.0f / 60.0f) / 32.0f,
    (16.0f / 60.0f) / 64.0f,
    (16.0f / 60.0f) / 128.0f,
    (16.0f / 60.0f) / 256.0f,
    (16.0f / 60.0f) / 512.0f
};

const std::array<const char*, 10> phaser_rate_names {
    "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars", "4 bars", "8 bars"
};

const std::array<float, 15> delayRates {
    3.75f, 5.625f, 7.5f, 11.25f, 15.0f, 22.5f, 30.0f, 45.0f, 60.0f, 90.0f, 120.0f, 180.0f, 240.0f, 360.0f, 480.0f
};

const std::array<const char*, 15> delay_rate_names {
    "1/64", "1/64 dot", "1/32", "1/32 dot", "1/16", "1/16 dot", "1/8", "1/8 dot",
    "1/4", "1/4 dot", "1/2", "1/2 dot", "1 bar", "1 bar dot", "2 bars"
};

const std::array<EuclideanPattern, 21> patterns { { { 1, 1 }, { 3, 4 }, { 2, 5 }, { 3, 5 }, { 4, 5 }, { 4, 6 }, { 5, 6 }, { 4, 7 }, { 5, 7 }, { 3, 8 }, { 5, 8 }, { 7, 8 }, { 4, 9 }, { 4, 11 }, { 7, 11 }, { 8, 11 }, { 9, 11 }, { 7, 12 }, { 11, 15 }, { 13, 15 }, { 9, 16 } } };

const std::array<EuclideanPattern, 29> accent_patterns { { { 1, 1 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 1, 5 }, { 2, 5 }, { 3, 5 }, { 4, 5 }, { 1, 6 }, { 4, 6 }, { 1, 7 }, { 3, 7 }, { 4, 7 }, { 5, 7 }, { 1, 8 }, { 3, 8 }, { 5, 8 }, { 7, 8 }, { 1, 9 }, { 4, 9 }, { 1, 11 }, { 4, 11 }, { 7, 11 }, { 1, 12 }, { 7, 12 }, { 1, 15 }, { 7, 15 }, { 1, 16 }, { 9, 16 } } };
