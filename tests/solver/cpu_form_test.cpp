/*
 * Checks how a CpuForm is picked: a setting can lower the processor's best form but not raise it,
 * the pick is among the runnable forms, and on x86-64 those forms agree with the compiler's
 * feature checks.
 */
#include "solver/cpu_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

TEST(CpuForm, TheSettingOnlyNarrowsTheChoice) {
  struct Case {
    CpuForm best;
    const char* setting;
    CpuForm expected;
  };
  // Matching is exact: "Baseline", "pext", an empty string and no setting at all leave the best
  // form as it is.
  const Case cases[] = {
      {CpuForm::avx2, nullptr, CpuForm::avx2},    {CpuForm::avx2, "baseline", CpuForm::baseline},
      {CpuForm::avx2, "avx2", CpuForm::avx2},     {CpuForm::baseline, "avx2", CpuForm::baseline},
      {CpuForm::avx2, "pext", CpuForm::avx2},     {CpuForm::avx2, "", CpuForm::avx2},
      {CpuForm::avx2, "Baseline", CpuForm::avx2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << cpu_form_name(c.best) << " with "
                                    << (c.setting != nullptr ? c.setting : "(none)"));
    EXPECT_EQ(narrowed_cpu_form(c.best, c.setting), c.expected);
  }
}

TEST(CpuForm, TheChosenFormIsRunnable) {
  const auto runnable = runnable_cpu_forms();
  // Fatal, since front() on an empty vector is undefined.
  ASSERT_FALSE(runnable.empty());
  EXPECT_EQ(runnable.front(), CpuForm::baseline);
  EXPECT_NE(std::find(runnable.begin(), runnable.end(), chosen_cpu_form()), runnable.end());
}

#if defined(__x86_64__)
// The forms follow from the processor's own answers as the compiler's run-time checks read them.
TEST(CpuForm, TheFormsAreThoseTheCompilerFinds) {
  __builtin_cpu_init();
  // All four features are needed: AVX2 without BMI2 still means baseline alone.
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  const std::vector<CpuForm> expected =
      avx2 ? std::vector{CpuForm::baseline, CpuForm::avx2} : std::vector{CpuForm::baseline};
  // Vector equality also fixes the order, baseline first.
  EXPECT_EQ(runnable_cpu_forms(), expected);
  // The skip returns here, after the list is checked, because a narrowed choice may rightly differ
  // from the best form.
  if (std::getenv("KELM_CPU") != nullptr) GTEST_SKIP() << "KELM_CPU narrows the chosen form";
  EXPECT_EQ(chosen_cpu_form(), avx2 ? CpuForm::avx2 : CpuForm::baseline);
}
#endif

}  // namespace
