// SPDX-License-Identifier: MIT
#include "astro/nutation.h"

#include <array>
#include <cmath>

namespace astro::nutation {

namespace {

// One luni-solar term: the multiples of l, l', F, D and Omega in its argument,
// and its coefficients in 0.1 microarcsecond (and the same per Julian century):
//   dpsi += (ps + pst T) sin(argument) + pc cos(argument)
//   deps += (ec + ect T) cos(argument) + es sin(argument)
struct LuniSolarTerm {
  std::array<int, 5> multiples;
  double ps, pst, pc;
  double ec, ect, es;
};

// McCarthy and Luzum (2003), IAU 2000B: the 77 terms, largest first.
// clang-format off
constexpr LuniSolarTerm luni_solar_terms[] = {
    // l  l'  F   D   Om         ps      pst      pc         ec    ect     es
    {{ 0,  0,  0,  0,  1}, -172064161, -174666,  33386,  92052331,  9086, 15377},
    {{ 0,  0,  2, -2,  2},  -13170906,   -1675, -13696,   5730336, -3015, -4587},
    {{ 0,  0,  2,  0,  2},   -2276413,    -234,   2796,    978459,  -485,  1374},
    {{ 0,  0,  0,  0,  2},    2074554,     207,   -698,   -897492,   470,  -291},
    {{ 0,  1,  0,  0,  0},    1475877,   -3633,  11817,     73871,  -184, -1924},
    {{ 0,  1,  2, -2,  2},    -516821,    1226,   -524,    224386,  -677,  -174},
    {{ 1,  0,  0,  0,  0},     711159,      73,   -872,     -6750,     0,   358},
    {{ 0,  0,  2,  0,  1},    -387298,    -367,    380,    200728,    18,   318},
    {{ 1,  0,  2,  0,  2},    -301461,     -36,    816,    129025,   -63,   367},
    {{ 0, -1,  2, -2,  2},     215829,    -494,    111,    -95929,   299,   132},
    {{ 0,  0,  2, -2,  1},     128227,     137,    181,    -68982,    -9,    39},
    {{-1,  0,  2,  0,  2},     123457,      11,     19,    -53311,    32,    -4},
    {{-1,  0,  0,  2,  0},     156994,      10,   -168,     -1235,     0,    82},
    {{ 1,  0,  0,  0,  1},      63110,      63,     27,    -33228,     0,    -9},
    {{-1,  0,  0,  0,  1},     -57976,     -63,   -189,     31429,     0,   -75},
    {{-1,  0,  2,  2,  2},     -59641,     -11,    149,     25543,   -11,    66},
    {{ 1,  0,  2,  0,  1},     -51613,     -42,    129,     26366,     0,    78},
    {{-2,  0,  2,  0,  1},      45893,      50,     31,    -24236,   -10,    20},
    {{ 0,  0,  0,  2,  0},      63384,      11,   -150,     -1220,     0,    29},
    {{ 0,  0,  2,  2,  2},     -38571,      -1,    158,     16452,   -11,    68},
    {{ 0, -2,  2, -2,  2},      32481,       0,      0,    -13870,     0,     0},
    {{-2,  0,  0,  2,  0},     -47722,       0,    -18,       477,     0,   -25},
    {{ 2,  0,  2,  0,  2},     -31046,      -1,    131,     13238,   -11,    59},
    {{ 1,  0,  2, -2,  2},      28593,       0,     -1,    -12338,    10,    -3},
    {{-1,  0,  2,  0,  1},      20441,      21,     10,    -10758,     0,    -3},
    {{ 2,  0,  0,  0,  0},      29243,       0,    -74,      -609,     0,    13},
    {{ 0,  0,  2,  0,  0},      25887,       0,    -66,      -550,     0,    11},
    {{ 0,  1,  0,  0,  1},     -14053,     -25,     79,      8551,    -2,   -45},
    {{-1,  0,  0,  2,  1},      15164,      10,     11,     -8001,     0,    -1},
    {{ 0,  2,  2, -2,  2},     -15794,      72,    -16,      6850,   -42,    -5},
    {{ 0,  0, -2,  2,  0},      21783,       0,     13,      -167,     0,    13},
    {{ 1,  0,  0, -2,  1},     -12873,     -10,    -37,      6953,     0,   -14},
    {{ 0, -1,  0,  0,  1},     -12654,      11,     63,      6415,     0,    26},
    {{-1,  0,  2,  2,  1},     -10204,       0,     25,      5222,     0,    15},
    {{ 0,  2,  0,  0,  0},      16707,     -85,    -10,       168,    -1,    10},
    {{ 1,  0,  2,  2,  2},      -7691,       0,     44,      3268,     0,    19},
    {{-2,  0,  2,  0,  0},     -11024,       0,    -14,       104,     0,     2},
    {{ 0,  1,  2,  0,  2},       7566,     -21,    -11,     -3250,     0,    -5},
    {{ 0,  0,  2,  2,  1},      -6637,     -11,     25,      3353,     0,    14},
    {{ 0, -1,  2,  0,  2},      -7141,      21,      8,      3070,     0,     4},
    {{ 0,  0,  0,  2,  1},      -6302,     -11,      2,      3272,     0,     4},
    {{ 1,  0,  2, -2,  1},       5800,      10,      2,     -3045,     0,    -1},
    {{ 2,  0,  2, -2,  2},       6443,       0,     -7,     -2768,     0,    -4},
    {{-2,  0,  0,  2,  1},      -5774,     -11,    -15,      3041,     0,    -5},
    {{ 2,  0,  2,  0,  1},      -5350,       0,     21,      2695,     0,    12},
    {{ 0, -1,  2, -2,  1},      -4752,     -11,     -3,      2719,     0,    -3},
    {{ 0,  0,  0, -2,  1},      -4940,     -11,    -21,      2720,     0,    -9},
    {{-1, -1,  0,  2,  0},       7350,       0,     -8,       -51,     0,     4},
    {{ 2,  0,  0, -2,  1},       4065,       0,      6,     -2206,     0,     1},
    {{ 1,  0,  0,  2,  0},       6579,       0,    -24,      -199,     0,     2},
    {{ 0,  1,  2, -2,  1},       3579,       0,      5,     -1900,     0,     1},
    {{ 1, -1,  0,  0,  0},       4725,       0,     -6,       -41,     0,     3},
    {{-2,  0,  2,  0,  2},      -3075,       0,     -2,      1313,     0,    -1},
    {{ 3,  0,  2,  0,  2},      -2904,       0,     15,      1233,     0,     7},
    {{ 0, -1,  0,  2,  0},       4348,       0,    -10,       -81,     0,     2},
    {{ 1, -1,  2,  0,  2},      -2878,       0,      8,      1232,     0,     4},
    {{ 0,  0,  0,  1,  0},      -4230,       0,      5,       -20,     0,    -2},
    {{-1, -1,  2,  2,  2},      -2819,       0,      7,      1207,     0,     3},
    {{-1,  0,  2,  0,  0},      -4056,       0,      5,        40,     0,    -2},
    {{ 0, -1,  2,  2,  2},      -2647,       0,     11,      1129,     0,     5},
    {{-2,  0,  0,  0,  1},      -2294,       0,    -10,      1266,     0,    -4},
    {{ 1,  1,  2,  0,  2},       2481,       0,     -7,     -1062,     0,    -3},
    {{ 2,  0,  0,  0,  1},       2179,       0,     -2,     -1129,     0,    -2},
    {{-1,  1,  0,  1,  0},       3276,       0,      1,        -9,     0,     0},
    {{ 1,  1,  0,  0,  0},      -3389,       0,      5,        35,     0,    -2},
    {{ 1,  0,  2,  0,  0},       3339,       0,    -13,      -107,     0,     1},
    {{-1,  0,  2, -2,  1},      -1987,       0,     -6,      1073,     0,    -2},
    {{ 1,  0,  0,  0,  2},      -1981,       0,      0,       854,     0,     0},
    {{-1,  0,  0,  1,  0},       4026,       0,   -353,      -553,     0,  -139},
    {{ 0,  0,  2,  1,  2},       1660,       0,     -5,      -710,     0,    -2},
    {{-1,  0,  2,  4,  2},      -1521,       0,      9,       647,     0,     4},
    {{-1,  1,  0,  1,  1},       1314,       0,      0,      -700,     0,     0},
    {{ 0, -2,  2, -2,  1},      -1283,       0,      0,       672,     0,     0},
    {{ 1,  0,  2,  2,  1},      -1331,       0,      8,       663,     0,     4},
    {{-2,  0,  2,  2,  2},       1383,       0,     -2,      -594,     0,    -2},
    {{-1,  0,  0,  0,  2},       1405,       0,      4,      -610,     0,     2},
    {{ 1,  1,  2, -2,  2},       1290,       0,      0,      -556,     0,     0},
};
// clang-format on

// The fundamental arguments l, l', F, D, Omega of Simon et al. (1994) taken
// linear in T, as IAU 2000B takes them: arcseconds at J2000 and per Julian century.
struct Argument {
  double at_j2000;
  double per_century;
};
constexpr std::array<Argument, 5> fundamental_arguments = {{
    {485868.249036, 1717915923.2178},  // l, the Moon's mean anomaly
    {1287104.79305, 129596581.0481},   // l', the Sun's mean anomaly
    {335779.526232, 1739527262.8478},  // F, the Moon's mean argument of latitude
    {1072260.70369, 1602961601.2090},  // D, the Moon's mean elongation from the Sun
    {450160.398036, -6962890.5431},    // Omega, the mean longitude of the Moon's node
}};

constexpr double unit = arcseconds_to_radians / 1e7;  // 0.1 microarcsecond, radians
constexpr double full_circle = 1296000;               // arcseconds

}  // namespace

std::vector<std::vector<cosine_series::Term>> iau2000b_series() {
  std::vector<std::vector<cosine_series::Term>> series(4);  // psi_0, psi_1, eps_0, eps_1
  for (const LuniSolarTerm& term : luni_solar_terms) {
    double phase = 0;      // radians
    double frequency = 0;  // radians per century
    for (std::size_t i = 0; i < 5; ++i) {
      const Argument& argument = fundamental_arguments[i];
      phase +=
          term.multiples[i] * std::fmod(argument.at_j2000, full_circle) * arcseconds_to_radians;
      frequency += term.multiples[i] * argument.per_century * arcseconds_to_radians;
    }
    const double sine = phase - M_PI / 2;  // sin x = cos(x - pi/2)
    const auto add = [frequency](std::vector<cosine_series::Term>& to, double coefficient,
                                 double term_phase) {
      if (coefficient != 0) {
        to.push_back({coefficient * unit, term_phase, frequency});
      }
    };
    add(series[0], term.ps, sine);
    add(series[0], term.pc, phase);
    add(series[1], term.pst, sine);
    add(series[2], term.ec, phase);
    add(series[2], term.es, sine);
    add(series[3], term.ect, phase);
  }
  return series;
}

}  // namespace astro::nutation
