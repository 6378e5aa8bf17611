#include "lib/secret_text.h"

#include <gtest/gtest.h>

namespace tovalen {
namespace {

TEST(SecretText, WipingZeroesTheWholeBuffer) {
  for (std::size_t length : {std::size_t{5}, std::size_t{200}}) {  // in the object itself, and on the heap
    std::string text(length, 'k');
    text.resize(length / 2);  // bytes past the size are wiped as well
    const char* bytes = text.data();
    const std::size_t capacity = text.capacity();
    wipe(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), bytes);
    EXPECT_EQ(std::string(bytes, capacity), std::string(capacity, '\0'));
  }
}

}  // namespace
}  // namespace tovalen
