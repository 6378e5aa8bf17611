#include "lib/pretty_json_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "testing/stack_of.h"

namespace tovalen {
namespace {

std::string library_dump(const json& v) { return v.dump(2, ' ', false, json::error_handler_t::strict); }

TEST(PrettyJsonWriter, WritesTheSameBytesAsTheLibrary) {
  const std::string controls = [] {
    std::string s;
    for (int c = 0; c < 0x20; ++c) s += static_cast<char>(c);
    return s + "\x7f\"\\/";
  }();
  const json cases[] = {
      json(nullptr), json(true), json(false), json(0), json(-9223372036854775807LL - 1),
      json(18446744073709551615ULL), json(0.1), json(-1.5e300), json(1e-7), json(3.0),
      json(""), json(controls), json("段落 1 — ✓ 😀"), json::array(), json::object(),
      json::parse(R"({"b":[1,[],{}],"a":{"z":null,"y":[{"k":"v"}]},"":""})"),
      json::parse(R"([[[[]]],{"x":{}}])"),
      json{{"键\n", "值\t"}, {"quote\"", "back\\slash"}},
  };
  for (const json& v : cases) {
    SCOPED_TRACE(library_dump(v));
    EXPECT_EQ(write_pretty_json(v), library_dump(v));
  }
}

TEST(PrettyJsonWriter, KeepsTheFieldOrderOfOrderedValues) {
  ordered_json v;
  v["z"] = 1;
  v["a"] = ordered_json::array({ordered_json{{"y", 2}, {"b", 3}}});
  EXPECT_EQ(write_pretty_json(v), v.dump(2));
}

TEST(PrettyJsonWriter, RefusesInvalidUtf8InValuesAndKeys) {
  for (const std::string bad : {"\xff", "ok\xc0\x80", "\xed\xa0\x80", "cut\xe6\xae"}) {
    EXPECT_EQ(write_pretty_json(json{{"k", bad}}), std::nullopt);
    EXPECT_EQ(write_pretty_json(json{{bad, 1}}), std::nullopt);
    EXPECT_EQ(write_pretty_json(json::array({json::array({bad})})), std::nullopt);
  }
}

// A long string written in pieces leaves through the sink as it is escaped, never whole, and
// the pieces make the same text as the string written whole; without a sink, or not asked to,
// it stays in the text. Cuts fall anywhere: inside a character of three bytes, beside escapes.
TEST(PrettyJsonWriter, ALongStringGoesToTheSinkInPieces) {
  std::string line = "段落 with \"quotes\", a tab\t and \x01 a control character\n";
  std::string text;
  while (text.size() < (5u << 20)) text += line;
  const json object{{"a", 1}, {"text", nullptr}, {"z", "end"}};
  const json whole_value{{"a", 1}, {"text", text}, {"z", "end"}};
  const std::string whole = *write_pretty_json(whole_value);
  struct Case {
    std::string name;
    bool sink;
    bool in_pieces;
  } cases[] = {{"in pieces through a sink", true, true},
               {"through a sink, not asked to", true, false},
               {"in pieces without a sink", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> pieces;
    const TextSink sink = [&](std::string_view piece) { pieces.emplace_back(piece); };
    const auto rest = write_pretty_json(
        object, "text", [&](PrettyJsonOut& out, std::size_t) { return out.string(text, c.in_pieces); },
        c.sink ? &sink : nullptr);
    ASSERT_TRUE(rest);
    std::string joined;
    std::size_t largest = 0;
    for (const std::string& piece : pieces) {
      joined += piece;
      largest = std::max(largest, piece.size());
    }
    EXPECT_EQ(joined + *rest, whole);
    if (c.sink && c.in_pieces) {
      EXPECT_GE(pieces.size(), 5u);
      // A piece of input escapes to at most six bytes a byte; this text to well under twice.
      EXPECT_LT(largest, 3u << 20);
      EXPECT_LT(rest->size(), 3u << 20);
    } else {
      EXPECT_TRUE(pieces.empty());
    }
  }
}

// Thousands of nested arrays and objects need no more stack than one: a writer that recursed
// would need several hundred kilobytes here.
TEST(PrettyJsonWriter, NestingDepthNeedsNoStack) {
  constexpr int kDepth = 1000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "[{\"k\":";
  text += "[]";
  for (int i = 0; i < kDepth; ++i) text += "}]";
  const json deep = json::parse(text);
  std::optional<std::string> written;
  tovalen::testing::on_stack_of(64 * 1024, [&] { written = write_pretty_json(deep); });
  // The library's own writer recurses: it gets a stack large enough for any build's frames.
  std::string expected;
  tovalen::testing::on_stack_of(256 * 1024 * 1024, [&] { expected = library_dump(deep); });
  EXPECT_TRUE(written == expected);
}

// Random trees of every kind of value, with strings drawn from bytes that need escaping,
// multi-byte characters and plain text.
json random_value(std::mt19937& rng, int depth) {
  static const char* const pieces[] = {"a", " ", "\"", "\\", "\n", "\x01", "\x1f", "\x7f", "é", "段", "😀", "/", "\t"};
  auto text = [&] {
    std::string s;
    for (int n = rng() % 6; n > 0; --n) s += pieces[rng() % std::size(pieces)];
    return s;
  };
  switch (depth > 3 ? rng() % 5 : rng() % 7) {
    case 0: return nullptr;
    case 1: return rng() % 2 == 0;
    case 2: return static_cast<std::int64_t>(rng()) - (1LL << 31);
    case 3: return static_cast<double>(rng()) / 7.0;
    case 4: return text();
    case 5: {
      json a = json::array();
      for (int n = rng() % 4; n > 0; --n) a.push_back(random_value(rng, depth + 1));
      return a;
    }
    default: {
      json o = json::object();
      for (int n = rng() % 4; n > 0; --n) o[text()] = random_value(rng, depth + 1);
      return o;
    }
  }
}

TEST(PrettyJsonWriter, AgreesWithTheLibraryOnRandomTrees) {
  std::mt19937 rng(20261214);
  for (int i = 0; i < 2000; ++i) {
    const json v = random_value(rng, 0);
    ASSERT_EQ(write_pretty_json(v), library_dump(v)) << library_dump(v);
  }
}

}  // namespace
}  // namespace tovalen
