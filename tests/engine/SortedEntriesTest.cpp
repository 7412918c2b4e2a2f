// The blocked entries of a collection against a plain sorted vector: the
// same order, positions and lower bounds through inserts and erases that
// split blocks, empty them and land on keys that span several blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/collection/SortedEntries.h"

namespace {

using collection::Entry;
using collection::SortedEntries;

Entry MakeEntry(const std::string& key, NoteId id) {
  Entry e;
  e.Key = key;
  e.Id = id;
  e.Class = uint16_t(id & 0xFFFF);
  return e;
}

bool Before(const Entry& a, const Entry& b) { return a.Key != b.Key ? a.Key < b.Key : a.Id < b.Id; }

// Every entry read from position 0 to the end, as (key, id) pairs.
std::vector<std::pair<std::string, NoteId>> Read(const SortedEntries& entries) {
  std::vector<std::pair<std::string, NoteId>> out;
  for (SortedEntries::Cursor at = entries.At(0); !at.AtEnd(); at.Next()) out.emplace_back(at->Key, at->Id);
  return out;
}

std::vector<std::pair<std::string, NoteId>> Read(const std::vector<Entry>& entries) {
  std::vector<std::pair<std::string, NoteId>> out;
  for (const Entry& e : entries) out.emplace_back(e.Key, e.Id);
  return out;
}

// Both hold the same entries at the same positions, and agree on the lower
// bound of every key that is there and of keys that fall between.
void ExpectSame(const SortedEntries& blocked, const std::vector<Entry>& plain, const std::vector<std::string>& keys) {
  ASSERT_EQ(blocked.Size(), plain.size());
  ASSERT_EQ(Read(blocked), Read(plain));
  for (size_t position : {size_t(0), plain.size() / 3, plain.size() / 2, plain.size() - 1, plain.size()}) {
    SortedEntries::Cursor at = blocked.At(position);
    if (position >= plain.size()) {
      EXPECT_TRUE(at.AtEnd()) << position;
    } else {
      ASSERT_FALSE(at.AtEnd()) << position;
      EXPECT_EQ(at->Key, plain[position].Key) << position;
      EXPECT_EQ(at->Id, plain[position].Id) << position;
    }
  }
  for (const std::string& key : keys) {
    for (const std::string& probe : {key, key + "!", key.substr(0, key.size() - 1)}) {
      size_t expected = size_t(std::partition_point(plain.begin(), plain.end(),
                                                    [&](const Entry& e) { return e.Key < probe; }) -
                               plain.begin());
      SortedEntries::Cursor at = blocked.At(0);
      EXPECT_EQ(blocked.LowerBound(probe, &at), expected) << probe;
      if (expected < plain.size()) {
        ASSERT_FALSE(at.AtEnd()) << probe;
        EXPECT_EQ(at->Id, plain[expected].Id) << probe;
      } else {
        EXPECT_TRUE(at.AtEnd()) << probe;
      }
    }
  }
}

TEST(SortedEntriesTest, InsertsAndErasesKeepTheOrderAndPositionsOfASortedVector) {
  std::mt19937 random(7);
  // Few keys, so that one key's entries span several blocks.
  std::vector<std::string> keys;
  for (int k = 0; k < 40; ++k) keys.push_back("key" + std::to_string(k * 7 % 40));
  std::vector<Entry> plain;
  for (NoteId id = 1; id <= 3000; ++id) plain.push_back(MakeEntry(keys[random() % keys.size()], id * 4));
  std::sort(plain.begin(), plain.end(), Before);
  SortedEntries blocked(plain);
  ExpectSame(blocked, plain, keys);

  for (int round = 0; round < 6000; ++round) {
    if (random() % 2 == 0 && !plain.empty()) {
      size_t victim = random() % plain.size();
      Entry gone = plain[victim];
      plain.erase(plain.begin() + long(victim));
      ASSERT_TRUE(blocked.Erase(gone.Key, gone.Id));
      EXPECT_FALSE(blocked.Erase(gone.Key, gone.Id)) << "erased twice";
    } else {
      // Odd and distinct, so never the ID of another entry, and spread among them.
      Entry e = MakeEntry(keys[random() % keys.size()], NoteId(round * 7919 % 50000 * 4 + 1));
      plain.insert(std::upper_bound(plain.begin(), plain.end(), e, Before), e);
      blocked.Insert(e);
    }
    if (round % 500 == 0) ExpectSame(blocked, plain, keys);
  }
  ExpectSame(blocked, plain, keys);
}

TEST(SortedEntriesTest, ErasingEveryEntryLeavesAnEmptyCollectionThatTakesEntriesAgain) {
  std::vector<Entry> plain;
  for (NoteId id = 1; id <= 1200; ++id) plain.push_back(MakeEntry("k" + std::to_string(id % 10), id));
  std::sort(plain.begin(), plain.end(), Before);
  SortedEntries blocked(plain);
  for (const Entry& e : plain) ASSERT_TRUE(blocked.Erase(e.Key, e.Id));
  EXPECT_EQ(blocked.Size(), 0u);
  EXPECT_TRUE(blocked.At(0).AtEnd());
  SortedEntries::Cursor at = blocked.At(0);
  EXPECT_EQ(blocked.LowerBound("k", &at), 0u);
  EXPECT_TRUE(at.AtEnd());
  EXPECT_FALSE(blocked.Erase("k1", 1));

  blocked.Insert(MakeEntry("b", 2));
  blocked.Insert(MakeEntry("a", 9));
  blocked.Insert(MakeEntry("b", 1));
  EXPECT_EQ(Read(blocked), (std::vector<std::pair<std::string, NoteId>>{{"a", 9}, {"b", 1}, {"b", 2}}));
}

}  // namespace
