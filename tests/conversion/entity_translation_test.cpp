#include "conversion/entity_translation.h"

#include <gtest/gtest.h>

TEST(MapUnitKind, Smoke) {
  EXPECT_EQ(MapUnitKind(58, 0), 270);
}
