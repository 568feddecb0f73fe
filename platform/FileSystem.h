// The file-system layer: the operations the core library's file helpers are built
// on (delete, rename, copy, folders, listings), the resolver that finds the files
// data names with Windows habits (backslashes, any letter case), the checker for
// relative paths that come from outside, and a seam through which tests make a
// chosen operation fail. Paths are byte strings; '/' is the separator on disk.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat
{

// ---------------------------------------------------------------- names

inline bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Every '\' becomes '/'.
std::string ToSlashes(std::string_view path);

// ASCII letters upper-cased; a byte of 0x80 or above starts a double-byte character
// whose second byte is left alone (the system's text is GBK).
std::string FoldCase(std::string_view text);

// Windows-style wildcard match of one file name: '*' any run, '?' one byte, letters
// compared without regard to case (FoldCase). "*.*" matches every name, as it did.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// ---------------------------------------------------------------- data names

// Finds the file that a data name means. Backslashes become '/'; a name that exists
// as written is returned as it is. Otherwise each component that does not exist as
// written is looked up in its folder without regard to case (FoldCase; the first
// match in byte order wins). From the first component that matches nothing on, the
// rest stays as written, so that a write creates the names the data gives.
// "." and ".." components are kept and not looked up.
std::string ResolveDataPath(std::string_view path);

// ---------------------------------------------------------------- outside paths

// Longest relative path accepted from outside, and longest single component.
constexpr std::size_t kMaxRelativePath = 1024;
constexpr std::size_t kMaxPathComponent = 255;

enum class PathFault
{
    None,
    Empty,
    TooLong,   // the whole path or one component
    Nul,       // an embedded zero byte
    Absolute,  // a leading separator
    Drive,     // a ':' (a drive or a Windows stream name)
    DotPart,   // a "." or ".." component
    EmptyPart, // two separators in a row
    Separator, // a separator inside what must be one name
};

// Checks a relative path that came from outside (a file name in an update list or a
// received file, an account name used as a file name, a path a script passes). Both
// separators count; one trailing separator (a folder) is allowed.
PathFault CheckRelativePath(std::string_view path, std::size_t maxLength = kMaxRelativePath);
const char* PathFaultText(PathFault fault);

// Checks a text from outside that becomes one file name (an account name): not
// empty, "." or "..", no zero byte, no separator of either kind, at most maxLength
// bytes. The text is read as GBK, so a '\' that is the second byte of a
// double-byte character belongs to that character and is not a separator.
PathFault CheckFileName(std::string_view name, std::size_t maxLength);

// Checks relative and, when it is sound, sets out to root + '/' + relative with '/'
// separators, each component below root resolved as ResolveDataPath does (root
// itself is taken as written). out is left empty for a refused path.
PathFault ResolveUnderRoot(std::string_view root, std::string_view relative, std::string& out);

// ---------------------------------------------------------------- operations
// Each returns 0 on success or the errno value of the failure (errno is set too).

enum class FsOp
{
    Open,   // OpenStream, OpenFile
    Remove, // RemoveFile
    Rename, // RenamePath (matched against the source path)
    RemoveDir,
    MakeDir,
    Chmod, // AddOwnerReadWrite
    Copy,  // CopyFile (matched against the destination path)
};

// Test seam: the next count calls of op on a path containing pathPart (any path when
// empty) fail with error and do nothing. count < 0: until ClearFsFailures.
void InjectFsFailure(FsOp op, int error, int count = 1, std::string pathPart = std::string());
void ClearFsFailures();

// fopen with close-on-exec; null with errno set on failure.
FILE* OpenStream(const char* path, const char* mode);
// open with close-on-exec; -1 with errno set on failure.
int OpenFile(const char* path, int flags, mode_t mode);

int RemoveFile(const char* path);
int RenamePath(const char* from, const char* to);
int RemoveDir(const char* path);
int MakeDir(const char* path, mode_t mode = 0777);
// Adds read and write permission for the owner of a file or folder. A symbolic link
// is left alone (its target is not ours to change); so is a missing path (ENOENT).
int AddOwnerReadWrite(const char* path);
// Gives a file that begins with an ELF header or "#!" mode 0755 (gzip carries no
// mode bits, so an installed program would not run otherwise); others are left.
int MarkProgramRunnable(const char* path);
// Whether the file begins with an ELF header or "#!".
bool IsProgramFile(const char* path);
// Copies src onto dst, replacing dst's bytes in place (dst keeps its inode, so a
// running program as dst fails with ETXTBSY). dst takes src's permission bits and
// modification time. Copying a file onto itself fails with EINVAL.
int CopyFile(const char* src, const char* dst);

// Removal and copy that move a stubborn path aside (a running program, a file held
// open elsewhere): with bMoveAside, when the plain operation fails for another
// reason than a missing path, the path is renamed to path + suffix instead.
// RemoveFileOrAside makes the file (and an old one under the aside name, which it
// removes first) writable by its owner before removing it.
int RemoveFileOrAside(const char* path, const char* suffix, bool bMoveAside);
// The same for an empty folder.
int RemoveDirOrAside(const char* path, const char* suffix, bool bMoveAside);
// CopyFile onto dst made writable. When that fails and src can be read (otherwise
// dst would be lost for nothing), with bMoveAside dst is renamed to dst + suffix and
// the copy tried once more; a second failure puts the old dst back.
int CopyFileOrAside(const char* src, const char* dst, const char* suffix, bool bMoveAside);

// The system's text for an errno value.
std::string ErrorText(int error);

// ---------------------------------------------------------------- streams

// Bytes between a stream's position and its end: from the file's size for a
// regular file, otherwise by seeking to the end and back. -1 when the stream
// cannot tell. Bytes still in a write buffer count only once flushed.
int64_t StreamBytesLeft(FILE* stream);
// Reads exactly n bytes into out, which grows as the bytes arrive, so that a count
// the stream does not hold never sizes an allocation by itself. false (out empty)
// when the stream ends or fails first.
bool ReadStreamBytes(FILE* stream, std::vector<uint8_t>& out, std::size_t n);

// ---------------------------------------------------------------- queries

bool PathExists(const char* path); // anything, following links
bool IsDirectory(const char* path);
bool IsRegularFile(const char* path);
// Something other than a folder that opens for reading (a copy from it can start).
bool CanReadFile(const char* path);

struct DirEntry
{
    std::string sName;
    bool bDirectory; // a real folder; a symbolic link counts as a file
};

// The entries of a folder but "." and "..", sorted by name (bytes). false when the
// folder cannot be read.
bool ListDirectory(const std::string& dir, std::vector<DirEntry>& entries);

// The current working folder ("" when it cannot be read), and changing it.
std::string CurrentDirectory();
int ChangeDirectory(const char* path);

} // namespace plat
