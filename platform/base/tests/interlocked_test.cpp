/*
 * Checks which value each interlocked call answers, the new one for increment and decrement and
 * the old one for the exchanges, and then that no update is lost between threads.
 */
#include "platform/base/interlocked.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(Interlocked, AnswersTheDocumentedValues) {
  win::LONG value = 5;
  EXPECT_EQ(win::InterlockedIncrement(&value), 6);
  EXPECT_EQ(win::InterlockedDecrement(&value), 5);
  EXPECT_EQ(win::InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(win::InterlockedExchangeAdd(&value, 3), 9);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(win::InterlockedCompareExchange(&value, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(value, 12);
  EXPECT_EQ(win::InterlockedCompareExchange(&value, 1, 12), 12);
  EXPECT_EQ(value, 1);
  // Reaches the lowest 32-bit value by one step, without wrapping past it.
  value = INT32_MIN + 1;
  EXPECT_EQ(win::InterlockedDecrement(&value), INT32_MIN);
}

TEST(Interlocked, CountsFromManyThreads) {
  win::LONG counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < 50000; ++i) {
        win::InterlockedIncrement(&counter);
        win::InterlockedIncrement(&counter);
        win::InterlockedDecrement(&counter);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Each round adds two and takes one away, so 4 threads of 50000 rounds leave 200000; a single
  // lost update would show.
  EXPECT_EQ(counter, 4 * 50000);
}

}  // namespace
