// SPDX-License-Identifier: MIT
// The results file fails: it cannot be created, the disk is full, or the file
// size limit cuts a write short.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>

#include "tests/common/case_names.h"
#include "tests/faults/child_process.h"
#include "tests/faults/transcript.h"

namespace tarvo::faults {
namespace {

using tarvo::testing::PrintTo;

namespace fs = std::filesystem;

// The bytes of disk a file holds.
std::uintmax_t allocated_bytes(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::uintmax_t>(info.st_blocks) * 512;
}

// A file system's own rounding and extent blocks: far less than the steps in
// which the program takes room ahead.
constexpr std::uintmax_t allocation_slack = 256 * 1024;

struct CreateCase {
  const char* name;
  std::function<void(const TempDir&)> prepare;  // makes tarvo.dat impossible to create
  int error_number;
};

class ResultsFileCannotBeCreated : public ::testing::TestWithParam<CreateCase> {};

// None of these depend on permissions, so they fail for root as for anyone.
INSTANTIATE_TEST_SUITE_P(
    Causes, ResultsFileCannotBeCreated,
    ::testing::Values(
        CreateCase{"ADirectoryHasTheName",
                   [](const TempDir& dir) { fs::create_directory(dir / "tarvo.dat"); }, EISDIR},
        CreateCase{"LinkIntoAMissingDirectory",
                   [](const TempDir& dir) {
                     fs::create_symlink(dir / "missing/tarvo.dat", dir / "tarvo.dat");
                   },
                   ENOENT},
        CreateCase{"LinkThroughAPlainFile",
                   [](const TempDir& dir) {
                     std::ofstream(dir / "plain");
                     fs::create_symlink(dir / "plain/tarvo.dat", dir / "tarvo.dat");
                   },
                   ENOTDIR},
        CreateCase{"LinkToItself",
                   [](const TempDir& dir) { fs::create_symlink("tarvo.dat", dir / "tarvo.dat"); },
                   ELOOP}),
    ByName{});

TEST_P(ResultsFileCannotBeCreated, EndsWithTheErrorNumberBeforeAnythingIsShown) {
  TempDir dir;
  GetParam().prepare(dir);
  Child child(dir, {});
  child.type(typed_dialogue(1994, 1, 1, 3));
  child.end_input();
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, GetParam().error_number);
  EXPECT_TRUE(is_notice_naming(child.notice(), GetParam().error_number));
  EXPECT_EQ(child.screen(), "");
  struct stat info {};
  EXPECT_FALSE(::stat((dir / "tarvo.dat").c_str(), &info) == 0 && S_ISREG(info.st_mode));
}

TEST(FullDisk, WriteFailureEndsWithItsErrorNumberAfterTheScreenShowedTheDay) {
  TempDir dir;
  fs::create_symlink("/dev/full", dir / "tarvo.dat");
  Child child(dir, {});
  child.type(typed_dialogue(1994, 1, 1, 3));
  child.end_input();  // the end of input stops the run after the first day
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, ENOSPC);
  EXPECT_TRUE(is_notice_naming(child.notice(), ENOSPC));
  ScreenDays shown = screen_days(child.screen());
  ASSERT_EQ(shown.whole.size(), 1u);
  EXPECT_EQ(date_of(shown.whole[0]), " 1. 1.1994");
  EXPECT_FALSE(shown.closing_shown) << "no later step runs after a failure";
}

struct LimitCase {
  const char* name;
  rlim_t file_size_limit;
  int status;
};

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

// A disk that fills during the run behaves as the limit does: part of a buffer
// is stored (101); one already full takes nothing (the write fails, 28 or 27).
INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    ::testing::Values(
        // The first buffer of lines is larger than the limit: part of it is stored.
        LimitCase{"ShortWrite", 10000, 101},
        // Nothing can be stored at all: the write itself fails.
        LimitCase{"NoRoomAtAll", 0, EFBIG}),
    ByName{});

TEST_P(FileSizeLimit, EndsTheRunWithItsStatusKeepingOnlyWholeLinesOfShownDays) {
  TempDir dir;
  ChildSetup setup;
  setup.file_size_limit = GetParam().file_size_limit;
  Child child(dir, setup);
  // Input stays open and no key comes: the run goes on until the file fails.
  child.type(typed_dialogue(1994, 1, 1, 3));
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, GetParam().status);
  EXPECT_TRUE(is_notice_naming(child.notice(), GetParam().status));

  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  EXPECT_LE(file->size(), GetParam().file_size_limit);
  ScreenDays shown = screen_days(child.screen());
  EXPECT_FALSE(shown.closing_shown);
  FileDays stored = file_days(*file);
  EXPECT_TRUE(file_lines_were_shown(stored.whole, shown.whole));
  // The part of a line the limit let through is cut away again.
  EXPECT_EQ(stored.cut_short, "") << "the file ends with a whole line";
  if (GetParam().file_size_limit > 0) {
    EXPECT_GT(file->size() + as_file_line(shown.whole.at(0)).size() + 2, GetParam().file_size_limit)
        << "every whole line that fitted stays";
  }
  EXPECT_LE(allocated_bytes(dir / "tarvo.dat"), file->size() + allocation_slack)
      << "the room taken ahead of the writes is given back when the write fails";
}

// The disk's room the program takes ahead of its writes (on file systems
// where that makes them cheaper) is given back however the run ends, so the
// file holds on the disk what its size says, give or take its file system's
// own blocks. Where the file system takes no room ahead these hold trivially.
struct EndCase {
  const char* name;
  std::vector<std::string> arguments;
  bool key;  // a key typed stops the run
};

class RoomTakenAhead : public ::testing::TestWithParam<EndCase> {};

INSTANTIATE_TEST_SUITE_P(
    Endings, RoomTakenAhead,
    ::testing::Values(
        EndCase{"TheDaysEnd",
                {"-p", "3", "-d", "2000-01-01", "-n", "300000", "-o", "tarvo.dat"},
                false},
        EndCase{"AFewDays", {"-p", "3", "-d", "2000-01-01", "-n", "3", "-o", "tarvo.dat"}, false},
        EndCase{"OneThread",
                {"-p", "5", "-d", "2000-01-01", "-n", "300000", "-o", "tarvo.dat", "-j", "1"},
                false},
        EndCase{"AKeyStopsIt", {}, true}),
    ByName{});

TEST_P(RoomTakenAhead, IsGivenBackWhenTheFileIsClosed) {
  TempDir dir;
  ChildSetup setup;
  setup.arguments = GetParam().arguments;
  Child child(dir, setup);
  if (GetParam().key) {
    child.type(typed_dialogue(1994, 1, 1, 3));
    child.type("x");
  }
  child.end_input();
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0) << child.notice();
  struct stat info {};
  ASSERT_EQ(::stat((dir / "tarvo.dat").c_str(), &info), 0);
  EXPECT_GT(info.st_size, 0);
  EXPECT_LE(allocated_bytes(dir / "tarvo.dat"),
            static_cast<std::uintmax_t>(info.st_size) + allocation_slack);
}

}  // namespace
}  // namespace tarvo::faults
