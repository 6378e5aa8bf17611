// Hostile ZIP files through the executable: decompression bombs, archives whose directory lies
// about sizes, counts and offsets, entries that share data, entry names that try to leave the
// extraction folder, and names stored twice. Every run is checked by run_hostile_case (hostile_case.h); the rows
// say which answer each input must get.
#include <gtest/gtest.h>

#include "hostile/hostile_case.h"
#include "hostile/zip_bytes.h"

namespace tovalen::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

const std::string kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";

std::string word_document(const std::string& paragraph) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
         "<w:p><w:r><w:t>" +
         paragraph + "</w:t></w:r></w:p></w:body></w:document>";
}

// 1 GiB of zeros deflated to about a megabyte; deflated once per test process.
ZipRecord gigabyte_of_zeros(std::string name) {
  static const ZipRecord zeros = [] {
    Deflater d;
    d.feed_repeated(std::string(1, '\0'), kGiB);
    return streamed_record("", d);
  }();
  ZipRecord r = zeros;
  r.name = std::move(name);
  return r;
}

// --- generators -------------------------------------------------------------------------------

std::string small_archive_docx() {
  return build_zip({deflated_record("[Content_Types].xml", kContentTypes),
                    deflated_record("word/document.xml", word_document("small and honest"))});
}

// 1 GiB of zeros as the main part of a Word package, about a megabyte on disk.
std::string zero_bomb_docx() {
  return build_zip({deflated_record("[Content_Types].xml", kContentTypes), gigabyte_of_zeros("word/document.xml")});
}

// The same bomb as a media file next to an honest main part: a reader that holds every part
// whole meets it even though the snapshot never needs it.
std::string media_bomb_docx() {
  return build_zip({deflated_record("[Content_Types].xml", kContentTypes),
                    deflated_record("word/document.xml", word_document("text beside a bomb")),
                    gigabyte_of_zeros("word/media/image1.png")});
}

// Sixteen entries of 64 MiB of zeros each: none is large alone, together they are 1 GiB.
std::string many_small_bombs_docx() {
  std::vector<ZipRecord> records{deflated_record("[Content_Types].xml", kContentTypes),
                                 deflated_record("word/document.xml", word_document("sixteen parts"))};
  Deflater zeros;
  zeros.feed_repeated(std::string(1, '\0'), kGiB / 16);
  ZipRecord part = streamed_record("word/media/image.png", zeros);
  for (int i = 1; i <= 16; ++i) {
    part.name = "word/media/image" + std::to_string(i) + ".png";
    records.push_back(part);
  }
  return build_zip(records);
}

std::string zero_bomb_zip() { return build_zip({gigabyte_of_zeros("zeros.bin")}); }

// A workbook with a bitmap of 320 MiB in about 23 MB (14 to 1, as pictures without their own
// compression pack): more than the file's size plus 256 MiB, far below a bomb's ratio.
std::string bitmap_workbook_xlsx() {
  constexpr int kWidth = 1024, kHeight = 2048;
  std::string image;
  image.reserve(std::size_t{kWidth} * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      image += {static_cast<char>((x / 64) & 0xFF), static_cast<char>((y / 64) & 0xFF),
                static_cast<char>(((x * y) >> 12) & 0xFF), '\xFF'};
    }
  }
  Deflater bitmap(Z_BEST_SPEED);
  for (int i = 0; i < 40; ++i) bitmap.feed(image);
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  return build_zip(
      {deflated_record("[Content_Types].xml", "<Types/>"),
       deflated_record("xl/workbook.xml", "<workbook " + ns + "><sheets><sheet name=\"Plan\" sheetId=\"1\"/></sheets></workbook>"),
       deflated_record("xl/worksheets/sheet1.xml",
                       "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>"),
       streamed_record("xl/media/image1.bmp", bitmap)});
}

std::string many_entries_zip() {
  std::vector<ZipRecord> records;
  records.reserve(100000);
  for (int i = 0; i < 100000; ++i) records.push_back(stored_record("e/" + std::to_string(i) + ".txt", "x"));
  return build_zip(records);
}

std::string many_entries_docx() {
  std::vector<ZipRecord> records{deflated_record("[Content_Types].xml", kContentTypes),
                                 deflated_record("word/document.xml", word_document("many images"))};
  for (int i = 0; i < 100000; ++i) records.push_back(stored_record("word/media/i" + std::to_string(i) + ".png", "x"));
  return build_zip(records);
}

