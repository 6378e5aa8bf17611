/*
 * Shortens a JSON reader's error for display: the text is parsed again through a handler that
 * ignores every event and keeps only the token where parsing stopped, and that token's quotation
 * is removed from the description when it is too long.
 */
#include "lib/json_parse_failure.h"

namespace tovalen {
namespace {

// Reads a text again, only to learn the token at which the reader gave up.
class StoppingToken final : public nlohmann::json_sax<json> {
 public:
  std::string token;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // Returning false ends the second parse at its first fault.
  bool parse_error(std::size_t, const std::string& last_token, const nlohmann::detail::exception&) override {
    token = last_token;
    return false;
  }
};

}  // namespace

std::string json_parse_failure(std::string_view text, const json::exception& error) {
  std::string description = error.what();
  StoppingToken stop;
  json::sax_parse(text.begin(), text.end(), &stop);
  const std::string quoted = "; last read: '" + stop.token + "'";
  const std::size_t at = description.find(quoted);
  // A description without this exact quotation comes back unchanged; a 20-byte token loses its
  // whole quotation, while one of 8 bytes or fewer stays.
  if (at != std::string::npos && stop.token.size() > kQuotedTokenBytes) description.erase(at, quoted.size());
  return description;
}

}  // namespace tovalen
