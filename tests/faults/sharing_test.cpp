// SPDX-License-Identifier: MIT
// What the program shares with its caller and with other runs: the open
// descriptions of its standard streams, the signals it was told to ignore, the
// results file in the directory. It changes nothing on what others hold, waits
// on what others left non-blocking, and never lets two runs write one file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/common/case_names.h"
#include "tests/faults/child_process.h"
#include "tests/faults/transcript.h"

namespace tarvo::faults {
namespace {

using tarvo::testing::PrintTo;

// How long the program waits for the rest of a key after its ESC.
constexpr int platform_escape_wait_ms = 50;

struct SignalName {
  std::string operator()(const ::testing::TestParamInfo<int>& tested) const {
    return sigabbrev_np(tested.param);
  }
};

// The end of a run stopped by a key: status 0, the closing shown, and the file
// in `dir` holding exactly the days shown.
::testing::AssertionResult ended_by_its_key(Child& child, const TempDir& dir) {
  std::optional<Ending> ending = child.finish();
  if (::testing::AssertionResult exited = ended_by_exit(ending); !exited) return exited;
  if (ending->status != 0) {
    return ::testing::AssertionFailure()
           << "exit status " << ending->status << ": " << child.notice();
  }
  ScreenDays shown = screen_days(child.screen());
  if (!shown.closing_shown) return ::testing::AssertionFailure() << "no closing";
  FileDays stored = file_days(read_whole_file(dir / "tarvo.dat").value_or(""));
  if (!stored.cut_short.empty() || stored.whole.size() != shown.whole.size()) {
    return ::testing::AssertionFailure()
           << stored.whole.size() << " file lines for " << shown.whole.size() << " days shown";
  }
  return file_lines_were_shown(stored.whole, shown.whole);
}

class SignalIgnoredAtStart : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, SignalIgnoredAtStart,
                         ::testing::Values(SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGALRM),
                         SignalName{});

// As under nohup, or after trap '' INT: the signal means nothing to the run.
TEST_P(SignalIgnoredAtStart, StaysIgnoredAtTheTitleAndInTheDayLoop) {
  TempDir dir;
  ChildSetup setup;
  setup.ignored_signals = {GetParam()};
  Child child(dir, setup);
  ASSERT_TRUE(child.read_screen(title_screen.size()));
  child.send(GetParam());
  child.type(typed_dialogue(1994, 1, 1, 3));
  ASSERT_TRUE(child.read_screen(200'000));
  child.send(GetParam());
  ASSERT_TRUE(child.read_screen(400'000));
  child.type("x");
  EXPECT_TRUE(ended_by_its_key(child, dir));
}

struct EndCase {
  const char* name;
  int signal_number;  // 0: a key ends the run
};

class PipedInputDescription : public ::testing::TestWithParam<EndCase> {};

INSTANTIATE_TEST_SUITE_P(Ends, PipedInputDescription,
                         ::testing::Values(EndCase{"Key", 0}, EndCase{"Terminate", SIGTERM},
                                           EndCase{"User1", SIGUSR1}, EndCase{"Kill", SIGKILL}),
                         ByName{});

// The day loop watches the pipe for input with O_ASYNC; the pipe's description,
// which the caller holds too, must not keep that flag or an owner that may
// later be some other process.
TEST_P(PipedInputDescription, KeepsItsFlagsAndOwnerHoweverTheRunEnds) {
  TempDir dir;
  Child child(dir, {});
  DescriptionState before = child.input_description();
  child.type(typed_dialogue(1994, 1, 1, 3));
  ASSERT_TRUE(child.read_screen(200'000));
  if (GetParam().signal_number == 0) {
    child.type("x");
  } else {
    child.send(GetParam().signal_number);
  }
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ending) << "no end before the deadline";
  EXPECT_EQ(ending->signal, GetParam().signal_number);
  DescriptionState after = child.input_description();
  EXPECT_EQ(after.flags, before.flags) << std::hex << before.flags << " -> " << after.flags;
  EXPECT_EQ(after.owner, before.owner);
}

struct NonblockingCase {
  const char* name;
  bool input;
  bool screen;
};

class LeftNonblocking : public ::testing::TestWithParam<NonblockingCase> {};

INSTANTIATE_TEST_SUITE_P(Streams, LeftNonblocking,
                         ::testing::Values(NonblockingCase{"Input", true, false},
                                           NonblockingCase{"Screen", false, true},
                                           NonblockingCase{"Both", true, true}),
                         ByName{});

// EAGAIN is no failure: the program waits for the descriptor, and leaves its
// flags as it found them.
TEST_P(LeftNonblocking, RunsAsUsualAndKeepsTheFlag) {
  TempDir dir;
  ChildSetup setup;
  setup.nonblocking_input = GetParam().input;
  setup.nonblocking_screen = GetParam().screen;
  Child child(dir, setup);
  DescriptionState before = child.input_description();
  // Each entry arrives after the program has started waiting for it.
  ASSERT_TRUE(child.read_screen(title_screen.size()));
  child.type("\n");
  ASSERT_TRUE(child.read_screen(title_screen.size() + dialogue_to_year.size()));
  child.type("1994\n1\n1\n3\n");
  // The screen is read more slowly than it is written: writes meet a full pipe.
  ASSERT_TRUE(child.stall_until_blocked_on_screen());
  ASSERT_TRUE(child.read_screen(400'000));
  child.type("x");
  EXPECT_TRUE(ended_by_its_key(child, dir));
  EXPECT_EQ(child.input_description(), before);
}

TEST(ResultsFifo, WithNoReaderEndsAtOnceWithENXIOAndANotice) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "tarvo.dat").c_str(), 0600), 0);
  Child child(dir, {});
  child.type(typed_dialogue(1994, 1, 1, 3));
  child.end_input();
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, ENXIO);
  EXPECT_TRUE(is_notice_naming(child.notice(), ENXIO));
  EXPECT_NE(child.notice().find("tarvo.dat"), std::string::npos) << child.notice();
  EXPECT_EQ(child.screen(), "");
}

TEST(ResultsFifo, WithAReaderGetsTheLinesAsAFileWould) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "tarvo.dat").c_str(), 0600), 0);
  int reader = ::open((dir / "tarvo.dat").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string received;
  std::atomic<bool> child_ended{false};
  std::thread reading([&] {
    char chunk[65536];
    for (;;) {
      ssize_t n = ::read(reader, chunk, sizeof chunk);
      if (n > 0) {
        received.append(chunk, static_cast<std::size_t>(n));
      } else if (child_ended) {
        return;  // and the last read found nothing more
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  Child child(dir, {});
  child.type(typed_dialogue(1994, 1, 1, 3));
  ASSERT_TRUE(child.read_screen(300'000));
  child.type("x");
  std::optional<Ending> ending = child.finish();
  child_ended = true;
  reading.join();
  ::close(reader);
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0) << child.notice();
  ScreenDays shown = screen_days(child.screen());
  FileDays stored = file_days(received);
  EXPECT_EQ(stored.cut_short, "");
  EXPECT_EQ(stored.whole.size(), shown.whole.size());
  EXPECT_TRUE(file_lines_were_shown(stored.whole, shown.whole));
}

class ResultsFifoWhenTheRunIsKilled : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, ResultsFifoWhenTheRunIsKilled,
                         ::testing::Values(SIGKILL, SIGUSR1), SignalName{});

// The reader lags: the program has filled the pipe and waits for room, in the
// middle of a buffer of lines, when it is killed (SIGUSR1: it ends at once, by
// the signal).
TEST_P(ResultsFifoWhenTheRunIsKilled, HasGivenItsReaderWholeLinesOnly) {
  TempDir dir;
  const std::string path = dir / "lines";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ChildSetup setup;
  setup.arguments = {"-p", "3", "-d", "2000-01-01", "-o", path};
  Child child(dir, setup);
  int held = -1;
  int unchanged = 0;
  ASSERT_TRUE(child.wait_until([&] {
    int now = 0;
    if (::ioctl(reader, FIONREAD, &now) != 0) return false;
    unchanged = now > 0 && now == held ? unchanged + 1 : 0;
    held = now;
    return unchanged >= 20;
  }));
  child.send(GetParam());
  EXPECT_TRUE(ended_by_signal(child.finish(), GetParam()));

  std::string received;
  char chunk[65536];
  for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) {
    received.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(reader);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(file_days(received).cut_short, "") << "of " << received.size() << " bytes";
}

TEST(TwoRuns, TheSecondEndsAtOnceAndTheFirstKeepsItsFileWhole) {
  TempDir dir;
  Child first(dir, {});
  first.type(typed_dialogue(1994, 1, 1, 3));
  ASSERT_TRUE(first.read_screen(200'000));

  Child second(dir, {});
  second.type(typed_dialogue(2000, 1, 1, 5));
  second.end_input();
  std::optional<Ending> ending = second.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, EWOULDBLOCK);
  EXPECT_TRUE(is_notice_naming(second.notice(), EWOULDBLOCK));
  EXPECT_NE(second.notice().find("tarvo.dat"), std::string::npos) << second.notice();
  EXPECT_EQ(second.screen(), "");

  ASSERT_TRUE(first.read_screen(400'000));
  first.type("x");
  EXPECT_TRUE(ended_by_its_key(first, dir));
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->find('\0'), std::string::npos);
  EXPECT_EQ(file->find("Saturn"), std::string::npos);
}

// A device, a FIFO or a socket is everyone's: a lock on it would turn away
// every other run (and any other program) writing there.
enum class Unlocked { dev_null, dev_zero, fifo };

struct UnlockedCase {
  const char* name;
  Unlocked kind;
};

class NotARegularFile : public ::testing::TestWithParam<UnlockedCase> {};

INSTANTIATE_TEST_SUITE_P(Files, NotARegularFile,
                         ::testing::Values(UnlockedCase{"DevNull", Unlocked::dev_null},
                                           UnlockedCase{"DevZero", Unlocked::dev_zero},
                                           UnlockedCase{"Fifo", Unlocked::fifo}),
                         ByName{});

TEST_P(NotARegularFile, IsWrittenWhileAnotherProcessHoldsALockOnIt) {
  TempDir dir;
  std::string path = GetParam().kind == Unlocked::dev_null   ? "/dev/null"
                     : GetParam().kind == Unlocked::dev_zero ? "/dev/zero"
                                                             : dir / "lines";
  int held = -1;
  if (GetParam().kind == Unlocked::fifo) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    held = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // the reader, too
  } else {
    held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0) << "the test's own lock";
  ChildSetup setup;
  setup.arguments = {"-p", "3", "-d", "2000-01-01", "-n", "20", "-o", path};
  Child child(dir, setup);
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0) << child.notice();
  EXPECT_EQ(child.notice(), "");
  EXPECT_EQ(std::count(child.screen().begin(), child.screen().end(), '\n'), 20);
  if (GetParam().kind == Unlocked::fifo) {
    std::string received(1 << 16, '\0');
    ssize_t n = ::read(held, received.data(), received.size());
    ASSERT_GT(n, 0);
    received.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(file_days(received).whole.size(), 20u);
    EXPECT_EQ(file_days(received).cut_short, "");
  }
  ::close(held);
}

TEST(TwoRuns, IntoDevNullBothSucceed) {
  TempDir dir;
  ChildSetup until_a_key;
  until_a_key.arguments = {"-p", "1", "-d", "2000-01-01", "-o", "/dev/null"};
  Child first(dir, until_a_key);
  ASSERT_TRUE(first.read_screen(200'000));  // running, /dev/null open

  ChildSetup some_days;
  some_days.arguments = {"-p", "5", "-d", "2000-01-01", "-n", "10", "-o", "/dev/null"};
  Child second(dir, some_days);
  std::optional<Ending> ending = second.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, 0) << second.notice();
  EXPECT_EQ(second.notice(), "");

  first.type("x");
  std::optional<Ending> first_ending = first.finish();
  ASSERT_TRUE(ended_by_exit(first_ending));
  EXPECT_EQ(first_ending->status, 0) << first.notice();
  EXPECT_EQ(first.notice(), "");
}

TEST(TwoRuns, OneAfterTheOtherFindsTheFileFreeAndEmptiesIt) {
  TempDir dir;
  for (int planet : {5, 3}) {
    Child child(dir, {});
    child.type(typed_dialogue(1994, 1, 1, planet));
    child.end_input();  // one day each
    ASSERT_TRUE(ended_by_its_key(child, dir));
  }
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  EXPECT_EQ(file_days(*file).whole.size(), 1u);
  EXPECT_TRUE(file->starts_with("  Marte ")) << *file;
}

// The screen goes first and fails part way through a buffer; the file, given
// the lines of the days that reached it, then fails on its size limit.
TEST(BothFail, TheNoticeNamesTheScreenAndTheFileEndsWithAWholeLine) {
  TempDir dir;
  ChildSetup setup;
  setup.screen_pipe_size = 4096;
  setup.file_size_limit = 2000;
  Child child(dir, setup);
  child.type(typed_dialogue(1994, 1, 1, 3));
  ASSERT_TRUE(child.read_screen(title_screen.size() + 2000));
  if (!child.stall_until_blocked_on_screen()) {
    const std::size_t read_before = child.screen().size();
    std::optional<Ending> early = child.finish();
    FAIL() << "not blocked on its screen; ended: " << describe(early)
           << "; notice: " << child.notice() << "; screen bytes read before: " << read_before
           << ", after: " << child.screen().size();
  }
  ASSERT_TRUE(child.close_screen_after_draining());
  std::optional<Ending> ending = child.finish();
  ASSERT_TRUE(ended_by_exit(ending));
  EXPECT_EQ(ending->status, EPIPE);
  EXPECT_TRUE(is_notice_naming(child.notice(), EPIPE));
  std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
  ASSERT_TRUE(file);
  FileDays stored = file_days(*file);
  EXPECT_EQ(stored.cut_short, "");
  EXPECT_FALSE(stored.whole.empty());
  EXPECT_TRUE(file_lines_were_shown(stored.whole, screen_days(child.screen()).whole));
}

// The run is in its closing, waiting for the rest of the key that stopped it,
// when the signal comes: past the day loop's last look for one. The wait is
// short, so a busy machine may let it pass before the signal is sent; the case
// is then run again.
TEST(LateStopSignal, DuringTheClosingStillEndsTheProgramByIt) {
  constexpr int attempts = 10;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    TempDir dir;
    Child child(dir, {});
    child.type(typed_dialogue(1994, 1, 1, 3));
    ASSERT_TRUE(child.read_screen(200'000));
    child.type("\x1b");
    if (!child.wait_until_polling(platform_escape_wait_ms)) continue;
    child.send(SIGTERM);
    std::optional<Ending> ending = child.finish();
    ASSERT_TRUE(ended_by_signal(ending, SIGTERM));
    std::optional<std::string> file = read_whole_file(dir / "tarvo.dat");
    ASSERT_TRUE(file);
    ScreenDays shown = screen_days(child.screen());
    FileDays stored = file_days(*file);
    EXPECT_EQ(stored.cut_short, "");
    EXPECT_EQ(stored.whole.size(), shown.whole.size());
    return;
  }
  FAIL() << "the closing's wait was never caught in " << attempts << " runs";
}

}  // namespace
}  // namespace tarvo::faults
