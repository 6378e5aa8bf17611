/*
 * Exercises the master-key protector end to end in temporary folders. It covers first-use creation
 * with private modes, round trips, and rejection of foreign, altered or truncated blobs. It also
 * checks failure on a damaged key and with no folder.
 */
#include "desktop/platform/key_protector.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "testing/temp_dir.h"

namespace tovalen::desktop::platform {
namespace {

// Returns the plain text, or a readable failure message, and stores the errno in error when that
// is given.
std::string unprotected(KeyProtector& p, std::string_view blob, int* error = nullptr) {
  SecretText plain;
  if (auto err = p.unprotect(blob, plain)) {
    if (error) *error = err->code;
    return "(failed: " + err->text() + ")";
  }
  return std::string(plain.view());
}

mode_t key_file_mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(MasterKeyProtector, RoundTripsAndCreatesAPrivateMasterKeyOnFirstUse) {
  tovalen::testing::TempDir data;
  const std::string folder = data / "share/app.tovalen.desktop/key-protector";
  auto protector = master_key_protector(folder);

  // Unprotecting never creates the master key.
  EXPECT_EQ(unprotected(*protector, std::string(40, 'x')), "(failed: No such file or directory (os error 2))");
  EXPECT_FALSE(tovalen::testing::read_file(folder + "/master.key").size());

  for (std::string key : {std::string("sk-测试 key "), std::string(1, 'k'), std::string(4096, 'z')}) {
    std::string blob;
    ASSERT_FALSE(protector->protect(key, blob));
    // For the 4096-byte key this is 1 + 12 + 4096 + 16 = 4125 bytes.
    EXPECT_EQ(blob.size(), 1 + 12 + key.size() + 16);
    EXPECT_EQ(blob[0], '\x01');
    // A one-byte key turns up in 30 random bytes about one time in nine; longer ones must not.
    if (key.size() >= 8) EXPECT_EQ(blob.find(key), std::string::npos);
    EXPECT_EQ(unprotected(*protector, blob), key);
  }
  EXPECT_EQ(key_file_mode(folder + "/master.key"), 0600u);
  EXPECT_EQ(key_file_mode(folder), 0700u);
  // The key folder's parent is made private as well, by the first protect.
  EXPECT_EQ(key_file_mode(data / "share/app.tovalen.desktop"), 0700u);
  EXPECT_EQ(tovalen::testing::read_file(folder + "/master.key").size(), 32u);

  // The same text twice gives two different blobs (a fresh nonce each time).
  std::string a, b;
  ASSERT_FALSE(protector->protect("same", a));
  ASSERT_FALSE(protector->protect("same", b));
  EXPECT_NE(a, b);
}

TEST(MasterKeyProtector, ABlobOpensOnlyUnderItsOwnMasterKeyAndUnchanged) {
  tovalen::testing::TempDir data;
  auto mine = master_key_protector(data / "mine");
  auto other = master_key_protector(data / "other");
  std::string blob;
  ASSERT_FALSE(mine->protect("sk-secret", blob));
  std::string other_blob;
  // Protecting once is what makes the other master key exist, so the failure below is a tag
  // mismatch and not ENOENT.
  ASSERT_FALSE(other->protect("sk-other", other_blob));  // the other master key exists

  int error = 0;
  EXPECT_EQ(unprotected(*other, blob, &error), "(failed: Bad message (os error 74))");
  EXPECT_EQ(error, EBADMSG);
  // Flipping the lowest bit of each byte: the first byte fails the version check, every other byte
  // fails the GCM tag.
  for (std::size_t i = 0; i < blob.size(); ++i) {
    std::string changed = blob;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    error = 0;
    unprotected(*mine, changed, &error);
    EXPECT_EQ(error, EBADMSG) << "byte " << i;
  }
  // 0, 1 and 28 are below the 29-byte minimum. One byte short still passes the length check, but
  // the tag is read from shifted bytes and fails.
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{28}, blob.size() - 1}) {
    error = 0;
    unprotected(*mine, blob.substr(0, n), &error);
    EXPECT_EQ(error, EBADMSG) << "cut to " << n;
  }
  // After all those attempts the untouched blob still opens.
  EXPECT_EQ(unprotected(*mine, blob), "sk-secret");
}

TEST(MasterKeyProtector, ADamagedMasterKeyFailsAndNoFolderMeansNoProtection) {
  tovalen::testing::TempDir data;
  auto protector = master_key_protector(data / "keys");
  std::string blob;
  ASSERT_FALSE(protector->protect("sk", blob));
  // Five bytes instead of 32 fail the size check in the key reader.
  data.write("keys/master.key", "short");
  int error = 0;
  unprotected(*protector, blob, &error);
  EXPECT_EQ(error, EBADMSG);

  // No folder means ENOENT from protect before any file is touched.
  auto nowhere = master_key_protector(std::nullopt);
  std::string none;
  const std::optional<FsError> failed = nowhere->protect("sk", none);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, ENOENT);
}

}  // namespace
}  // namespace tovalen::desktop::platform
