// SPDX-License-Identifier: MIT
#include "tests/app/run_harness.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/driver.h"

namespace tarvo::testing {
namespace {

std::string read_all(int fd) {
  std::string text;
  char chunk[4096];
  ::lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
  return text;
}

int memory_file(const char* name) {
  int fd = ::memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  return fd;
}

}  // namespace

RunOutcome run_program(ScriptedConsole& console, const TempDir& dir, int screen_fd,
                       const Computation& computation) {
  int screen = screen_fd >= 0 ? screen_fd : memory_file("screen");
  int notice = memory_file("notice");
  RunOutcome outcome;
  std::string path = dir / "tarvo.dat";
  outcome.status = run_ephemeris(console, screen, notice, path.c_str(), computation);
  if (screen_fd < 0) {
    outcome.screen = read_all(screen);
    ::close(screen);
  }
  outcome.notice = read_all(notice);
  ::close(notice);
  struct stat info {};
  outcome.file_exists = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (outcome.file_exists) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    outcome.file = content.str();
  }
  return outcome;
}

RunOutcome run_program(ScriptedConsole& console, const Computation& computation) {
  TempDir dir;
  return run_program(console, dir, -1, computation);
}

std::string values_of(const std::string& result_line) {
  std::size_t colon = result_line.find(':');
  return colon == std::string::npos ? std::string{} : result_line.substr(colon);
}

}  // namespace tarvo::testing
