// Runs a command with its standard error, and with --both its standard output too, on a new
// pseudo-terminal in raw mode (no line-end translation), and copies every byte the command writes
// there into LOG as it comes. Standard input and, without --both, standard output are the tool's
// own. The command's pid goes to PID_FILE once it runs; the tool ends with the command's exit
// status, or 128 + the signal that ended it. The terminal has 80 columns, or those of --columns.
//   on_terminal [--both] [--columns N] PID_FILE LOG COMMAND [ARGUMENT...]

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: on_terminal [--both] [--columns N] PID_FILE LOG COMMAND [ARGUMENT...]\n");
  return 2;
}

// Copies the terminal's output into the log until the last writer has closed it.
void copy_output(int terminal, std::FILE* log) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;  // EIO once no process holds the terminal open any more
    std::fwrite(buffer, 1, static_cast<std::size_t>(got), log);
    std::fflush(log);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool both = argc > 1 && std::strcmp(argv[1], "--both") == 0;
  if (both) ++first;
  unsigned short columns = 80;
  if (argc > first + 1 && std::strcmp(argv[first], "--columns") == 0) {
    columns = static_cast<unsigned short>(std::atoi(argv[first + 1]));
    first += 2;
  }
  if (argc < first + 3) return usage();
  const char* pid_file = argv[first];
  std::FILE* log = std::fopen(argv[first + 1], "wb");
  if (log == nullptr) {
    std::perror(argv[first + 1]);
    return 2;
  }

  termios raw{};
  cfmakeraw(&raw);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  // forkpty puts the terminal on all three; these are given back to the command.
  const int own_input = dup(STDIN_FILENO);
  const int own_output = dup(STDOUT_FILENO);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, &raw, &size);
  if (child < 0) {
    std::perror("forkpty");
    return 2;
  }
  if (child == 0) {
    if (own_input >= 0) dup2(own_input, STDIN_FILENO);
    if (!both) dup2(own_output, STDOUT_FILENO);
    close(own_input);
    close(own_output);
    execvp(argv[first + 2], argv + first + 2);
    std::perror(argv[first + 2]);
    _exit(127);
  }
  close(own_input);
  close(own_output);
  if (std::FILE* pid = std::fopen(pid_file, "w")) {
    std::fprintf(pid, "%d\n", static_cast<int>(child));
    std::fclose(pid);
  }
  copy_output(terminal, log);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::fclose(log);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