std::string nested_inner_zip() { return build_zip({stored_record("deepest.txt", "at the bottom\n")}); }
std::string nested_middle_zip() { return build_zip({deflated_record("inner.zip", nested_inner_zip())}); }
std::string nested_zip() { return build_zip({deflated_record("middle.zip", nested_middle_zip())}); }

// Two directory records pointing at one local header and one run of data.
std::string shared_header_zip() {
  ZipRecord first = stored_record("first.txt", "shared data\n");
  ZipRecord second = first;
  second.name = "second.txt";
  second.write_local = false;
  second.central_offset = 0;
  return build_zip({first, second});
}

// The data of the outer entry holds a whole local header and data of its own, and a second
// directory record points inside it: the two entries overlap.
std::string nested_header_zip() {
  ZipRecord inside = stored_record("inner.txt", "inside the outer data\n");
  const std::string inner_local = build_zip({inside}).substr(0, 30 + inside.name.size() + inside.payload.size());
  ZipRecord outer = stored_record("outer.bin", inner_local + "tail of the outer entry\n");
  inside.write_local = false;
  inside.central_offset = 30 + outer.name.size();
  return build_zip({outer, inside});
}

// The directory says 10 bytes for 10 MiB of content.
ZipRecord understated(std::string name) {
  Deflater d;
  d.feed_repeated("0123456789abcdef", 10u << 16);
  ZipRecord r = streamed_record(std::move(name), d);
  r.central_size = 10;
  return r;
}
std::string understated_zip() { return build_zip({understated("big.txt")}); }
std::string understated_docx() {
  Deflater d;
  d.feed(word_document("").substr(0, word_document("").find("<w:t>") + 5));
  d.feed_repeated("understated ", 10u << 16);
  d.feed("</w:t></w:r></w:p></w:body></w:document>");
  ZipRecord r = streamed_record("word/document.xml", d);
  r.central_size = 10;
  return build_zip({deflated_record("[Content_Types].xml", kContentTypes), r});
}

// The directory says almost 4 GiB for a few bytes.
std::string overstated_zip() {
  ZipRecord r = deflated_record("small.txt", "only a few bytes\n");
  r.central_size = 0xFFFFFFFE;
  return build_zip({r});
}
std::string overstated_docx() {
  ZipRecord r = deflated_record("word/document.xml", word_document("overstated"));
  r.central_size = 0xFFFFFFFE;
  return build_zip({deflated_record("[Content_Types].xml", kContentTypes), r});
}

// The compressed size in the directory reaches past the end of the file.
std::string compressed_past_end_zip() {
  ZipRecord r = deflated_record("a.txt", "compressed size lies\n");
  r.central_compressed = 0x7FFFFFFF;
  return build_zip({r});
}

std::vector<ZipRecord> three_files() {
  return {stored_record("one.txt", "1\n"), stored_record("two.txt", "2\n"), stored_record("three.txt", "3\n")};
}
std::string count_too_high_zip() { return build_zip(three_files(), {.declared_count = 5}); }
std::string count_too_low_zip() { return build_zip(three_files(), {.declared_count = 1}); }
std::string count_huge_zip64() { return build_zip(three_files(), {.declared_count = std::uint64_t{1} << 40}); }

// Names that are not UTF-8 although the entry says they are.
std::string invalid_utf8_names_zip() {
  return build_zip(
      {stored_record("bad\xFF\xFE.txt", "a"), stored_record("\xC0\xAF.txt", "b"), stored_record("ok.txt", "c")});
}

// The same bytes without the UTF-8 flag: code page 437, where every byte is a character.
std::string cp437_names_zip() {
  std::vector<ZipRecord> records{stored_record("bad\xFF\xFE.txt", "a"), stored_record("\xC0\xAF.txt", "b"),
                                 stored_record("ok.txt", "c")};
  for (ZipRecord& r : records) r.flags = 0;
  return build_zip(records);
}

// Unsafe names: one honest entry first, so a refusal before the first write is visible.
std::string with_first(std::string name) {
  return build_zip({stored_record("first.txt", "first\n"), stored_record(std::move(name), "escaped\n")});
}
std::string parent_name_zip() { return with_first("../x"); }
std::string absolute_name_zip() { return with_first("/tmp/tovalen-hostile-absolute"); }
std::string drive_backslash_zip() { return with_first("C:\\x"); }
std::string drive_relative_zip() { return with_first("C:x"); }
std::string inner_parents_zip() { return with_first("a/../../x"); }
std::string backslash_parents_zip() { return with_first("a\\..\\..\\x"); }
std::string empty_name_zip() { return with_first(""); }
std::string dot_name_zip() { return with_first("."); }
std::string nul_then_parent_zip() { return with_first(std::string("safe\0/../../x", 13)); }
std::string parent_then_nul_zip() { return with_first(std::string("../x\0safe", 9)); }
std::string long_component_zip() { return with_first(std::string(300, 'n')); }
std::string longest_name_zip() { return with_first(std::string(65535, 'n')); }
std::string long_path_zip() {
  std::string name;
  for (int i = 0; i < 12; ++i) name += std::string(200, static_cast<char>('a' + i)) + "/";
  return with_first(name + "leaf.txt");
}

