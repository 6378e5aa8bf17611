/*
 * Builds snapshot units and the JSON forms of a snapshot and its parts. make_unit derives each
 * unit's kind and hash, and serialize_unit gives the unit keys in a fixed order.
 */
#include "inspect/shadow_doc.h"

#include "lib/sha256.h"

namespace tovalen {

Unit make_unit_borrowed(std::string id, std::string label, std::string_view text) {
  return make_unit(std::move(id), std::move(label), std::string(text));
}

Unit make_unit(std::string id, std::string label, std::string text) {
  Unit u;
  const std::size_t colon = id.find(':');
  // Kind is taken before id is moved: "slide:3" gives "slide", and an id with no colon gives
  // "document".
  u.kind = colon == std::string::npos ? std::string("document") : id.substr(0, colon);
  u.id = std::move(id);
  u.label = std::move(label);
  // The hash is taken before text is moved into the unit.
  u.textSha256 = sha256_hex(text);
  u.text = std::move(text);
  return u;
}

std::string_view granularity_for(std::string_view format_id) {
  if (format_id == "docx") return "paragraph";
  if (format_id == "xlsx") return "sheet";
  if (format_id == "pptx-outline") return "slide";
  if (format_id == "pdf") return "page";
  if (format_id == "archive" || format_id == "archive-external") return "entry";
  // Any other format id, an unknown one included, gets document granularity.
  return "document";
}

json to_json(const ShadowDescriptor& d) {
  return {{"schema", "tovalen.shadow-document"},
          {"schemaVersion", 1},
          {"producer", kProducer},
          {"profile", "semantic"},
          {"granularity", d.granularity},
          {"lossy", true},
          {"sourceSha256", d.sourceSha256}};
}

json to_json(const SourceInfo& s) {
  return {{"path", s.path}, {"extension", s.extension}, {"bytes", s.bytes}, {"sha256", s.sha256}};
}

json to_json(const Unit& u) {
  json out = {{"id", u.id}, {"kind", u.kind}, {"label", u.label}, {"text", u.text}, {"textSha256", u.textSha256}};
  // note is written only when set; otherwise the key is absent.
  if (u.note) out["note"] = *u.note;
  return out;
}

json to_json(const ShadowDoc& doc) {
  json units = json::array();
  for (const Unit& u : doc.units) units.push_back(to_json(u));
  return {{"shadow", to_json(doc.shadow)},
          {"format", doc.format},
          {"source", to_json(doc.source)},
          {"summary", doc.summary},
          {"units", std::move(units)}};
}

ordered_json serialize_unit(const Unit& u) {
  // ordered_json keeps insertion order, so note, when present, comes after textSha256.
  ordered_json out;
  out["id"] = u.id;
  out["kind"] = u.kind;
  out["label"] = u.label;
  out["text"] = u.text;
  out["textSha256"] = u.textSha256;
  if (u.note) out["note"] = *u.note;
  return out;
}

}  // namespace tovalen
