/*
 * Keeps the process's one progress record, built on first use.
 */
#include "solver/progress.h"

RunProgress& run_progress() {
  static RunProgress progress;
  return progress;
}