// A link entry pointing out of the folder, then a file written through the link's name.
std::string symlink_escape_zip() {
  return build_zip(
      {stored_record("link", "../outside", kUnixLink), stored_record("link/escaped.txt", "through the link\n")});
}
std::string symlink_absolute_zip() {
  return build_zip({stored_record("abs", "/tmp", kUnixLink), stored_record("abs/tovalen-hostile-link.txt", "x\n")});
}
std::string outside_marker() { return "must stay alone\n"; }

// One name twice in the directory, each copy with its own content: readers differ on which
// copy they take.
const std::string kSpreadsheetNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
std::string one_cell_sheet_xml(const std::string& value) {
  return "<worksheet " + kSpreadsheetNs + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + value +
         "</t></is></c></row></sheetData></worksheet>";
}
std::string workbook_with_sheet_copies(const std::string& second_name) {
  return build_zip(
      {deflated_record("[Content_Types].xml", "<Types/>"),
       deflated_record("xl/workbook.xml",
                       "<workbook " + kSpreadsheetNs + "><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"),
       deflated_record("xl/worksheets/sheet1.xml", one_cell_sheet_xml("first copy")),
       deflated_record(second_name, one_cell_sheet_xml("second copy"))});
}
std::string sheet_stored_twice_xlsx() { return workbook_with_sheet_copies("xl/worksheets/sheet1.xml"); }
// Part names are compared ignoring ASCII case: these two name one part.
std::string sheet_stored_in_two_cases_xlsx() { return workbook_with_sheet_copies("XL/Worksheets/Sheet1.xml"); }
std::string document_stored_twice_docx() {
  return build_zip({deflated_record("[Content_Types].xml", kContentTypes),
                    deflated_record("word/document.xml", word_document("first copy")),
                    deflated_record("word/document.xml", word_document("second copy"))});
}
std::string entry_stored_twice_zip() {
  return build_zip({stored_record("first.txt", "first\n"), stored_record("a.txt", "first copy\n"),
                    stored_record("a.txt", "second copy\n")});
}
// The same letters in another case are two files to an archive: kept apart as before.
std::string names_in_two_cases_zip() {
  return build_zip({stored_record("a.txt", "lower\n"), stored_record("A.txt", "upper\n")});
}
// Two names that extraction writes to one path (it reads "\" as "/" and skips empty and "."
// components); the first entry is on a path of its own.
std::string two_names_one_path_zip(std::string first, std::string second) {
  return build_zip({stored_record("first.txt", "first\n"), stored_record(std::move(first), "first copy\n"),
                    stored_record(std::move(second), "second copy\n")});
}
std::string backslash_beside_slash_zip() { return two_names_one_path_zip("d/e", "d\\e"); }
std::string dot_beside_plain_zip() { return two_names_one_path_zip("c", "./c"); }
std::string double_slash_beside_single_zip() { return two_names_one_path_zip("f/g", "f//g"); }
// One folder named three ways: harmless, one folder.
std::string folder_named_three_ways_zip() {
  return build_zip({stored_record("d/", ""), stored_record("d\\", ""), stored_record("./d//", ""),
                    stored_record("d/e.txt", "inside\n")});
}
// One folder stored twice, byte for byte: one folder too.
std::string folder_stored_twice_zip() {
  return build_zip({stored_record("d/", ""), stored_record("d/", ""), stored_record("d/e.txt", "inside\n")});
}
std::string twice_patch() {
  return R"({"version": 1, "changes": [{"op": "replace_text", "old": "copy", "new": "edition"}]})";
}

// --- checks -----------------------------------------------------------------------------------

void nothing_extracted_anywhere(const json& env, const std::string& folder) {
  nothing_extracted(env, folder);
  EXPECT_FALSE(fs::exists("/tmp/tovalen-hostile-absolute"));
}

