#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "cluster/count_parts.h"

// A count spread over the ranks of an MPI job (-mpi): rank 0, the master, hands the parts out one
// at a time as the workers, every other rank, finish them, and gathers their counts; nothing else
// of the program sees MPI.
//
// Each worker keeps parts queued ahead (a few milliseconds of its work, asked for in batches), so
// that its threads never wait the round trip to the master for their next part; a queue rather
// than fixed slices, since the parts' sizes vary by four orders of magnitude and the costly ones
// lie together. The master and a worker's own thread wait by polling with a growing pause, not
// in a blocking receive, which Open MPI spends a whole core on.
//
// The kelm executable itself links no MPI, whose libraries would slow every run's start: where
// MPI was found at the build, a kelm-mpi is built beside it, and join_ranks of kelm runs that one
// in its place (exec, the same arguments), whose join_ranks joins the job.

struct RankGroup {
  int rank = 0;
  int size = 1;
};

// Joins the job, or says why this kelm cannot ("-mpi is not built in: ..."). Returns only where
// MPI is linked in; elsewhere, with kelm-mpi beside it, it runs that in its place.
std::variant<RankGroup, std::string> join_ranks(int& argc, char**& argv);
// Leaves the job once every rank has done its share (MPI_Finalize).
void leave_ranks();

// Whether every rank made the same parts (the fingerprint and their number): ranks of another
// puzzle, split or program version must not add their counts to the master's.
bool same_count_on_every_rank(const CountParts& parts);

// Where the master hands the counts of the parts: false when it can take no more (the journal
// failed), after which no new part is handed out. `idle` is called now and then while the master
// waits.
class PartSink {
 public:
  virtual bool counted(std::size_t part, SolutionCount count) = 0;
  virtual void idle() = 0;

 protected:
  ~PartSink() = default;
};

// Rank 0: hands out the parts of `todo` to the other ranks and gives their counts to the sink as
// they come. Returns once every handed part is back and every worker has been told that no part
// is left.
void hand_out_parts(const RankGroup& ranks, const std::vector<std::size_t>& todo, PartSink& sink);

// Any other rank: counts the parts the master hands out, with `threads` threads sharing `parts`,
// until it is told that none is left.
void count_for_master(const CountParts& parts, int32_t threads);
