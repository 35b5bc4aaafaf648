// Long runs pinned by the SHA-256 of what they write. Every digit of every line
// comes from the exact doubles of the theories and the exact rounding of the
// line writer, so a change anywhere in either (a reordered sum, a fused
// multiply-add, a formatting shortcut) shows up here even where the short
// transcript tests happen to agree. The digests are those `sha256sum` prints
// for the tarvo.dat and the screen of the same runs of the real program.
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "app/day.h"
#include "astro/lanes.h"
#include "tests/app/run_harness.h"
#include "tests/app/sha256.h"

namespace tarvo::testing {
namespace {

struct GoldenRun {
  int year;
  int month;
  int day;
  int planet;
  long days;
  const char* file_sha256;
  const char* screen_sha256;
};

// Every path this build holds and this CPU runs must write the same bytes.
class Golden : public ::testing::TestWithParam<std::tuple<GoldenRun, DayPath>> {
 protected:
  void SetUp() override {
    if (std::get<1>(GetParam()) == DayPath::lanes && !astro::lanes_available()) {
      GTEST_SKIP() << "this CPU has no AVX2 with FMA";
    }
  }
};

TEST(Sha256, MatchesKnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

TEST_P(Golden, RunWritesTheSameBytes) {
  const GoldenRun& run = std::get<0>(GetParam());
  std::string typed = "\n";
  for (int entry : {run.year, run.month, run.day, run.planet}) {
    typed.append(std::to_string(entry)).append("\n");
  }
  ScriptedConsole console(typed, run.days);
  RunOutcome outcome = run_program(console, {.path = std::get<1>(GetParam())});
  ASSERT_EQ(outcome.status, 0);
  EXPECT_EQ(sha256_hex(outcome.file), run.file_sha256);
  EXPECT_EQ(sha256_hex(outcome.screen), run.screen_sha256);
}

const GoldenRun golden_runs[] = {
    GoldenRun{2000, 1, 1, 1, 20000,
              "d7c9e1162da9e0c6c0891a2d423d3237e4728be52f905145a3cdf366b5674e59",
              "8453ac52bb115b928e9c2ace42a3b3af4de191706591897b845c3b37aa8e11ba"},
    GoldenRun{2000, 1, 1, 2, 20000,
              "07b91135bd59635aa7edbc5d462486907a11538ae971f327dec48479208f6d87",
              "0db259ea334695797f6df5f84d7fc28a23ca7cabffe70bf1362baf6e92aafce2"},
    GoldenRun{2000, 1, 1, 3, 20000,
              "effdb96cb63073e0d1f30b70c35227104cbceead962da541826dc1282abd2131",
              "c6942eb2a97d4a4893ffdb2864155f0e02a5b0119f0c70b204749b42c9f0e4a2"},
    GoldenRun{2000, 1, 1, 4, 20000,
              "e87a7101fc68277ed89395df182df8125476f62634f08edb380636cdd4870667",
              "b6d33a75485e2bab99db20bcaaafbfee2199801ed194b9566f0043cfa9de8462"},
    GoldenRun{2000, 1, 1, 5, 20000,
              "8c433f761f4ebd58f3bf2be987aad6deb8875460322429748754d4172a60f720",
              "ecc66c1ec4924f6c30a73ceeb84ffac66d46317cd52037131436cf5a64b1d0d6"},
    GoldenRun{2000, 1, 1, 6, 20000,
              "a554fe5046c086a6d63019c3e23fc91c3768e1137ca52f91175cfb483dc49fd9",
              "4103af3d10995a09b4adf0f8b053b26738e5bf395e5198b58b04258d8a454f78"},
    GoldenRun{2000, 1, 1, 7, 20000,
              "d5172536cdb7920254fb7ece24de55c6ba4529055e44895b13f9839b6ae8315b",
              "d912536614353c775b254b72f7d42ba7067014d63f2366cf48c20b05e921461c"},
    // Through the calendar reform and far back, where every angle is negative.
    GoldenRun{1500, 1, 1, 4, 60000,
              "d18b344dcb195d42ab90ec217f8040fe91fd9af3ad2f963b529538b27561184a",
              "2bcb3800cd1a1502a295aae9338b91cbb9023f60ded9aed8995040ac41d4c504"},
    GoldenRun{-2000, 3, 1, 1, 20000,
              "057a0e3e9028fc75a9ea41be8d1e8a3fc929acc44f95e8529c304a72f5ff7999",
              "e5ba4ebe4c4519762f5b92dd87fddb2bdf6a79df2e5cae9e8d160e040ece663d"}};

INSTANTIATE_TEST_SUITE_P(Planets, Golden,
                         ::testing::Combine(::testing::ValuesIn(golden_runs),
                                            ::testing::Values(DayPath::doubles, DayPath::lanes)),
                         [](const auto& test) {
                           const GoldenRun& run = std::get<0>(test.param);
                           return "Planet" + std::to_string(run.planet) + "From" +
                                  (run.year < 0 ? "Minus" : "") +
                                  std::to_string(std::abs(run.year)) +
                                  (std::get<1>(test.param) == DayPath::lanes ? "InLanes"
                                                                             : "InDoubles");
                         });

}  // namespace
}  // namespace tarvo::testing
