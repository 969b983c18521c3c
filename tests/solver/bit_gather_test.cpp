#include "solver/bit_gather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "solver/cpu_form.h"

namespace {

TEST(GatherBits, PacksTheBitsAtTheMaskFromBitZeroUp) {
  struct Case {
    Cells x;
    Cells mask;
    uint32_t gathered;
  };
  const Case cases[] = {
      {0b1011, 0b1110, 0b101},
      {~Cells{0}, 0, 0},
      {~Cells{0}, Cells{1} << 63, 1},
      {Cells{1} << 63 | 1, Cells{1} << 63 | Cells{1} << 40 | 1, 0b101},
      {0xF0F0, 0xFF00, 0xF0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(gather_bits(c.x, c.mask), c.gathered);
    EXPECT_EQ(Compress(c.mask)(c.x), c.gathered);
  }
}

// The packing search reads its tables by Compress (or pext) and builds them by gather_bits: all
// three agree on masks of up to 16 bits anywhere in the word, as the tables' masks are.
TEST(GatherBits, CompressAndPextAgreeWithThePlainLoop) {
  std::mt19937_64 random(11);
  const std::vector<CpuForm> forms = runnable_cpu_forms();
  const bool has_pext = std::find(forms.begin(), forms.end(), CpuForm::pext) != forms.end();
  for (int32_t m = 0; m < 2000; ++m) {
    Cells mask = 0;
    const auto bits = static_cast<int32_t>(random() % 17);
    for (int32_t k = 0; k < bits; ++k) mask |= Cells{1} << (random() % 64);
    const Compress compress(mask);
    for (int32_t k = 0; k < 20; ++k) {
      const Cells x = random();
      const uint32_t expected = gather_bits(x, mask);
      ASSERT_EQ(compress(x), expected) << std::hex << "mask " << mask << " x " << x;
#if defined(__x86_64__)
      if (has_pext) {
        ASSERT_EQ(pext(x, mask), expected) << std::hex << "mask " << mask;
      }
#endif
    }
  }
  (void)has_pext;
}

}  // namespace