// The package reader stops at the entry that takes the decompressed total past 100 times the
// size of the file plus 128 MiB.
CaseCheck stopped_at(std::string entry) {
  return [entry](const json& env, const std::string& folder) {
    EXPECT_EQ(env["error"]["details"]["entry"], entry);
    EXPECT_EQ(env["error"]["details"]["limitBytes"], fs::file_size(folder + "/bomb.docx") * 100 + (128u << 20));
  };
}

CaseCheck text_and_images(std::string text, int images) {
  return [text, images](const json& env, const std::string&) {
    ASSERT_EQ(env["units"].size(), 1u);
    EXPECT_EQ(env["units"][0]["text"], text);
    EXPECT_EQ(env["summary"]["images"], images);
  };
}

void whole_data_written(const json& env, const std::string& folder) {
  EXPECT_EQ(env["written"], 1);
  EXPECT_EQ(fs::file_size(folder + "/out/big.txt"), 10u << 20);
}

void count_is_100000(const json& env, const std::string&) {
  EXPECT_EQ(env["count"], 100000);
  EXPECT_EQ(env["entries"].size(), 100000u);
}

void one_cell_sheet(const json& env, const std::string&) {
  EXPECT_EQ(env["summary"]["sheets"], 1);
  ASSERT_EQ(env["units"].size(), 1u);
  EXPECT_EQ(env["units"][0]["text"], "A1=1");
}

void listed_gigabyte(const json& env, const std::string&) {
  ASSERT_EQ(env["count"], 1);
  EXPECT_EQ(env["entries"][0]["bytes"], kGiB);
}

void gigabyte_written(const json& env, const std::string& folder) {
  EXPECT_EQ(env["written"], 1);
  EXPECT_EQ(fs::file_size(folder + "/out/zeros.bin"), kGiB);
  fs::remove(folder + "/out/zeros.bin");
}

void snapshot_truncated(const json& env, const std::string&) {
  EXPECT_EQ(env["summary"]["entries"], 100000);
  EXPECT_EQ(env["units"].size(), 500u);
}

void hundred_thousand_images(const json& env, const std::string&) {
  EXPECT_EQ(env["summary"]["images"], 100000);
  ASSERT_EQ(env["units"].size(), 1u);
  EXPECT_EQ(env["units"][0]["text"], "many images");
}

void nested_written_as_is(const json& env, const std::string& folder) {
  EXPECT_EQ(env["written"], 1);
  EXPECT_EQ(read_file(folder + "/out/middle.zip"), nested_middle_zip());
}

void shared_data_twice(const json& env, const std::string& folder) {
  EXPECT_EQ(env["written"], 2);
  EXPECT_EQ(read_file(folder + "/out/first.txt"), "shared data\n");
  EXPECT_EQ(read_file(folder + "/out/second.txt"), "shared data\n");
}

void past_the_end_written(const json& env, const std::string& folder) {
  EXPECT_EQ(env["written"], 1);
  EXPECT_EQ(read_file(folder + "/out/a.txt"), "compressed size lies\n");
}

void overlapping_written(const json& env, const std::string& folder) {
  EXPECT_EQ(env["written"], 2);
  EXPECT_EQ(read_file(folder + "/out/inner.txt"), "inside the outer data\n");
}

void names_read_as_cp437(const json& env, const std::string&) {
  ASSERT_EQ(env["count"], 3);
  EXPECT_EQ(env["entries"][0]["path"], "bad\u00A0\u25A0.txt");
  EXPECT_EQ(env["entries"][1]["path"], "\u2514\u00BB.txt");
  EXPECT_EQ(env["entries"][2]["path"], "ok.txt");
}

void only_first_written(const json&, const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(folder + "/out")) names.push_back(item.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"first.txt"});
}

void long_path_written(const json& env, const std::string&) { EXPECT_EQ(env["written"], 2); }

CaseCheck names_repeated(std::string name) {
  return [name](const json& env, const std::string& folder) {
    EXPECT_EQ(env["error"]["message"], "压缩包读取失败：目录中有两个条目同名：" + name);
    EXPECT_FALSE(fs::exists(folder + "/out"));
  };
}

void one_folder_written(const json& env, const std::string& folder) {
  EXPECT_EQ(env["written"], 1);
  EXPECT_EQ(read_file(folder + "/out/d/e.txt"), "inside\n");
}

void both_cases_listed(const json& env, const std::string&) {
  ASSERT_EQ(env["count"], 2);
  EXPECT_EQ(env["entries"][0]["path"], "a.txt");
  EXPECT_EQ(env["entries"][1]["path"], "A.txt");
}

