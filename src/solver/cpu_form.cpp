#include "solver/cpu_form.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

struct CpuFeatures {
  bool avx2 = false;
  bool fast_pext = false;
};

CpuFeatures detect() {
  CpuFeatures cpu;
#if defined(__x86_64__)
  __builtin_cpu_init();
  cpu.avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  cpu.fast_pext = cpu.avx2 && !__builtin_cpu_is("amdfam15h") && !__builtin_cpu_is("amdfam17h");
#endif
  return cpu;
}

}  // namespace

std::vector<CpuForm> runnable_cpu_forms() {
  const CpuFeatures cpu = detect();
  if (cpu.avx2) return {CpuForm::baseline, CpuForm::avx2, CpuForm::pext};
  return {CpuForm::baseline};
}

CpuForm narrowed_cpu_form(CpuForm best, const char* setting) {
  if (setting == nullptr) return best;
  const CpuForm narrowing[] = {CpuForm::baseline, CpuForm::avx2};
  const auto named = std::find_if(std::begin(narrowing), std::end(narrowing), [setting](CpuForm f) {
    return std::strcmp(setting, cpu_form_name(f)) == 0;
  });
  return named != std::end(narrowing) ? std::min(best, *named) : best;
}

CpuForm chosen_cpu_form() {
  static const CpuForm chosen = [] {
    const CpuFeatures cpu = detect();
    const CpuForm best = cpu.fast_pext ? CpuForm::pext
                         : cpu.avx2    ? CpuForm::avx2
                                       : CpuForm::baseline;
    return narrowed_cpu_form(best, std::getenv("KELM_CPU"));
  }();
  return chosen;
}

const char* cpu_form_name(CpuForm form) {
  switch (form) {
    case CpuForm::baseline:
      return "baseline";
    case CpuForm::avx2:
      return "avx2";
    case CpuForm::pext:
      return "pext";
  }
  return "baseline";
}
