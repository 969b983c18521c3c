// join_ranks of a kelm that links no MPI: the kelm-mpi built beside it, if any, runs in its place.

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "cluster/ranks.h"

std::variant<RankGroup, std::string> join_ranks(int&, char**& argv) {
#ifdef KELM_MPI_HELPER
  // Beside the running executable, never by a search of PATH: the name is not the user's to steer.
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0)
    return std::string("-mpi: cannot find the kelm executable: ") + std::strerror(errno);
  std::string helper(self, static_cast<std::size_t>(length));
  helper.erase(helper.rfind('/') + 1);
  helper += KELM_MPI_HELPER;
  ::execv(helper.c_str(), argv);
  return "-mpi: cannot run " + helper + ": " + std::strerror(errno);
#else
  (void)argv;
  return std::string("-mpi is not built in: kelm was built without MPI");
#endif
}

void leave_ranks() {}

bool same_count_on_every_rank(const CountParts&) {
  return true;
}

void hand_out_parts(const RankGroup&, const std::vector<std::size_t>&, PartSink&) {}

void count_for_master(const CountParts&, int32_t) {}
