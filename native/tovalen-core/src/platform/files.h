// File-system access through POSIX calls, so that "not found" can be told from other errors.
// Paths are byte strings.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tovalen::platform {

struct IoError {
  int code = 0;  // errno
  bool not_a_file = false;  // a read refused because the path names no regular file
  std::string message() const;  // the operating system's description
  bool is_not_found() const;
  bool is_not_a_file() const { return not_a_file; }
  bool is_too_large() const;  // a bounded read that found more than its bound
  bool is_cancelled() const;  // a read given up (platform/stoppable_read.h)
};

// The error the last failed system call left in errno.
inline IoError last_error() { return IoError{errno}; }

// A file as the system knows it, whatever name or link leads to it.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// Opens a regular file for reading. A FIFO is opened without waiting for a writer, and a
// folder, FIFO, device or socket is refused (is_not_a_file) before a byte is read: reading one
// would wait forever or never end. A node that cannot be opened at all (a socket) is refused
// the same way. On success `fd` holds the descriptor; close it with close_file.
std::optional<IoError> open_regular_file(const std::string& path, int& fd);

// The same as a C stream, for libraries that read through one; close it with std::fclose.
std::optional<IoError> open_regular_file_stream(const std::string& path, std::FILE*& out);

// The whole regular file (open_regular_file); reads until end of file whatever size it
// announced.
std::optional<IoError> read_whole_file(const std::string& path, std::string& out);

enum class ReadFrom : std::uint8_t {
  CurrentOffset,  // read() from where the descriptor stands (pipes too)
  Start,          // pread() from byte 0, the descriptor's offset untouched
};
// Everything the process's standard input holds, read to its end, but never more than
// `max_bytes`: input that goes on past them is is_too_large,
// found after reading one byte more, so endless input costs no more memory than the bound.
// `file` is the regular file standard input reads, when it reads one.
std::optional<IoError> read_standard_input(std::string& out, std::size_t max_bytes, std::optional<FileIdentity>& file);

// Everything left in an open descriptor, into `out` (replaced; cleared on failure).
std::optional<IoError> read_to_end(int fd, std::string& out, ReadFrom from);
// ...or at most `max_bytes` of it: is_too_large past them.
std::optional<IoError> read_to_end(int fd, std::string& out, ReadFrom from, std::size_t max_bytes);

std::optional<IoError> current_directory(std::string& out);

// stat() follows links: a dangling link does not exist.
bool exists(const std::string& path);
bool is_directory(const std::string& path);

// realpath(); none when any component is missing or unreadable.
std::optional<std::string> canonicalize(const std::string& path);

std::optional<FileIdentity> identity(const std::string& path);

// The file a path leads to (links followed) and its state: a file written, replaced or created
// there in between has another stamp.
struct FileStamp {
  FileIdentity identity;
  std::int64_t changed_ns;  // the status change time, which every write moves
  std::int64_t size;
  bool operator==(const FileStamp&) const = default;
};

// None when nothing is there.
std::optional<FileStamp> file_stamp(const std::string& path);

// The size the path reports (links followed); none when it cannot be read.
std::optional<std::uint64_t> file_size(const std::string& path);

// As read_whole_file, and the identity of the file read, taken from the descriptor it was read
// through: the file a writer must then never replace, whatever its paths lead to meanwhile.
std::optional<IoError> read_whole_file(const std::string& path, std::string& out, FileIdentity& file);
// ...reading at most `max_bytes`: a larger file is is_too_large, before a byte is read when its
// size says so.
std::optional<IoError> read_whole_file(const std::string& path, std::string& out, std::size_t max_bytes,
                                       FileIdentity& file);

// Creates the file only if no file of that name exists (not through a link), writes all bytes
// and flushes them to the device. A partly written file is removed.
std::optional<IoError> write_new_file(const std::string& path, std::string_view bytes);

// Creates the folder and every missing ancestor; a folder that already exists is not an error.
std::optional<IoError> create_directories(const std::string& path);

// Opens the file for writing, creating it or truncating the file already there (links are
// followed). On success `fd` holds the descriptor; the caller closes it with close_file.
std::optional<IoError> open_for_overwrite(const std::string& path, int& fd);

// Writes every byte at the descriptor's position, continuing after short writes.
std::optional<IoError> write_all(int fd, std::string_view bytes);

// Closes the descriptor and reports a failure (such as a write error the system delayed).
std::optional<IoError> close_file(int fd);

}  // namespace tovalen::platform
