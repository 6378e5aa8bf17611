// Turns the page build (dist/) into the asset table compiled into the window library:
//   page_asset_pack DIST_FOLDER OUT_CPP OUT_BLOB [QUALITY]
// QUALITY is brotli's (0-11, default 11): the checked build packs at a lower one, since the
// highest takes about a minute of one core for the page's 22 MB and only the release is shipped.
// Every file below DIST_FOLDER becomes one entry "/<relative path>", brotli-compressed into
// OUT_BLOB; OUT_CPP holds the entry table, the script hashes ("'sha256-<base64>'" of every
// .js and .mjs file) and includes the blob. Refuses a page document with inline scripts or
// style elements, which the page's policy would block.
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "page_document_check.h"

namespace fs = std::filesystem;

namespace {

// One dist file as packed. key is "/" plus its path relative to DIST_FOLDER, offset and
// compressed_size locate its bytes in the blob, and size is its uncompressed length. hash_source
// is set only for scripts.
struct PackedFile {
  std::string key;
  std::size_t offset = 0;
  std::size_t compressed_size = 0;
  std::size_t size = 0;
  bool script = false;
  std::string hash_source;
};

// Reads the whole file as bytes, with no newline translation.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The raw 32-byte digest; callers encode it as base64 for script hashes or as hex for the blob
// digest.
std::string sha256(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

// EVP_EncodeBlock writes 4 characters for every 3 input bytes, padding the last group, and then a
// NUL. The buffer holds that NUL and is then cut to the returned length; a 32-byte digest gives 4
// * 11 = 44 characters.
std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    // High nibble first, so byte 0xA5 becomes "a5".
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// An empty result means failure. main tells it apart from a real result by the input size, since
// even empty input compresses to at least one byte.
std::string compress(std::string_view bytes, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(size);
  return out;
}

// A C++ string literal of text that may hold any byte.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[8];
      // Octal escapes are always three digits, so a digit that follows cannot join the escape; a
      // hex escape would take it in.
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    }
  }
  return out + "\"";
}

bool write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  int quality = BROTLI_MAX_QUALITY;
  // QUALITY is accepted only when the whole argument is an integer within brotli's range; anything
  // else, or a wrong argument count, prints the usage and exits 2.
  const bool quality_read = argc == 5 && [&] {
    const std::string_view given = argv[4];
    const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), quality);
    return error == std::errc() && end == given.data() + given.size() && quality >= BROTLI_MIN_QUALITY &&
           quality <= BROTLI_MAX_QUALITY;
  }();
  if (argc != 4 && !quality_read) {
    std::cerr << "usage: page_asset_pack DIST_FOLDER OUT_CPP OUT_BLOB [QUALITY 0-11]\n";
    return 2;
  }
  const fs::path dist = argv[1], out_cpp = argv[2], out_blob = argv[3];
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error_code overloads, a failure ends the walk and is reported below instead of
  // thrown.
  for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) {
    std::cerr << "page_asset_pack: cannot read " << dist << ": " << ec.message() << "\n";
    return 1;
  }

  std::vector<PackedFile> packed;
  std::string blob;
  for (const fs::path& file : files) {
    PackedFile entry;
    entry.key = "/" + fs::relative(file, dist).generic_string();
    const std::string bytes = read_file(file);
    // Only the top-level index.html is checked for inline scripts and style elements.
    if (entry.key == "/index.html") {
      if (auto problem = tovalen::webview::inline_content_problem(bytes)) {
        std::cerr << "page_asset_pack: the page document holds " << *problem
                  << "; the page's content-security policy would block it\n";
        return 1;
      }
    }
    const std::string compressed = compress(bytes, quality);
    if (compressed.empty() && !bytes.empty()) {
      std::cerr << "page_asset_pack: cannot compress " << file << "\n";
      return 1;
    }
    // Offsets follow the order of the directory walk; the later sort by key reorders only the
    // table, not the blob.
    entry.offset = blob.size();
    entry.compressed_size = compressed.size();
    entry.size = bytes.size();
    entry.script = entry.key.ends_with(".js") || entry.key.ends_with(".mjs");
    if (entry.script) entry.hash_source = "'sha256-" + base64(sha256(bytes)) + "'";
    blob += compressed;
    packed.push_back(std::move(entry));
  }
  // The generated table lists entries sorted by key.
  std::sort(packed.begin(), packed.end(), [](const PackedFile& a, const PackedFile& b) { return a.key < b.key; });
  if (std::none_of(packed.begin(), packed.end(), [](const PackedFile& f) { return f.key == "/index.html"; })) {
    std::cerr << "page_asset_pack: " << dist << " holds no index.html\n";
    return 1;
  }

  std::ostringstream cpp;
  // Used as the size of kScriptHashes, so it must match the number of script entries written
  // below.
  const std::size_t scripts = std::count_if(packed.begin(), packed.end(), [](const PackedFile& f) { return f.script; });
  // The generated source pulls the blob into .rodata with .incbin from its absolute path, aligned
  // to 16 and followed by one zero byte. The path literal is spliced between string pieces so the
  // assembler sees it quoted. kBlobDigest changes the source whenever the blob changes.
  cpp << "// Made by page_asset_pack from the page build; not edited by hand.\n"
      << "#include <array>\n#include <string_view>\n\n#include \"asset_table.h\"\n\n"
      << "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char tovalen_page_blob[];\n"
      << "__asm__(\".pushsection .rodata.tovalen_page_blob,\\\"a\\\",@progbits\\n\"\n"
      << "        \".balign 16\\n\"\n"
      << "        \".globl tovalen_page_blob\\n\"\n"
      << "        \".hidden tovalen_page_blob\\n\"\n"
      << "        \".type tovalen_page_blob, @object\\n\"\n"
      << "        \"tovalen_page_blob:\\n\"\n"
      << "        \".incbin \\\"\" " << literal(fs::absolute(out_blob).string()) << " \"\\\"\\n\"\n"
      << "        \".byte 0\\n\"\n"
      << "        \".popsection\\n\");\n\n"
      << "namespace tovalen::webview {\nnamespace {\n\n"
      << "// Changes whenever the blob does, so that no compiler cache reuses an older object.\n"
      << "[[maybe_unused]] constexpr std::string_view kBlobDigest = \"" << hex(sha256(blob)) << "\";\n\n"
      << "const std::array<AssetEntry, " << packed.size() << "> kEntries{{\n";
  // Each entry holds the key, a pointer into the blob at its offset, the compressed size and the
  // original size.
  for (const PackedFile& f : packed) {
    cpp << "    {" << literal(f.key) << ", tovalen_page_blob + " << f.offset << ", " << f.compressed_size << ", "
        << f.size << "},\n";
  }
  cpp << "}};\n\nconst std::array<std::string_view, " << scripts << "> kScriptHashes{{\n";
  for (const PackedFile& f : packed) {
    if (f.script) cpp << "    " << literal(f.hash_source) << ",\n";
  }
  cpp << "}};\n\n}  // namespace\n\n"
      << "const AssetTable& embedded_page_assets() {\n"
      << "  static const AssetTable table{kEntries, kScriptHashes};\n"
      << "  return table;\n}\n\n}  // namespace tovalen::webview\n";

  // The blob is written first, then the source that includes it by path; a failure in either exits
  // 1.
  if (!write_file(out_blob, blob) || !write_file(out_cpp, cpp.str())) {
    std::cerr << "page_asset_pack: cannot write " << out_cpp << " or " << out_blob << "\n";
    return 1;
  }
  return 0;
}
