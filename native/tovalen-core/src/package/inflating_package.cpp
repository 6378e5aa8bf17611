#include "package/inflating_package.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "package/encrypted_office.h"
#include "package/zip_common.h"

namespace tovalen {
namespace {

constexpr std::size_t kFirstReadChunk = 64 * 1024;
// Deflate cannot expand its input more than 1032 to 1.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

CoreError package_too_large_error(std::string_view entry, std::uint64_t limit) {
  std::string message = "压缩包解压后超过 " + std::to_string(limit) + " 字节（读到条目 " + std::string(entry) +
                        " 时），疑似压缩炸弹，已停止读取。";
  return with_details(input_error("package_too_large", std::move(message)),
                      json{{"entry", entry}, {"limitBytes", limit}});
}

// An archive that cannot be opened; an encrypted Office file (an OLE container, no ZIP at all)
// is named as such, under the same code.
CoreError not_an_archive(std::string_view zip_bytes, std::string description) {
  if (is_encrypted_office_file(zip_bytes)) description += kEncryptedOfficeNote;
  return bad_archive_error(description);
}

std::string ascii_lower(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

bool names_directory(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

}  // namespace

struct InflatingPackage::Archive {
  zip_t* zip = nullptr;
  ~Archive() {
    if (zip != nullptr) zip_discard(zip);
  }
};

InflatingPackage::InflatingPackage(std::unique_ptr<Archive> archive, std::string_view zip_bytes)
    : archive_(std::move(archive)),
      archive_bytes_(zip_bytes.size()),
      inflate_limit_(package_inflation_limit(zip_bytes.size())) {}

InflatingPackage::~InflatingPackage() = default;

Result<std::unique_ptr<InflatingPackage>> InflatingPackage::open(std::string_view zip_bytes) {
  // libzip takes an empty buffer for an empty archive; an empty file is not a ZIP archive.
  if (zip_bytes.empty()) return bad_archive_error(zip_error_text(ZIP_ER_NOZIP));
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zip_bytes.data(), zip_bytes.size(), 0, &error);
  if (source == nullptr) {
    CoreError result = bad_archive_error(zip_error_strerror(&error));
    zip_error_fini(&error);
    return result;
  }
  auto archive = std::make_unique<Archive>();
  archive->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive->zip == nullptr) {
    zip_source_free(source);  // still ours when the open fails
    CoreError result = not_an_archive(zip_bytes, zip_error_strerror(&error));
    zip_error_fini(&error);
    return result;
  }
  zip_error_fini(&error);

  std::unique_ptr<InflatingPackage> package(new InflatingPackage(std::move(archive), zip_bytes));
  zip_t* zip = package->archive_->zip;
  const zip_int64_t count = std::max<zip_int64_t>(zip_get_num_entries(zip, 0), 0);
  package->entries_.reserve(static_cast<std::size_t>(count));
  // Part names are compared ignoring ASCII case, as relationships find them (find_named_part).
  std::unordered_set<std::string> seen;
  seen.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t index = 0; index < count; ++index) {
    // Strict names: UTF-8 when the entry's language-encoding flag is set, else code page 437.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_STRICT, &stat) != 0 ||
        (stat.valid & ZIP_STAT_NAME) == 0) {
      return bad_archive_error(zip_strerror(zip));
    }
    // What opening the entry would refuse, refused for every entry before any is read.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
      return bad_archive_error(zip_error_text(ZIP_ER_NOPASSWD));
    }
    if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 &&
        !zip_compression_method_supported(static_cast<zip_int32_t>(stat.comp_method), 0)) {
      return bad_archive_error(zip_error_text(ZIP_ER_COMPNOTSUPP));
    }
    Entry entry;
    entry.name = stat.name;
    if (!seen.insert(ascii_lower(entry.name)).second) return repeated_entry_error(entry.name);
    entry.is_dir = names_directory(entry.name);
    entry.declared_size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
    entry.packed_size = (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : zip_bytes.size();
    package->entries_.push_back(std::move(entry));
  }
  return package;
}

namespace {

// A buffer whose new bytes are left as they are: inflating writes every byte it keeps, so
// filling them with zeros first would only touch the memory twice.
class RawBuffer {
 public:
  std::size_t size() const { return size_; }
  char* data() { return bytes_.get(); }
  void resize(std::size_t n) {
    auto fresh = std::make_unique_for_overwrite<char[]>(n);
    if (size_ > 0) std::memcpy(fresh.get(), bytes_.get(), std::min(size_, n));
    bytes_ = std::move(fresh);
    size_ = n;
  }
  std::unique_ptr<char[]> release() { return std::move(bytes_); }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

}  // namespace

// The whole decompressed content; libzip checks the CRC when the entry ends. The first buffer
// is the declared size plus one byte (so that an honest entry ends without growing or copying
// it), never more than the bytes the archive holds could inflate to nor than the budget has
// left; content beyond it grows the buffer as it comes. The buffer never grows past what the
// budget has left plus one byte, the byte that tells an entry over the budget from one that
// fills it exactly. Returns the bytes used.
template <class Buffer>
Result<std::size_t> InflatingPackage::inflate_into(std::size_t index, Buffer& data) {
  const Entry& entry = entries_[index];
  zip_t* zip = archive_->zip;
  zip_file_t* file = zip_fopen_index(zip, index, 0);
  if (file == nullptr) return bad_archive_error(zip_strerror(zip));
  struct Closer {
    zip_file_t* file;
    ~Closer() { zip_fclose(file); }
  } closer{file};

  const std::uint64_t left = inflate_limit_ - inflated_;
  const std::size_t cap = static_cast<std::size_t>(std::min<std::uint64_t>(left, SIZE_MAX - 1)) + 1;
  const std::uint64_t packed = std::min<std::uint64_t>(entry.packed_size, archive_bytes_);
  const std::uint64_t bound = packed * kMaxDeflateRatio + kFirstReadChunk;
  const std::size_t first =
      static_cast<std::size_t>(std::min<std::uint64_t>(std::min(entry.declared_size, bound), SIZE_MAX - 1)) + 1;
  data.resize(std::min(first, cap));
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) {
      if (used > left) return package_too_large_error(entry.name, inflate_limit_);
      data.resize(std::min(data.size() * 2, cap));
    }
    const zip_int64_t n = zip_fread(file, data.data() + used, data.size() - used);
    if (n < 0) return internal_error("io_error", zip_error_strerror(zip_file_get_error(file)));
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  inflated_ += used;
  return used;
}

Status InflatingPackage::inflate(std::size_t index) {
  Entry& entry = entries_[index];
  if (entry.inflated) return ok_status();
  if (!entry.is_dir) {
    RawBuffer data;
    auto used = inflate_into(index, data);
    if (!used) return std::move(used).error();
    entry.size = *used;
    entry.bytes = data.release();
  }
  entry.inflated = true;
  return ok_status();
}

Result<std::string_view> InflatingPackage::entry_data(std::size_t index) {
  TOVALEN_TRY(inflate(index));
  return std::string_view(entries_[index].bytes.get(), entries_[index].size);
}

Result<std::string> InflatingPackage::take_entry_data(std::size_t index) {
  Entry& entry = entries_[index];
  std::string data;
  if (entry.inflated) {
    data.assign(entry.bytes.get(), entry.size);
  } else if (!entry.is_dir) {
    auto used = inflate_into(index, data);
    if (!used) return std::move(used).error();
    data.resize(*used);
    if (data.capacity() - *used > kFirstReadChunk) data.shrink_to_fit();
  }
  release(index);
  entry.inflated = true;  // read as empty from now on
  return data;
}

}  // namespace tovalen