// A link entry would be written as a plain file holding the link's text, so the entry after
// it, which needs a folder of that name, conflicts with it: refused before anything is written.
void link_then_nothing(const json&, const std::string& folder) {
  EXPECT_FALSE(fs::exists(folder + "/out"));
  EXPECT_EQ(read_file(folder + "/outside/kept.txt"), outside_marker());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder + "/outside"), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists("/tmp/tovalen-hostile-link.txt"));
}

// --- tables -----------------------------------------------------------------------------------

class HostileArchive : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchive, AnswersClearlyAndLosesNothing) { run_hostile_case(GetParam()); }

// Decompression bombs: the parts an Office snapshot reads are inflated into memory, so their
// content is bounded; the archive actions read only the directory (list) or stream entry data to
// disk (extract).
INSTANTIATE_TEST_SUITE_P(
    Bombs, HostileArchive,
    ::testing::Values(
        hostile_case("DocxMainPartOfAGigabyte_Inspect", {{"bomb.docx", zero_bomb_docx}}, {"inspect", "@bomb.docx"},
                     {error(1, "package_too_large")}, {}, stopped_at("word/document.xml")),
        hostile_case("DocxMainPartOfAGigabyte_Verify", {{"bomb.docx", zero_bomb_docx}}, {"verify", "@bomb.docx"},
                     {error(1, "package_too_large")}),
        hostile_case("DocxMainPartOfAGigabyte_Diff", {{"bomb.docx", zero_bomb_docx}, {"small.docx", small_archive_docx}},
                     {"diff", "@small.docx", "@bomb.docx"}, {error(1, "package_too_large")}),
        // A snapshot inflates only the parts it reads: media are counted by name, never
        // inflated, so a bomb among them costs nothing.
        hostile_case("DocxMediaOfAGigabyte_Inspect", {{"bomb.docx", media_bomb_docx}}, {"inspect", "@bomb.docx"},
                     {kResult}, {}, text_and_images("text beside a bomb", 1)),
        hostile_case("DocxSixteenPartsOf64MiB_Inspect", {{"bomb.docx", many_small_bombs_docx}},
                     {"inspect", "@bomb.docx"}, {kResult}, {}, text_and_images("sixteen parts", 16)),
        // What compresses like a genuine file is read whole, however far it grows past the
        // file's size.
        hostile_case("XlsxWithABitmapOf320MiB_Inspect", {{"big.xlsx", bitmap_workbook_xlsx}}, {"inspect", "@big.xlsx"},
                     {kResult}, {}, one_cell_sheet),
        hostile_case("ZipEntryOfAGigabyte_List", {{"bomb.zip", zero_bomb_zip}}, {"archive", "list", "@bomb.zip"},
                     {kResult}, {}, listed_gigabyte),
        hostile_case("ZipEntryOfAGigabyte_Inspect", {{"bomb.zip", zero_bomb_zip}}, {"inspect", "@bomb.zip"}, {kResult}),
        // The extractor has no size limit: it streams the gigabyte to disk in small chunks.
        hostile_case("ZipEntryOfAGigabyte_Extract", {{"bomb.zip", zero_bomb_zip}},
                     {"archive", "extract", "@bomb.zip", "@out"}, {kResult}, "out", gigabyte_written),
        hostile_case("ZipOf100000Entries_List", {{"many.zip", many_entries_zip}}, {"archive", "list", "@many.zip"},
                     {kResult}, {}, count_is_100000),
        hostile_case("ZipOf100000Entries_Inspect", {{"many.zip", many_entries_zip}}, {"inspect", "@many.zip"},
                     {kResult}, {}, snapshot_truncated),
        hostile_case("DocxOf100000Entries_Inspect", {{"many.docx", many_entries_docx}}, {"inspect", "@many.docx"},
                     {kResult}, {}, hundred_thousand_images),
        hostile_case("ZipInZipInZip_Inspect", {{"nested.zip", nested_zip}}, {"inspect", "@nested.zip"}, {kResult}),
        hostile_case("ZipInZipInZip_Extract", {{"nested.zip", nested_zip}},
                     {"archive", "extract", "@nested.zip", "@out"}, {kResult}, "out", nested_written_as_is)),
    case_name);

