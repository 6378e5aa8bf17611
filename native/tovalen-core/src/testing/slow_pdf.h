// Test support: a small, valid PDF whose second page takes the parser minutes to read (forms
// that draw forms, 10^8 path operators in all), while its first page is plain text.
#pragma once

#include <cstdio>
#include <map>
#include <string>

namespace tovalen::testing {

// Builds the PDF from ten numbered objects, then writes the header, each object at a recorded byte
// offset, a cross-reference table and a trailer that points at it. Page 4 draws form 7 a hundred
// times, 7 draws 9 a hundred times, and 9 draws 10 a hundred times. Form 10 strokes a hundred
// paths, so 100^4 = 10^8 path lines are drawn.
inline std::string slow_pdf() {
  const auto stream = [](const std::string& body, const std::string& extra = "") {
    // /Length must equal the body's byte count. The newlines around the body belong to the stream
    // and endstream keywords.
    return "<< /Length " + std::to_string(body.size()) + " " + extra + ">>\nstream\n" + body + "\nendstream";
  };
  const auto repeat = [](const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 612 792] ";
  const auto drawing = [&](int inner) {
    return form + "/Resources << /XObject << /X " + std::to_string(inner) + " 0 R >> >> ";
  };
  // A std::map, so the loop below writes the objects in ascending number order, and the xref lines
  // follow that same order.
  std::map<int, std::string> objects{
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> "
          "/Contents 5 0 R >>"},
      {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X 7 0 R >> >> "
          "/Contents 8 0 R >>"},
      {5, stream("BT /F1 24 Tf 72 720 Td (A slow file) Tj ET")},
      {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {7, stream(repeat("/X Do\n", 100), drawing(9))},
      {8, stream(repeat("/X Do\n", 100))},
      {9, stream(repeat("/X Do\n", 100), drawing(10))},
      {10, stream(repeat("0 0 m 1 1 l S\n", 100), form)},
  };
  std::string out = "%PDF-1.4\n";
  std::map<int, std::size_t> offsets;
  for (const auto& [number, body] : objects) {
    offsets[number] = out.size();
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // "0 11" covers the free object 0 and objects 1 to 10. An added object changes both this count
  // and /Size below.
  out += "xref\n0 11\n0000000000 65535 f \n";
  for (const auto& [number, offset] : offsets) {
    char line[32];
    // Each xref entry must be exactly 20 bytes: a 10-digit offset, a space, the 5-digit
    // generation, a space, 'n', a space and a newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  // startxref gives the byte offset of the "xref" keyword, which was taken before that keyword was
  // written.
  out += "trailer\n<< /Size 11 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace tovalen::testing
