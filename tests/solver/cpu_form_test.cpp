#include "solver/cpu_form.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(CpuForm, TheSettingOnlyNarrowsTheChoice) {
  struct Case {
    CpuForm best;
    const char* setting;
    CpuForm expected;
  };
  const Case cases[] = {
      {CpuForm::pext, nullptr, CpuForm::pext},
      {CpuForm::pext, "baseline", CpuForm::baseline},
      {CpuForm::pext, "avx2", CpuForm::avx2},
      {CpuForm::avx2, "avx2", CpuForm::avx2},
      {CpuForm::baseline, "avx2", CpuForm::baseline},
      {CpuForm::avx2, "pext", CpuForm::avx2},
      {CpuForm::avx2, "", CpuForm::avx2},
      {CpuForm::pext, "Baseline", CpuForm::pext},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << cpu_form_name(c.best) << " with "
                                    << (c.setting != nullptr ? c.setting : "(none)"));
    EXPECT_EQ(narrowed_cpu_form(c.best, c.setting), c.expected);
  }
}

TEST(CpuForm, TheChosenFormIsRunnable) {
  const auto runnable = runnable_cpu_forms();
  ASSERT_FALSE(runnable.empty());
  EXPECT_EQ(runnable.front(), CpuForm::baseline);
  EXPECT_NE(std::find(runnable.begin(), runnable.end(), chosen_cpu_form()), runnable.end());
}

}  // namespace
