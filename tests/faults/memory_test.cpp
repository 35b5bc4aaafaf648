// SPDX-License-Identifier: MIT
// Memory that runs short: a limit on the address space (ulimit -v) under which
// the run cannot have every block and thread it would take.
#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/case_names.h"
#include "tests/faults/child_process.h"
#include "tests/faults/transcript.h"

namespace tarvo::faults {
namespace {

using tarvo::testing::PrintTo;

constexpr const char* earlier_results = "the lines of an earlier run\r\n";

struct MemoryCase {
  const char* name;
  rlim_t limit;  // bytes of address space
  std::vector<std::string> arguments;
  bool must_finish;  // whether the run must get through (else it may end with ENOMEM)
};

class MemoryShort : public ::testing::TestWithParam<MemoryCase> {};

INSTANTIATE_TEST_SUITE_P(
    Limits, MemoryShort,
    ::testing::Values(
        // 256 threads' stacks alone pass the limit: the run takes fewer.
        MemoryCase{"ManyThreads",
                   100'000 * 1024,
                   {"-p", "3", "-d", "2000-01-01", "-n", "300000", "-j", "256"},
                   true},
        // Room for the buffers and a few blocks at most.
        MemoryCase{"FewBlocks",
                   20'000 * 1024,
                   {"-p", "3", "-d", "2000-01-01", "-n", "200000", "-j", "8"},
                   true},
        MemoryCase{"PreciseFewBlocks",
                   24'000 * 1024,
                   {"-t", "precise", "-p", "5", "-d", "2000-01-01", "-n", "20000", "-j", "8"},
                   true},
        // Hardly more than the program's libraries: the run may not have its
        // buffers at all.
        MemoryCase{"BarelyAnything",
                   14'000 * 1024,
                   {"-p", "3", "-d", "2000-01-01", "-n", "200000", "-j", "8"},
                   false}),
    ByName{});

// However short memory is, the run either writes every line, as it would on
// one thread, or ends with ENOMEM and a notice before it has touched the file
// an earlier run left: never a crash, never a file emptied for nothing.
TEST_P(MemoryShort, RunsWithWhatItGetsOrEndsWithENOMEMLeavingTheFileWhole) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's shadow memory takes more address space than any limit here";
#endif
  TempDir dir;
  {
    std::ofstream earlier(dir / "tarvo.dat", std::ios::binary);
    earlier << earlier_results;
  }
  ChildSetup setup;
  setup.arguments = GetParam().arguments;
  setup.arguments.insert(setup.arguments.end(), {"-o", "tarvo.dat"});
  setup.address_space_limit = GetParam().limit;
  Child child(dir, setup);
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending)) << "a crash: " << child.notice();
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  if (ending->status == ENOMEM && !GetParam().must_finish) {
    EXPECT_TRUE(is_notice_naming(child.notice(), ENOMEM)) << child.notice();
    EXPECT_EQ(*file, earlier_results);
    EXPECT_EQ(child.screen(), "");
    return;
  }
  ASSERT_EQ(ending->status, 0) << child.notice();

  TempDir reference_dir;
  ChildSetup reference;
  reference.arguments = GetParam().arguments;
  reference.arguments.insert(reference.arguments.end(), {"-o", "tarvo.dat", "-j", "1"});
  Child one_thread(reference_dir, reference);
  std::optional<Ending> reference_ending = one_thread.finish();
  ASSERT_TRUE(ended_by_exit(reference_ending));
  EXPECT_TRUE(child.screen() == one_thread.screen()) << "the screen differs from one thread's";
  EXPECT_TRUE(file == read_whole_file(reference_dir / "tarvo.dat"))
      << "the file differs from one thread's";
}

}  // namespace
}  // namespace tarvo::faults
