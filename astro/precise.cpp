// SPDX-License-Identifier: MIT
#include "astro/precise.h"

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <cmath>

#include "astro/constellation.h"
#include "astro/cosine_series.h"
#include "astro/delta_t.h"
#include "astro/magnitude_model.h"

namespace astro::precise {

namespace {

using Vector = std::array<double, 3>;

constexpr double seconds_per_day = 86400;  // s
constexpr double radians_per_degree = M_PI / 180;
constexpr double light_day = ERFA_DC;                // AU/day, the speed of light
constexpr double light_time_per_au = 1 / light_day;  // days

double dot(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double norm(const Vector& a) {
  return std::sqrt(dot(a, a));
}
Vector unit(const Vector& a) {
  const double inverse = 1 / norm(a);
  return Vector{a[0] * inverse, a[1] * inverse, a[2] * inverse};
}

// Where the planet was when the light that reaches the observer left it.
struct LightTime {
  Vector planet;      // AU, the planet's heliocentric position at tt - tau
  Vector geocentric;  // AU, from the observer at tt to the planet at tt - tau (barycentric)
  double tau;         // days
};

// The light time from the planet whose heliocentric position is `planet` (a
// track in TT) to an observer at `observer` (heliocentric, AU) at `tt`, the
// Sun moving at `sun_velocity` (barycentric, AU/day) meanwhile, so that the
// vector from the observer to the planet is the barycentric one:
//   |P(tt - tau) - observer - sun_velocity tau| = c tau.
// tau_0 from the planet at tt, then the planet and its velocity at tt - tau_0,
// along which tau settles to 1e-12 day: P(tt - tau) = P(tt - tau_0) - V (tau -
// tau_0), tau - tau_0 being what the motion along the line of sight changes
// over tau_0 (under 4e-6 day for Mercury, 3e-5 for Neptune), which leaves under
// 2e-14 AU of the acceleration out.
LightTime light_time(detail::Track& planet, const Vector& observer, const Vector& sun_velocity,
                     double tt) {
  Vector at_tt{};
  planet.at(tt, at_tt, nullptr);
  const auto from_observer = [&](const Vector& p, double tau) {
    return Vector{p[0] - observer[0] - sun_velocity[0] * tau,
                  p[1] - observer[1] - sun_velocity[1] * tau,
                  p[2] - observer[2] - sun_velocity[2] * tau};
  };
  const double first = norm(from_observer(at_tt, 0)) * light_time_per_au;
  Vector at_first{};
  Vector velocity{};
  planet.at(tt - first, at_first, &velocity);
  LightTime sighted{at_first, from_observer(at_first, first), first};
  constexpr int most_iterations = 10;
  constexpr double tolerance = 1e-12;  // days
  for (int i = 0; i < most_iterations; ++i) {
    const double back = sighted.tau - first;  // days before tt - first
    for (std::size_t c = 0; c < 3; ++c) {
      sighted.planet[c] = at_first[c] - velocity[c] * back;
    }
    sighted.geocentric = from_observer(sighted.planet, sighted.tau);
    const double next = norm(sighted.geocentric) * light_time_per_au;
    const bool settled = std::abs(next - sighted.tau) < tolerance;
    sighted.tau = next;
    if (settled) {
      break;
    }
  }
  return sighted;
}

// The direction `direction` (unit, from the observer to the planet) bent by the
// Sun's gravity, the planet at `planet` and the observer at `observer`
// (heliocentric, AU): ERFA's eraLd for the Sun's mass, with the limiter ERFA's
// eraLdsun takes for the Sun: the deflection is held back within some 5' of
// the Sun's centre, inside its disk, and falls to zero there.
Vector deflected_by_the_sun(const Vector& direction, const Vector& planet, const Vector& observer) {
  constexpr double sun_mass = 1.0;  // in solar masses
  const double sun_distance = norm(observer);
  const double deflection_limiter = 1e-6 / std::max(sun_distance * sun_distance, 1.0);
  double p[3] = {direction[0], direction[1], direction[2]};
  const Vector q_unit = unit(planet);
  const Vector e_unit = unit(observer);
  double q[3] = {q_unit[0], q_unit[1], q_unit[2]};
  double e[3] = {e_unit[0], e_unit[1], e_unit[2]};
  double deflected[3];
  eraLd(sun_mass, p, q, e, norm(observer), deflection_limiter, deflected);
  return Vector{deflected[0], deflected[1], deflected[2]};
}

// The direction `direction` (unit) as seen by an observer moving at `velocity`
// (barycentric, AU/day) at `sun_distance` AU from the Sun: the aberration of
// ERFA's eraAb, relativistic, with the gravitational dilation at that distance.
Vector aberrated(const Vector& direction, const Vector& velocity, double sun_distance) {
  double v[3] = {velocity[0] * light_time_per_au, velocity[1] * light_time_per_au,
                 velocity[2] * light_time_per_au};                              // in units of c
  const double bm1 = std::sqrt(1 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));  // 1/Lorentz
  double p[3] = {direction[0], direction[1], direction[2]};
  double moved[3];
  eraAb(p, v, sun_distance, bm1, moved);
  return Vector{moved[0], moved[1], moved[2]};
}

// The Sun's direction (unit, barycentric axes) from an observer at `observer`
// (heliocentric, AU) at TT, the Sun moving at `sun_velocity` (barycentric,
// AU/day): the Sun at TT - tau, |-observer - sun_velocity tau| = c tau, which
// three steps from tau = |observer| / c settle to 1e-15 day (the Sun moves
// 1e-8 AU in its light time).
Vector sun_sighted(const Vector& observer, const Vector& sun_velocity) {
  double tau = norm(observer) / light_day;
  Vector toward{};
  for (int i = 0; i < 3; ++i) {
    toward = Vector{-observer[0] - sun_velocity[0] * tau, -observer[1] - sun_velocity[1] * tau,
                    -observer[2] - sun_velocity[2] * tau};
    tau = norm(toward) / light_day;
  }
  return unit(toward);
}

// `v` turned about the x and the z axis by the angle whose sine and cosine are
// s and c, as ERFA's eraRx and eraRz turn a frame.
Vector turned_about_x(const Vector& v, double s, double c) {
  return Vector{v[0], c * v[1] + s * v[2], -s * v[1] + c * v[2]};
}
Vector turned_about_z(const Vector& v, double s, double c) {
  return Vector{c * v[0] + s * v[1], -s * v[0] + c * v[1], v[2]};
}

// The GCRS vector `gcrs` in the true equator and equinox of date at `tt` (days,
// TT): IAU 2006 precession (the Fukushima-Williams angles of ERFA's eraPfw06,
// the frame bias in them) with the nutation added to two of them, turned as
// eraFw2m's matrix turns it, which is how eraPn06 forms its
// bias-precession-nutation matrix:
//   R1(-(epsilon_A + Delta epsilon)) R3(-(psi + Delta psi)) R1(phi) R3(gamma),
// the four sines and cosines taken at once. Returns the mean obliquity of date
// (radians) in `mean_obliquity`.
//
// Reference:
//   Wallace, P. T. and Capitaine, N., Astron. Astrophys. 459, 981 (2006): the
//   Fukushima-Williams angles and the matrix from them.
Vector to_true_equator_and_equinox(const Vector& gcrs, double tt, double in_longitude,
                                   double in_obliquity, double* mean_obliquity) {
  double gamb = 0, phib = 0, psib = 0, epsa = 0;  // radians
  eraPfw06(tt, 0, &gamb, &phib, &psib, &epsa);
  const double angles[4] = {gamb, phib, -(psib + in_longitude), -(epsa + in_obliquity)};
  double turns[8];  // cosine, sine of each
  (cosine_series::detail::vector_kernels_available()
       ? cosine_series::detail::phase_vector
       : cosine_series::detail::phase)(angles, 4, turns);
  Vector v = turned_about_z(gcrs, turns[1], turns[0]);
  v = turned_about_x(v, turns[3], turns[2]);
  v = turned_about_z(v, turns[5], turns[4]);
  v = turned_about_x(v, turns[7], turns[6]);
  if (mean_obliquity != nullptr) {
    *mean_obliquity = epsa;
  }
  return v;
}

// The unit vector of right ascension `ra` and declination `dec` (degrees).
Vector direction(double ra, double dec) {
  double unit[3];
  eraS2c(ra * radians_per_degree, dec * radians_per_degree, unit);
  return Vector{unit[0], unit[1], unit[2]};
}

// The planetocentric latitude, degrees, of the point under the direction `toward`
// (from the planet) on a planet whose north pole points along `pole` (unit).
double latitude_under(const Vector& pole, const Vector& toward) {
  return std::asin(dot(pole, toward) / norm(toward)) / radians_per_degree;
}

// The poles of the two planets whose tilt enters their magnitude, ICRS, at J2000
// (Saturn's moves 0.04 degree a century, which changes its magnitude by less
// than 0.001): IAU Working Group on Cartographic Coordinates and Rotational
// Elements, Archinal et al. 2011, Celest. Mech. Dyn. Astr. 109, 101, table 1.
const Vector& saturn_pole() {
  static const Vector pole = direction(40.589, 83.537);
  return pole;
}
const Vector& uranus_pole() {
  static const Vector pole = direction(257.311, -15.175);
  return pole;
}

// The Sun's apparent place at the instant `julian_day_ut` (days, UT) from
// the segments of the Earth, the Sun's barycentric velocity and the nutation
// (SunEphemeris's, or a planet's Ephemeris's own): the chain SunEphemeris
// documents.
ApparentVector sun_chain(double julian_day_ut, detail::Track& earth_track,
                         detail::Track& sun_velocity_track, detail::Track& nutation_track,
                         Sighting* sighted = nullptr) {
  const double year = decimal_year(julian_day_ut);
  const double tt = julian_day_ut + delta_t_seconds(year) / seconds_per_day;

  Vector earth{};       // AU, heliocentric, ICRS axes
  Vector earth_rate{};  // AU/day
  earth_track.at(tt, earth, &earth_rate);
  Vector sun_velocity{};  // AU/day, barycentric
  sun_velocity_track.at(tt, sun_velocity, nullptr);

  // Light time: from the Earth at tt to the Sun at tt - tau, the Sun's centre
  // moved back along its barycentric velocity: -earth - sun_velocity tau.
  Vector toward{};
  double tau = 0;  // days
  constexpr int most_iterations = 10;
  constexpr double tolerance = 1e-12;  // days
  for (int i = 0; i < most_iterations; ++i) {
    for (std::size_t c = 0; c < 3; ++c) toward[c] = -earth[c] - sun_velocity[c] * tau;
    const double next = norm(toward) / light_day;
    const bool settled = std::abs(next - tau) < tolerance;
    tau = next;
    if (settled) break;
  }
  const double distance = norm(toward);  // AU
  const Vector earth_velocity = {earth_rate[0] + sun_velocity[0], earth_rate[1] + sun_velocity[1],
                                 earth_rate[2] + sun_velocity[2]};  // AU/day, barycentric
  const Vector apparent_direction = aberrated(unit(toward), earth_velocity, norm(earth));
  Vector angles{};  // radians: nutation in longitude, in obliquity
  nutation_track.at(tt, angles, nullptr);
  double mean_obliquity = 0;  // radians
  const Vector of_date =
      to_true_equator_and_equinox(apparent_direction, tt, angles[0], angles[1], &mean_obliquity);
  double ra = 0, dec = 0;  // radians
  double in[3] = {of_date[0], of_date[1], of_date[2]};
  eraC2s(in, &ra, &dec);

  constexpr double hours_per_radian = 12 / M_PI;
  ApparentVector result{};
  result.place = ApparentPlace{eraAnp(ra) * hours_per_radian, dec / radians_per_degree, 0,
                               sun_magnitude(distance), distance};
  result.true_of_date = {of_date[0] * distance, of_date[1] * distance, of_date[2] * distance};
  result.terrestrial_time = tt;
  result.nutation = Nutation{angles[0], angles[1], mean_obliquity};
  if (sighted != nullptr) {
    sighted->astrometric = unit(toward);
    sighted->heliocentric_distance = 0;
    sighted->light_time = tau;
    sighted->planet_direction = apparent_direction;
    sighted->sun_direction = apparent_direction;
  }
  return result;
}

// The true obliquity of date at the instant `julian_day_ut` (days, UT) from
// the nutation segments `nutation_track`, with its rate: the mean obliquity
// falls by 47" a century, its rate taken by the difference over two days.
Obliquity obliquity_of_date(double julian_day_ut, detail::Track& nutation_track) {
  const double tt = julian_day_ut + delta_t_seconds(decimal_year(julian_day_ut)) / seconds_per_day;
  Vector angles{};  // radians: nutation in longitude, in obliquity
  Vector rates{};   // radians per day
  nutation_track.at(tt, angles, &rates);
  const double mean_rate = (eraObl06(tt + 1, 0) - eraObl06(tt - 1, 0)) / 2;
  return Obliquity{eraObl06(tt, 0) + angles[1], mean_rate + rates[1]};
}

}  // namespace

bool covers(double julian_day_ut) {
  return julian_day_ut >= first_julian_day && julian_day_ut < last_julian_day + 1;
}

Spacing spacing(PlanetIndex planet) {
  // Chosen so the interpolated place keeps within 1 milliarcsecond of the direct
  // series at the planet's least distance from the Earth (the test holds it),
  // with the fewest series calls a day: Mercury's is the quickest motion, and
  // the Earth's carries the Moon's 27-day pull, so its track is the same short
  // one for every planet. Taking that pull out first (with ERFA's eraMoon98)
  // would leave 6e-9 AU of it in the interpolated Earth, under 1 mas only from
  // Jupiter outwards, and would cost 3 microseconds at every instant.
  // Mercury's 32 nodes over 64 days keep 0.44 mas. The places the segments
  // give are held to those recorded with these spacings
  // (tests/astro/precise_recorded_places.h): another spacing moves them by its
  // own interpolation error, up to that much. A segment's sums cost by the
  // Chebyshev coefficients its terms reach (astro/cosine_series.h), which grow
  // with the segment's length, not by its nodes.
  switch (planet) {
    case 1:
      return {64, 32, 32, 18};
    case 2:
      return {64, 12, 32, 18};
    case 3:
      return {128, 18, 32, 18};
    case 4:
      return {128, 16, 32, 18};
    case 5:
      return {128, 20, 32, 18};
    case 6:
      return {256, 30, 32, 18};
    default:
      return {256, 22, 32, 18};
  }
}

double Nutation::equation_of_the_equinoxes() const {
  return in_longitude * std::cos(mean_obliquity);
}

Ephemeris::Ephemeris(PlanetIndex planet, Series series)
    : planet_index_(planet),
      planet_(detail::heliocentric_sampler(planet, spacing(planet).planet_days,
                                           spacing(planet).planet_nodes),
              spacing(planet).planet_days, spacing(planet).planet_nodes, series),
      earth_(
          detail::heliocentric_sampler(0, spacing(planet).earth_days, spacing(planet).earth_nodes),
          spacing(planet).earth_days, spacing(planet).earth_nodes, series),
      // The inner planets' pull has Mercury's 88-day period in it: 16 nodes over
      // 256 days keep within 3e-9 AU/day of the pull itself.
      sun_velocity_(detail::sun_velocity_sampler(series), 256, 16, series),
      // IAU 2000B's shortest period is 5.6 days: 32 nodes over 40 days keep
      // within a microarcsecond of the series.
      nutation_(detail::nutation_sampler(40, 32), 40, 32, series, 2) {}

ApparentPlace Ephemeris::place(double julian_day_ut) {
  return apparent(julian_day_ut).place;
}

Nutation Ephemeris::nutation(double tt) {
  Vector angles{};  // radians: in longitude, in obliquity
  nutation_.at(tt, angles, nullptr);
  double gamb = 0, phib = 0, psib = 0, epsa = 0;  // radians
  eraPfw06(tt, 0, &gamb, &phib, &psib, &epsa);
  return Nutation{angles[0], angles[1], epsa};
}

ApparentVector Ephemeris::apparent(double julian_day_ut) {
  return chain(julian_day_ut, nullptr);
}

ApparentPlace Ephemeris::sun_place(double julian_day_ut) {
  return sun_chain(julian_day_ut, earth_, sun_velocity_, nutation_).place;
}

Obliquity Ephemeris::obliquity(double julian_day_ut) {
  return obliquity_of_date(julian_day_ut, nutation_);
}

Sighting Ephemeris::sighting(double julian_day_ut) {
  Sighting sighted{};
  sighted.apparent = chain(julian_day_ut, &sighted);
  return sighted;
}

ApparentVector Ephemeris::chain(double julian_day_ut, Sighting* more) {
  const double year = decimal_year(julian_day_ut);
  const double tt = julian_day_ut + delta_t_seconds(year) / seconds_per_day;

  Vector earth{};       // AU, heliocentric, ICRS axes
  Vector earth_rate{};  // AU/day
  earth_.at(tt, earth, &earth_rate);
  Vector sun_velocity{};  // AU/day, barycentric
  sun_velocity_.at(tt, sun_velocity, nullptr);

  const LightTime sighted = light_time(planet_, earth, sun_velocity, tt);
  const double distance = norm(sighted.geocentric);  // AU
  const Vector deflected = deflected_by_the_sun(unit(sighted.geocentric), sighted.planet, earth);
  const Vector earth_velocity = {earth_rate[0] + sun_velocity[0], earth_rate[1] + sun_velocity[1],
                                 earth_rate[2] + sun_velocity[2]};  // AU/day, barycentric
  const Vector apparent_direction = aberrated(deflected, earth_velocity, norm(earth));
  Vector angles{};  // radians: nutation in longitude, in obliquity
  nutation_.at(tt, angles, nullptr);
  double mean_obliquity = 0;  // radians
  const Vector of_date =
      to_true_equator_and_equinox(apparent_direction, tt, angles[0], angles[1], &mean_obliquity);

  double ra = 0, dec = 0;  // radians
  double in[3] = {of_date[0], of_date[1], of_date[2]};
  eraC2s(in, &ra, &dec);
  // eraAnp's 0 up to 2 pi: eraC2s's right ascension is within -pi..+pi, where
  // eraAnp's remainder leaves it as it is.
  if (ra < 0) {
    ra += ERFA_D2PI;
  }

  // The phase angle between the Sun and the Earth seen from the planet.
  const Vector& planet = sighted.planet;
  const double planet_distance = norm(planet);
  const double cosine = dot(planet, sighted.geocentric) / (planet_distance * distance);
  const double phase = std::acos(std::fmax(-1.0, std::fmin(1.0, cosine))) / radians_per_degree;

  Illumination sight{planet_distance, distance, phase, 0, 0, year};
  if (planet_index_ == 5 || planet_index_ == 6) {
    const Vector& pole = planet_index_ == 5 ? saturn_pole() : uranus_pole();
    sight.sun_latitude = latitude_under(pole, Vector{-planet[0], -planet[1], -planet[2]});
    sight.earth_latitude = latitude_under(
        pole, Vector{-sighted.geocentric[0], -sighted.geocentric[1], -sighted.geocentric[2]});
  }

  constexpr double hours_per_radian = 12 / M_PI;
  ApparentVector result{};
  result.place = ApparentPlace{
      ra * hours_per_radian,
      dec / radians_per_degree,
      phase,
      visual_magnitude(planet_index_, sight),
      distance,
  };
  result.true_of_date = {of_date[0] * distance, of_date[1] * distance, of_date[2] * distance};
  result.terrestrial_time = tt;
  result.nutation = Nutation{angles[0], angles[1], mean_obliquity};
  if (more != nullptr) {
    more->astrometric = unit(sighted.geocentric);
    more->heliocentric_distance = planet_distance;
    more->light_time = sighted.tau;
    more->planet_direction = apparent_direction;
    more->sun_direction = aberrated(sun_sighted(earth, sun_velocity), earth_velocity, norm(earth));
  }
  return result;
}

double sun_magnitude(double distance) {
  constexpr double at_one_au = -26.74;
  return at_one_au + 5 * std::log10(distance);
}

SunEphemeris::SunEphemeris(Series series)
    : earth_(detail::heliocentric_sampler(0, spacing(3).earth_days, spacing(3).earth_nodes),
             spacing(3).earth_days, spacing(3).earth_nodes, series),
      sun_velocity_(detail::sun_velocity_sampler(series), 512, 32, series),
      nutation_(detail::nutation_sampler(40, 32), 40, 32, series, 2) {}

ApparentPlace SunEphemeris::place(double julian_day_ut) {
  return apparent(julian_day_ut).place;
}

ApparentVector SunEphemeris::apparent(double julian_day_ut) {
  return sun_chain(julian_day_ut, earth_, sun_velocity_, nutation_);
}

Sighting SunEphemeris::sighting(double julian_day_ut) {
  Sighting sighted{};
  sighted.apparent = sun_chain(julian_day_ut, earth_, sun_velocity_, nutation_, &sighted);
  return sighted;
}

SkyQuantities sun_sky_quantities(const Sighting& sighted) {
  // The planet's index only chooses the disk's radius, replaced below.
  SkyQuantities sky = sky_quantities(sighted, 3);
  sky.apparent_diameter = sun_apparent_diameter(sighted.apparent.place.geocentric_distance);
  sky.elongation = 0;
  sky.illuminated_fraction = 1;
  return sky;
}

Obliquity SunEphemeris::obliquity(double julian_day_ut) {
  return obliquity_of_date(julian_day_ut, nutation_);
}

SkyQuantities sky_quantities(const Sighting& sighted, PlanetIndex planet) {
  const ApparentVector& seen = sighted.apparent;
  SkyQuantities sky;
  double astrometric[3] = {sighted.astrometric[0], sighted.astrometric[1], sighted.astrometric[2]};
  double ra = 0, dec = 0;  // radians
  eraC2s(astrometric, &ra, &dec);
  sky.astrometric_right_ascension = eraAnp(ra) * 12 / M_PI;
  sky.astrometric_declination = dec / radians_per_degree;
  sky.apparent_diameter = apparent_diameter(planet, seen.place.geocentric_distance);
  sky.elongation = separation(sighted.planet_direction, sighted.sun_direction);
  sky.illuminated_fraction = illuminated_fraction(seen.place.phase_angle);
  const EclipticPlace ecliptic =
      ecliptic_place(seen.true_of_date, seen.nutation.mean_obliquity + seen.nutation.in_obliquity);
  sky.ecliptic_longitude = ecliptic.longitude;
  sky.ecliptic_latitude = ecliptic.latitude;
  sky.heliocentric_distance = sighted.heliocentric_distance;
  constexpr double minutes_per_day = 1440;
  sky.light_time = sighted.light_time * minutes_per_day;
  sky.constellation = constellation_of_icrs_place(
      EquatorialPlace{sky.astrometric_right_ascension, sky.astrometric_declination});
  return sky;
}

}  // namespace astro::precise
