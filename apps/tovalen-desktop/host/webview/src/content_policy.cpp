/*
 * Builds content-security-policy text. parse_policy splits a policy into named directives, and
 * page_csp_header merges script hashes into script-src and writes the directives back out.
 * local_file_policy composes the fixed policy for local-file responses from a folder address.
 */
#include "content_policy.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "web_space.h"

namespace tovalen::webview {
namespace {

using Directive = std::pair<std::string, std::vector<std::string>>;

// Splits on ';' and then on single spaces. Empty words from repeated spaces are skipped and an
// empty piece adds nothing. A repeated name replaces the earlier sources but keeps its first
// position, so "script-src a; script-src b" yields "script-src b".
std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> directives;
  while (!policy.empty()) {
    const std::size_t semicolon = policy.find(';');
    std::string_view piece = trim_http_space(policy.substr(0, semicolon));
    policy = semicolon == std::string_view::npos ? std::string_view() : policy.substr(semicolon + 1);
    std::vector<std::string> words;
    while (!piece.empty()) {
      const std::size_t space = piece.find(' ');
      if (space != 0) words.emplace_back(piece.substr(0, space));
      piece = space == std::string_view::npos ? std::string_view() : piece.substr(space + 1);
    }
    if (words.empty()) continue;
    const std::string name = words.front();
    words.erase(words.begin());
    auto same = std::find_if(directives.begin(), directives.end(), [&](const Directive& d) { return d.first == name; });
    if (same == directives.end()) {
      directives.emplace_back(name, std::move(words));
    } else {
      same->second = std::move(words);
    }
  }
  return directives;
}

}  // namespace

std::string page_csp_header(std::string_view policy, std::span<const std::string_view> script_hashes) {
  std::vector<Directive> directives = parse_policy(policy);
  // With no hashes the policy is only normalised, and 'self' is not added to script-src.
  if (!script_hashes.empty()) {
    auto script = std::find_if(directives.begin(), directives.end(),
                               [](const Directive& d) { return d.first == "script-src"; });
    if (script == directives.end()) {
      directives.emplace_back("script-src", std::vector<std::string>{});
      // The iterator is taken again after emplace_back, which may have moved the elements; it
      // points at the directive just appended.
      script = std::prev(directives.end());
    }
    std::vector<std::string>& sources = script->second;
    // 'self' goes in before the hashes only when absent, so "script-src blob:" becomes "blob:
    // 'self'" followed by the hashes.
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.emplace_back("'self'");
    for (std::string_view hash : script_hashes) sources.emplace_back(hash);
  }
  std::string header;
  for (const auto& [name, sources] : directives) {
    if (!header.empty()) header += "; ";
    header += name;
    for (const std::string& source : sources) {
      header += ' ';
      header += source;
    }
  }
  return header;
}

std::string local_file_policy(std::string_view folder_address) {
  const std::string sources = folder_address.empty() ? "data:" : std::string(folder_address) + " data:";
  std::string policy = "default-src 'none'";
  for (std::string_view directive : {"img-src", "style-src", "font-src", "media-src"}) {
    policy += "; ";
    policy += directive;
    // img-src gets only the folder, or 'none', and never data:, so embedded pictures can load only
    // through folder addresses.
    if (directive == "img-src") {
      policy += folder_address.empty() ? " 'none'" : " " + std::string(folder_address);
      continue;
    }
    policy += " " + sources;
    // Only style-src gains 'unsafe-inline'. font-src and media-src get the folder and data: alone.
    if (directive == "style-src") policy += " 'unsafe-inline'";
  }
  return policy + "; base-uri 'none'; form-action 'none'";
}

}  // namespace tovalen::webview
