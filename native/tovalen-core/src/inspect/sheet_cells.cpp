/*
 * Walks a worksheet's XML and reports cells to a callback. It reads the r and t attributes of each
 * c tag, then the character data of its v, f and t elements, and skips t elements inside phonetic
 * guides. A single SheetCell is reused: it is cleared at each c tag and passed by const reference
 * at the cell's end tag, so its contents change once the next cell starts. One branch of alternate
 * content is read.
 */
#include "inspect/sheet_cells.h"

#include <cstdint>

#include "xml/alternate_content.h"
#include "xml/character_data.h"
#include "xml/xml_attributes.h"
#include "xml/xml_name.h"
#include "xml/xml_scanner.h"
#include "xml/xml_unescape.h"

namespace tovalen {
namespace {

enum class CellTarget : std::uint8_t { None, Value, Formula, Inline };

CellTarget target_named(std::string_view local) {
  if (local == "v") return CellTarget::Value;
  if (local == "f") return CellTarget::Formula;
  if (local == "t") return CellTarget::Inline;
  return CellTarget::None;
}

// A raw attribute value as text; most values hold no reference and are copied as they are.
Status assign_attribute(std::string& out, std::string_view raw) {
  out.clear();
  if (raw.find('&') == std::string_view::npos) {
    out.assign(raw);
    return ok_status();
  }
  return append_unescaped(out, raw);
}

// The r and t attributes of a cell's tag, in one pass that stops once both are found. An
// attribute that cannot be parsed before that point fails, as a lookup of each would.
Status read_cell_attributes(const XmlEvent& tag, SheetCell& cell) {
  // ref is reset and type cleared, so a cell without r or t keeps nothing of the previous cell.
  cell.ref.reset();
  cell.type.clear();
  bool have_ref = false, have_type = false;
  XmlAttributeReader reader(tag);
  // Only the first r and the first t count, and the loop also stops when the attributes run out
  // with one still missing.
  while (!have_ref || !have_type) {
    auto attribute = reader.next();
    if (!attribute) return std::move(attribute).error();
    if (!attribute->has_value()) break;
    const std::string_view key = (*attribute)->key;
    if (key == "r" && !have_ref) {
      have_ref = true;
      cell.ref.emplace();
      TOVALEN_TRY(assign_attribute(*cell.ref, (*attribute)->raw_value));
    } else if (key == "t" && !have_type) {
      have_type = true;
      TOVALEN_TRY(assign_attribute(cell.type, (*attribute)->raw_value));
    }
  }
  return ok_status();
}

}  // namespace

Status for_each_sheet_cell(std::string_view sheet_xml, const std::function<Status(const SheetCell&)>& on_cell) {
  FirstBranchEvents events(sheet_xml);
  SheetCell cell;
  bool in_cell = false;
  std::size_t phonetic = 0;  // open rPh elements inside the cell
  CellTarget target = CellTarget::None;
  std::string scratch;
  while (true) {
    auto event = events.next();
    if (!event) return std::move(event).error();
    const std::string_view local = events.local_name();
    switch (event->kind) {
      case XmlEventKind::StartTag:
      case XmlEventKind::EmptyTag:
        if (local == "c") {
          TOVALEN_TRY(read_cell_attributes(*event, cell));
          // The three texts are cleared at each cell, so a cell with no v, f or t reports empty
          // strings.
          cell.value.clear();
          cell.formula.clear();
          cell.inline_text.clear();
          in_cell = true;
          phonetic = 0;
        } else if (in_cell && local == "rPh" && event->kind == XmlEventKind::StartTag) {
          ++phonetic;
        } else if (in_cell && phonetic == 0 && target_named(local) != CellTarget::None) {
          target = target_named(local);
        }
        break;
      case XmlEventKind::EndTag:
        if (local == "c") {
          if (in_cell) TOVALEN_TRY(on_cell(cell));
          in_cell = false;
        } else if (local == "rPh" && phonetic > 0) {
          --phonetic;
        } else if (target_named(local) != CellTarget::None) {
          target = CellTarget::None;
        }
        break;
      case XmlEventKind::Text:
      case XmlEventKind::Cdata: {
        // Runs within one target append to the same buffer, so text split into pieces, such as
        // text and CDATA, is joined.
        std::string* buffer = &scratch;
        switch (target) {
          case CellTarget::Value: buffer = &cell.value; break;
          case CellTarget::Formula: buffer = &cell.formula; break;
          case CellTarget::Inline: buffer = &cell.inline_text; break;
          case CellTarget::None: scratch.clear(); break;  // decoded all the same: a bad reference fails
        }
        TOVALEN_TRY(append_character_data(*buffer, *event));
        break;
      }
      case XmlEventKind::EndOfInput:
        return ok_status();
      default:
        break;
    }
  }
}

}  // namespace tovalen
