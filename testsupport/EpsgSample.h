#pragma once
// 199 distinct EPSG codes of PROJ's database for first-parse measurements
// and for checks that a parse's results stay as they were: about every
// 34th projected and every 11th geographic 2D system that is not
// deprecated (UTM, State Plane, national grids, feet, several projection
// methods, systems with and without a preferred WGS 84 shift,
// northing-first axes). Plain C++17.

#include <cstddef>

namespace vantorel::testing {

inline constexpr int kEpsgSampleCodes[] = {
    2000,  2035,  2074,  2112,  2164,  2215,  2251,  2285,  2326,  2360,  2394,  2429,  2463,  2499,  2533,
    2568,  2604,  2638,  2672,  2707,  2741,  2775,  2809,  2843,  2877,  2913,  2949,  2988,  3024,  3062,
    3098,  3135,  3174,  3208,  3242,  3276,  3310,  3346,  3385,  3424,  3459,  3493,  3527,  3561,  3595,
    3629,  3663,  3697,  3731,  3766,  3825,  3881,  3995,  4397,  4432,  4507,  4541,  4587,  4791,  5113,
    5183,  5297,  5362,  5536,  5643,  5825,  5938,  6081,  6115,  6933,  6343,  6398,  6432,  6466,  6500,
    6535,  6569,  6603,  6646,  6737,  6816,  6850,  6870,  7115,  7274,  7308,  7342,  7530,  7564,  7598,
    7632,  7770,  7831,  8023,  8102,  8136,  8170,  8220,  8340,  8527,  9039,  9272,  9488,  9830,  9864,
    20024, 20355, 20923, 21025, 21224, 21258, 21332, 21414, 22171, 22220, 22311, 22414, 22639, 22739, 23837,
    23890, 24381, 25831, 26714, 26755, 26797, 26898, 26938, 26973, 27210, 27397, 28409, 29188, 30163, 31171,
    31967, 32001, 32040, 32108, 32144, 32194, 32229, 32303, 32337, 32411, 32445, 32519, 32553, 32626, 32660,
    32728, 3819,  4122,  4135,  4147,  4158,  4169,  4182,  4196,  4207,  4219,  4232,  4246,  4257,  4271,
    4283,  4299,  4311,  4463,  4604,  4615,  4626,  4641,  4663,  4674,  4687,  4698,  4709,  4720,  4732,
    4743,  4754,  4765,  4813,  4903,  5340,  5489,  6318,  6894,  7136,  8086,  8431,  8949,  8982,  8993,
    9012,  9061,  9140,  9372,
};
inline constexpr std::size_t kEpsgSampleSize = sizeof kEpsgSampleCodes / sizeof kEpsgSampleCodes[0];
static_assert(kEpsgSampleSize == 199, "199 codes");

} // namespace vantorel::testing
