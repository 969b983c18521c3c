#include "solver/cpu_form.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

struct CpuFeatures {
  bool avx2 = false;
};

#if defined(__x86_64__)
// The processor is asked directly, and only when a search needs the answer: the compiler's
// __builtin_cpu_supports would link in a constructor that asks at the start of every run, and
// each CPUID leaves a virtual machine for its host, tens of microseconds in all.
struct Leaf {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
};

Leaf cpuid(unsigned leaf) {
  Leaf r;
  if (__get_cpuid_count(leaf, 0, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0) return {};
  return r;
}

bool bit(unsigned word, int n) {
  return (word >> n & 1U) != 0;
}

// The state components the operating system saves on a switch (XCR0); valid only with OSXSAVE.
uint64_t saved_state() {
  unsigned eax = 0;
  unsigned edx = 0;
  __asm__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return uint64_t{edx} << 32 | eax;
}

CpuFeatures detect() {
  CpuFeatures cpu;
  const Leaf basic = cpuid(1);
  const Leaf extended = cpuid(7);
  // AVX2 needs the operating system to save the SSE and AVX registers.
  constexpr uint64_t SSE_AND_AVX_STATE = 0x6;
  const bool avx_saved = bit(basic.ecx, 27) && bit(basic.ecx, 28) &&
                         (saved_state() & SSE_AND_AVX_STATE) == SSE_AND_AVX_STATE;
  cpu.avx2 = avx_saved && bit(extended.ebx, 5) && bit(extended.ebx, 3) &&  // AVX2, BMI1
             bit(extended.ebx, 8) && bit(basic.ecx, 23);                   // BMI2, POPCNT
  return cpu;
}
#else
CpuFeatures detect() {
  return {};
}
#endif

}  // namespace

std::vector<CpuForm> runnable_cpu_forms() {
  const CpuFeatures cpu = detect();
  if (cpu.avx2) return {CpuForm::baseline, CpuForm::avx2};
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
    const CpuForm best = detect().avx2 ? CpuForm::avx2 : CpuForm::baseline;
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
  }
  return "baseline";
}
