#pragma once

#include <vector>

// The instruction-set forms that the count's recursion is compiled in. One portable binary holds
// them all and picks one at run time, once, for the CPU it runs on.
enum class CpuForm {
  baseline,  // x86-64 as every 64-bit x86 CPU has it (and the only form elsewhere)
  avx2,      // with AVX2, BMI1, BMI2 and POPCNT
};

// The forms this CPU can run, baseline first.
std::vector<CpuForm> runnable_cpu_forms();

// The form searches use unless told otherwise: the best that the CPU runs, narrowed by the
// environment variable KELM_CPU. Decided on the first call.
CpuForm chosen_cpu_form();

// A setting of KELM_CPU, "baseline" or "avx2", narrows the best form to at most that one; any
// other setting, or none (null), leaves it.
CpuForm narrowed_cpu_form(CpuForm best, const char* setting);

const char* cpu_form_name(CpuForm form);
