/*
 * Turns the user's AI endpoint text into the URL that requests go to, and classifies its host.
 */
#include "review/ai_endpoint.h"

#include "review/url_parser.h"

namespace tovalen {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string normalize_ai_endpoint(std::string_view endpoint) {
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.remove_suffix(1);
  if (ends_with(endpoint, "/chat/completions")) return std::string(endpoint);
  if (ends_with(endpoint, "/v1")) return std::string(endpoint) + "/chat/completions";
  return std::string(endpoint);
}

std::optional<AiEndpoint> parse_ai_endpoint(std::string_view endpoint) {
  const std::optional<url::Url> parsed = url::parse_url(normalize_ai_endpoint(endpoint));
  if (!parsed) return std::nullopt;
  AiEndpoint out;
  out.scheme = parsed->scheme;
  if (parsed->host) out.host = parsed->host->serialized;
  out.loopback = parsed->host && (out.host == "localhost" || out.host == "127.0.0.1" || out.host == "[::1]");
  out.request_url = parsed->request_target();
  return out;
}

}  // namespace tovalen