// Directories that lie. Whether libzip takes a lie or refuses it is its own call; either way
// the answer is a result or bad_archive / io_error, and nothing leaves the folder.
INSTANTIATE_TEST_SUITE_P(
    LyingDirectories, HostileArchive,
    ::testing::Values(
        hostile_case("TwoRecordsShareOneHeader_Extract", {{"shared.zip", shared_header_zip}},
                     {"archive", "extract", "@shared.zip", "@out"}, {kResult, error(1, "bad_archive")}, "out",
                     on_result(shared_data_twice)),
        hostile_case("HeaderInsideAnotherEntrysData_Extract", {{"overlap.zip", nested_header_zip}},
                     {"archive", "extract", "@overlap.zip", "@out"}, {kResult, error(1, "bad_archive")}, "out",
                     on_result(overlapping_written)),
        hostile_case("HeaderInsideAnotherEntrysData_Inspect", {{"overlap.zip", nested_header_zip}},
                     {"inspect", "@overlap.zip"}, {kResult, error(1, "bad_archive")}),
        hostile_case("SizeSays10BytesFor10MiB_List", {{"under.zip", understated_zip}},
                     {"archive", "list", "@under.zip"}, {kResult}),
        hostile_case("SizeSays10BytesFor10MiB_Extract", {{"under.zip", understated_zip}},
                     {"archive", "extract", "@under.zip", "@out"}, {kResult, error(3, "io_error")}, "out",
                     on_result(whole_data_written)),
        hostile_case("SizeSays10BytesFor10MiB_Docx", {{"under.docx", understated_docx}}, {"inspect", "@under.docx"},
                     {kResult, error(3, "io_error")}),
        hostile_case("SizeSays4GiBForAFewBytes_Extract", {{"over.zip", overstated_zip}},
                     {"archive", "extract", "@over.zip", "@out"}, {kResult, error(3, "io_error")}, "out"),
        hostile_case("SizeSays4GiBForAFewBytes_Docx", {{"over.docx", overstated_docx}}, {"inspect", "@over.docx"},
                     {kResult}),
        hostile_case("CompressedSizePastTheEnd_List", {{"past.zip", compressed_past_end_zip}},
                     {"archive", "list", "@past.zip"}, {kResult, error(1, "bad_archive")}),
        hostile_case("CompressedSizePastTheEnd_Extract", {{"past.zip", compressed_past_end_zip}},
                     {"archive", "extract", "@past.zip", "@out"},
                     {kResult, error(1, "bad_archive"), error(3, "io_error")}, "out", on_result(past_the_end_written)),
        hostile_case("CountSaysFiveForThree_List", {{"count.zip", count_too_high_zip}},
                     {"archive", "list", "@count.zip"}, {error(1, "bad_archive")}),
        hostile_case("CountSaysOneForThree_List", {{"count.zip", count_too_low_zip}}, {"archive", "list", "@count.zip"},
                     {error(1, "bad_archive")}),
        hostile_case("CountSaysOneForThree_Extract", {{"count.zip", count_too_low_zip}},
                     {"archive", "extract", "@count.zip", "@out"}, {error(1, "bad_archive")}, "out", nothing_extracted),
        hostile_case("Zip64CountOfATrillion_List", {{"count.zip", count_huge_zip64}}, {"archive", "list", "@count.zip"},
                     {error(1, "bad_archive")}),
        hostile_case("FlaggedNamesNotUtf8_List", {{"names.zip", invalid_utf8_names_zip}},
                     {"archive", "list", "@names.zip"}, {error(1, "bad_archive")}),
        hostile_case("FlaggedNamesNotUtf8_Inspect", {{"names.zip", invalid_utf8_names_zip}}, {"inspect", "@names.zip"},
                     {error(1, "bad_archive")}),
        hostile_case("FlaggedNamesNotUtf8_Extract", {{"names.zip", invalid_utf8_names_zip}},
                     {"archive", "extract", "@names.zip", "@out"}, {error(1, "bad_archive")}, "out", nothing_extracted),
        hostile_case("Cp437NamesOfHighBytes_List", {{"names.zip", cp437_names_zip}}, {"archive", "list", "@names.zip"},
                     {kResult}, {}, names_read_as_cp437)),
    case_name);

