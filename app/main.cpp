#include <unistd.h>

#include "app/driver.h"
#include "platform/terminal.h"

int main() {
  int status;
  {
    // Its destructor gives the terminal back before the program ends.
    platform::Terminal terminal(STDIN_FILENO);
    status = tarvo::run_ephemeris(terminal, STDOUT_FILENO, STDERR_FILENO, tarvo::results_file_name);
  }
  return status;
}
