#include "solver/solution_files.h"

#include <cstdio>
#include <string>
#include <utility>

#include "solver/atomic_file.h"
#include "solver/enumerate.h"
#include "solver/progress.h"
#include "solver/stop.h"
#include "vrml/vrml_writer.h"

namespace {

// The scene in the kept room: the stream's text is taken out, emptied and handed back, which
// keeps its capacity, so a run allocates for its first scene only.
std::string_view render_scene(std::ostringstream& scene, PieceList pieces) {
  std::string text = std::move(scene).str();
  text.clear();
  scene.str(std::move(text));
  // A stream swallows a failed allocation as badbit; it must end the run instead.
  scene.exceptions(std::ios::badbit | std::ios::failbit);
  write_vrml_scene(scene, pieces);
  return scene.view();
}

}  // namespace

void write_solution_file(PieceList pieces, void* context) {
  auto& files = *static_cast<SolutionFiles*>(context);
  if (files.stopped) return;
  const int32_t n = ++files.number;
  char name[64];
  std::snprintf(name, sizeof name, "%s.%d.wrl", "kelm", n);

  const std::string_view text = render_scene(files.scene, pieces);
  const FileWrite result = write_file_atomically(name, text);
  if (result.ok()) {
    ++files.written;
    run_progress().files.fetch_add(1, std::memory_order_relaxed);
    run_progress().bytes.fetch_add(text.size(), std::memory_order_relaxed);
    return;
  }
  ++files.failed;
  const bool stops = failure_repeats(result);
  if (stops || files.failed <= NAMED_FAILURES) files.report(name, result.error);
  if (stops) {
    files.stopped = true;
    request_stop();
  }
}

void write_solution_files(const OrientationTable table, SolutionFiles& files) {
  const TemporaryFileCleanup cleanup;
  enumerate_solutions(table, write_solution_file, &files);
}
