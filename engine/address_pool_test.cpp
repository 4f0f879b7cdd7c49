/*
 * Tests the pool's choice order: least used first, ties broken by text order of the address
 * strings, counts reset by each SetIpList, duplicates in a list collapsing to one entry, and
 * PickIpOtherThan skipping refused addresses while sharing counts with PickIp.
 */
#include "engine/address_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ns_VYN {
namespace {

using Texts = std::vector<std::string>;

Texts Picks(CAddressPool& pool, int count) {
  Texts picked;
  for (int i = 0; i < count; ++i) picked.push_back(pool.PickIp());
  return picked;
}

TEST(AddressPoolTest, LeastUsedFirstAndTiesInTextOrder) {
  CAddressPool pool;
  EXPECT_EQ(pool.PickIp(), "");
  ASSERT_TRUE(pool.SetIpList({"10.0.0.9", "10.0.0.10"}));
  // "10.0.0.10" sorts before "10.0.0.9" as text.
  EXPECT_EQ(Picks(pool, 3), (Texts{"10.0.0.10", "10.0.0.9", "10.0.0.10"}));

  // A new list starts every count at 0; duplicates count once.
  ASSERT_TRUE(pool.SetIpList({"10.0.0.3", "10.0.0.1", "10.0.0.2", "10.0.0.1"}));
  EXPECT_EQ(Picks(pool, 5), (Texts{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.1", "10.0.0.2"}));

  EXPECT_FALSE(pool.SetIpList({}));
  EXPECT_EQ(pool.PickIp(), "");
}

TEST(AddressPoolTest, AnotherAddressThanTheOneThatFailed) {
  CAddressPool pool;
  EXPECT_EQ(pool.PickIpOtherThan({"10.0.0.1"}), "");
  pool.SetIpList({"10.0.0.1"});
  EXPECT_EQ(pool.PickIpOtherThan({"10.0.0.1"}), "") << "the only address is no other";
  EXPECT_EQ(pool.PickIp(), "10.0.0.1");

  pool.SetIpList({"10.0.0.1", "10.0.0.2", "10.0.0.3"});
  EXPECT_EQ(pool.PickIpOtherThan({"10.0.0.1"}), "10.0.0.2");
  EXPECT_EQ(pool.PickIpOtherThan({"10.0.0.3"}), "10.0.0.1");
  // Picks of either kind share the counts: 10.0.0.3 is the least used now.
  EXPECT_EQ(pool.PickIp(), "10.0.0.3");
  // Each of the three counts is 1 here; refusing an address that is not in the table excludes
  // nothing, so the tie goes to 10.0.0.1.
  EXPECT_EQ(pool.PickIpOtherThan({"10.0.0.9"}), "10.0.0.1");
  EXPECT_EQ(pool.PickIpOtherThan({"10.0.0.1", "10.0.0.2"}), "10.0.0.3");
  EXPECT_EQ(pool.PickIpOtherThan({"10.0.0.1", "10.0.0.2", "10.0.0.3"}), "");
}

}  // namespace
}  // namespace ns_VYN