// Names that would write outside the destination are refused in the check pass, before the
// first byte is written; names the file system cannot take fail in the write pass.
INSTANTIATE_TEST_SUITE_P(
    UnsafeNames, HostileArchive,
    ::testing::Values(
        hostile_case("ParentFolder", {{"a.zip", parent_name_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(2, "unsafe_archive_path")}, "out", nothing_extracted),
        hostile_case("AbsolutePath", {{"a.zip", absolute_name_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(2, "unsafe_archive_path")}, "out", nothing_extracted_anywhere),
        hostile_case("DriveWithBackslash", {{"a.zip", drive_backslash_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(2, "unsafe_archive_path")}, "out", nothing_extracted),
        hostile_case("DriveRelative", {{"a.zip", drive_relative_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(2, "unsafe_archive_path")}, "out", nothing_extracted),
        hostile_case("ParentsAfterAFolder", {{"a.zip", inner_parents_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(2, "unsafe_archive_path")}, "out", nothing_extracted),
        hostile_case("BackslashParents", {{"a.zip", backslash_parents_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(2, "unsafe_archive_path")}, "out", nothing_extracted),
        hostile_case("EmptyName", {{"a.zip", empty_name_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(2, "unsafe_archive_path")}, "out", nothing_extracted),
        hostile_case("DotName", {{"a.zip", dot_name_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(2, "unsafe_archive_path")}, "out", nothing_extracted),
        // A NUL does not end the name early: what follows it is judged too.
        hostile_case("NulBeforeParents", {{"a.zip", nul_then_parent_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(2, "unsafe_archive_path")}, "out", nothing_extracted),
        hostile_case("ParentBeforeNul", {{"a.zip", parent_then_nul_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(2, "unsafe_archive_path")}, "out", nothing_extracted),
        hostile_case("ComponentOf300Bytes", {{"a.zip", long_component_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(3, "io_error")}, "out", only_first_written),
        hostile_case("NameOf65535Bytes", {{"a.zip", longest_name_zip}}, {"archive", "extract", "@a.zip", "@out"},
                     {error(3, "io_error")}, "out", only_first_written),
        hostile_case("NameOf65535Bytes_List", {{"a.zip", longest_name_zip}}, {"archive", "list", "@a.zip"}, {kResult}),
        hostile_case("PathOf2400Bytes", {{"a.zip", long_path_zip}}, {"archive", "extract", "@a.zip", "@out"}, {kResult},
                     "out", long_path_written),
        hostile_case("LinkOutThenFileThroughIt", {{"a.zip", symlink_escape_zip}, {"outside/kept.txt", outside_marker}},
                     {"archive", "extract", "@a.zip", "@out"}, {error(2, "unsafe_archive_path")}, "out",
                     link_then_nothing),
        hostile_case("AbsoluteLinkThenFileThroughIt",
                     {{"a.zip", symlink_absolute_zip}, {"outside/kept.txt", outside_marker}},
                     {"archive", "extract", "@a.zip", "@out"}, {error(2, "unsafe_archive_path")}, "out",
                     link_then_nothing)),
    case_name);

// A directory that names one entry twice is a damaged package: refused before anything is
// read, by every action, instead of reading the first copy where other readers take the last.
INSTANTIATE_TEST_SUITE_P(
    RepeatedNames, HostileArchive,
    ::testing::Values(
        hostile_case("XlsxSheetStoredTwice_Inspect", {{"twice.xlsx", sheet_stored_twice_xlsx}},
                     {"inspect", "@twice.xlsx"}, {error(1, "bad_archive")}, {},
                     names_repeated("xl/worksheets/sheet1.xml")),
        hostile_case("XlsxSheetStoredInTwoCases_Inspect", {{"twice.xlsx", sheet_stored_in_two_cases_xlsx}},
                     {"inspect", "@twice.xlsx"}, {error(1, "bad_archive")}, {},
                     names_repeated("XL/Worksheets/Sheet1.xml")),
        hostile_case("DocxDocumentStoredTwice_Verify", {{"twice.docx", document_stored_twice_docx}},
                     {"verify", "@twice.docx"}, {error(1, "bad_archive")}, {},
                     names_repeated("word/document.xml")),
        hostile_case("DocxDocumentStoredTwice_Apply",
                     {{"twice.docx", document_stored_twice_docx}, {"p.json", twice_patch}},
                     {"apply", "@twice.docx", "@p.json", "@out/o.docx"}, {error(1, "bad_archive")}, "out",
                     names_repeated("word/document.xml")),
        hostile_case("DocxDocumentStoredTwice_ReviewApply", {{"twice.docx", document_stored_twice_docx}},
                     {"call", "review.apply", "--params",
                      R"({"input": "../twice.docx", "output": "../out/o.docx", "issues": [], "acceptedIds": ["i1"]})"},
                     {error(1, "bad_archive")}, "out", names_repeated("word/document.xml")),
        hostile_case("ZipEntryStoredTwice_List", {{"twice.zip", entry_stored_twice_zip}},
                     {"archive", "list", "@twice.zip"}, {error(1, "bad_archive")}, {}, names_repeated("a.txt")),
        hostile_case("ZipEntryStoredTwice_Inspect", {{"twice.zip", entry_stored_twice_zip}},
                     {"inspect", "@twice.zip"}, {error(1, "bad_archive")}, {}, names_repeated("a.txt")),
        hostile_case("ZipEntryStoredTwice_Extract", {{"twice.zip", entry_stored_twice_zip}},
                     {"archive", "extract", "@twice.zip", "@out"}, {error(1, "bad_archive")}, "out",
                     names_repeated("a.txt")),
        hostile_case("ZipEntryStoredTwice_ExtractOverwrite", {{"twice.zip", entry_stored_twice_zip}},
                     {"archive", "extract", "@twice.zip", "@out", "--overwrite"}, {error(1, "bad_archive")}, "out",
                     names_repeated("a.txt")),
        hostile_case("ZipNamesInTwoCases_List", {{"cases.zip", names_in_two_cases_zip}},
                     {"archive", "list", "@cases.zip"}, {kResult}, {}, both_cases_listed)),
    case_name);

// Names that differ as stored but that extraction writes to one path are one name stored twice:
// without overwrite the second was refused as overwriting what the run itself wrote, with it
// the first entry's bytes were silently lost. Refused as damaged before anything is read.
INSTANTIATE_TEST_SUITE_P(
    NamesOnOnePath, HostileArchive,
    ::testing::Values(
        hostile_case("BackslashBesideSlash_List", {{"one.zip", backslash_beside_slash_zip}},
                     {"archive", "list", "@one.zip"}, {error(1, "bad_archive")}, {}, names_repeated("d\\e")),
        hostile_case("BackslashBesideSlash_Inspect", {{"one.zip", backslash_beside_slash_zip}},
                     {"inspect", "@one.zip"}, {error(1, "bad_archive")}, {}, names_repeated("d\\e")),
        hostile_case("BackslashBesideSlash_Extract", {{"one.zip", backslash_beside_slash_zip}},
                     {"archive", "extract", "@one.zip", "@out"}, {error(1, "bad_archive")}, "out",
                     names_repeated("d\\e")),
        hostile_case("BackslashBesideSlash_ExtractOverwrite", {{"one.zip", backslash_beside_slash_zip}},
                     {"archive", "extract", "@one.zip", "@out", "--overwrite"}, {error(1, "bad_archive")}, "out",
                     names_repeated("d\\e")),
        hostile_case("DotBesidePlain_ExtractOverwrite", {{"one.zip", dot_beside_plain_zip}},
                     {"archive", "extract", "@one.zip", "@out", "--overwrite"}, {error(1, "bad_archive")}, "out",
                     names_repeated("./c")),
        hostile_case("DotBesidePlain_List", {{"one.zip", dot_beside_plain_zip}}, {"archive", "list", "@one.zip"},
                     {error(1, "bad_archive")}, {}, names_repeated("./c")),
        hostile_case("DoubleSlashBesideSingle_ExtractOverwrite", {{"one.zip", double_slash_beside_single_zip}},
                     {"archive", "extract", "@one.zip", "@out", "--overwrite"}, {error(1, "bad_archive")}, "out",
                     names_repeated("f//g")),
        hostile_case("DoubleSlashBesideSingle_Inspect", {{"one.zip", double_slash_beside_single_zip}},
                     {"inspect", "@one.zip"}, {error(1, "bad_archive")}, {}, names_repeated("f//g")),
        hostile_case("FolderNamedThreeWays_Extract", {{"one.zip", folder_named_three_ways_zip}},
                     {"archive", "extract", "@one.zip", "@out"}, {kResult}, "out", one_folder_written),
        hostile_case("FolderNamedThreeWays_List", {{"one.zip", folder_named_three_ways_zip}},
                     {"archive", "list", "@one.zip"}, {kResult}),
        // It was refused as a damaged archive, where d/ beside d\ was one folder.
        hostile_case("FolderStoredTwice_Extract", {{"one.zip", folder_stored_twice_zip}},
                     {"archive", "extract", "@one.zip", "@out"}, {kResult}, "out", one_folder_written),
        hostile_case("FolderStoredTwice_Inspect", {{"one.zip", folder_stored_twice_zip}}, {"inspect", "@one.zip"},
                     {kResult})),
    case_name);

}  // namespace
}  // namespace tovalen::testing
