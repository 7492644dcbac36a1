/*
 * Tests the ZIP unpacker against archives built byte by byte with ZipBuilder or written by real
 * tools. The tests check how entry names become paths, how modes follow from the system that made
 * an entry, which files and folders land under the destination, and the exact error text of each
 * failure. Each unpack runs in a Sandbox whose destination sits one level inside a temporary
 * folder, so a write that escapes the destination shows when that folder is listed. Failure cases
 * go through expect_failure, which prepares the destination, unpacks, and compares the error after
 * putting the destination path in place of {dest}.
 */
#include "install/zip_unpacker.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "files.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"
#include "zip_builder.hpp"

namespace corvane::install {
namespace {

namespace fs = std::filesystem;
using testing::Method;
using testing::ZipBuilder;
using testing::ZipEntry;

// Every path below `root`, relative, folders with a final "/".
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> paths;
  // The default iterator does not descend into symbolic links to folders, so a planted link shows
  // as one leaf and its target's contents are not listed.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string relative = fs::relative(it->path(), root).string();
    // is_directory follows links, so the is_symlink check keeps a link to a folder without a
    // slash. Example: a root holding a/b.txt yields {"a/", "a/b.txt"}.
    if (it->is_directory() && !it->is_symlink()) relative += '/';
    paths.insert(relative);
  }
  return paths;
}

mode_t permissions(const fs::path& path) {
  struct stat status {};
  // EXPECT rather than ASSERT, since ASSERT only works in functions returning void; on failure the
  // zeroed status makes the result 0. lstat reports a link itself, not what it points to.
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  // 07777 keeps the permission bits together with the set-ID and sticky bits and drops the file
  // type, so a set-ID bit left on a file would show in the result.
  return status.st_mode & 07777;
}

mode_t current_umask() {
  // The umask can only be read by setting it, so the old mask is put straight back on the next
  // line.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string read(const fs::path& path) {
  return corvane::testing::read_file(path);
}

// A fresh destination folder inside a sandbox, so that a write beside it would show.
struct Sandbox {
  corvane::testing::TempDir dir;
  // dir is declared before destination, so it is built first and its path exists when this
  // initializer runs.
  fs::path destination = dir.path() / "unpacked";
  Sandbox() { fs::create_directory(destination); }
  std::expected<void, std::string> unpack(const std::string& archive) const {
    return unpack_zip(archive, destination);
  }
};

// An archive that must fail, what the destination holds beforehand, and the expected text, in
// which {dest} stands for the destination folder.
struct FailureCase {
  std::string label;
  std::function<void(const fs::path&)> prepare;
  std::string archive;
  // Only the first {dest} in this text is replaced.
  std::string error;
};

void expect_failure(const FailureCase& c) {
  SCOPED_TRACE(c.label);
  Sandbox sandbox;
  c.prepare(sandbox.destination);
  const auto result = sandbox.unpack(c.archive);
  // An ASSERT here returns from expect_failure alone, so a caller looping over cases still runs
  // the rest.
  ASSERT_FALSE(result);
  std::string expected = c.error;
  if (const auto at = expected.find("{dest}"); at != std::string::npos) {
    // Six is the length of "{dest}". Example: for a destination /t/unpacked, "Failed to create
    // directory {dest}/x" becomes "Failed to create directory /t/unpacked/x".
    expected.replace(at, 6, sandbox.destination.string());
  }
  EXPECT_EQ(result.error(), expected);
}

TEST(EntryTarget, SplitsNamesAndSkipsParentPieces) {
  struct Case {
    std::string name;
    std::optional<std::vector<std::string>> pieces;  // nothing: the entry is skipped
    bool is_directory;
  };
  // Slash and backslash both split names. Empty pieces from repeated or leading separators vanish,
  // so absolute, share and drive names stay relative. Any ".." piece skips the whole entry, while
  // ".." inside a longer piece such as "..b" stays. A trailing separator marks a folder, and "/"
  // alone is a folder with no pieces.
  const std::vector<Case> cases{
      {"Tamsel.ofx.bundle/Contents/Info.plist",
       {{"Tamsel.ofx.bundle", "Contents", "Info.plist"}},
       false},
      {"Tamsel.ofx.bundle\\Contents\\Info.plist",
       {{"Tamsel.ofx.bundle", "Contents", "Info.plist"}},
       false},
      {"Tamsel.ofx.bundle/Contents/", {{"Tamsel.ofx.bundle", "Contents"}}, true},
      {"Tamsel.ofx.bundle\\Contents\\", {{"Tamsel.ofx.bundle", "Contents"}}, true},
      {"/etc/passwd", {{"etc", "passwd"}}, false},
      {"a//b///c", {{"a", "b", "c"}}, false},
      {"\\\\server\\share\\x", {{"server", "share", "x"}}, false},
      {"C:\\Windows\\x.dll", {{"C:", "Windows", "x.dll"}}, false},
      {"..", std::nullopt, false},
      {"../escape", std::nullopt, false},
      {"a/../b", std::nullopt, false},
      {"a\\..\\..\\b", std::nullopt, false},
      {"a/..b/c..", {{"a", "..b", "c.."}}, false},
      {"/", {{}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto target = entry_target(c.name);
    ASSERT_EQ(target.has_value(), c.pieces.has_value());
    if (!target) continue;
    EXPECT_EQ(target->pieces, *c.pieces);
    EXPECT_EQ(target->is_directory, c.is_directory);
  }
}

TEST(EntryUnixMode, FollowsTheSystemThatMadeTheEntry) {
  struct Case {
    std::uint8_t system;
    std::uint32_t attributes;
    std::optional<std::uint32_t> mode;
  };
  // Unix entries take the upper 16 bits as the mode and ignore DOS bits below them, as the 040700
  // case shows; zero upper bits give no mode. DOS entries map 0x10 to a folder and 0x01 to
  // read-only, so files get 0664 or 0444 and folders get 0775 or 0555; zero gives none. NTFS
  // entries give no mode even with bits set.
  const std::vector<Case> cases{
      {testing::MADE_ON_UNIX, 0100755u << 16, 0100755},
      {testing::MADE_ON_UNIX, (040700u << 16) | 0x10, 040700},
      {testing::MADE_ON_UNIX, 0, std::nullopt},
      {testing::MADE_ON_DOS, 0x20, 0100664},  // archive bit only
      {testing::MADE_ON_DOS, 0x01, 0100444},  // read-only
      {testing::MADE_ON_DOS, 0x10, 040775},   // directory
      {testing::MADE_ON_DOS, 0x11, 040555},   // read-only directory
      {testing::MADE_ON_DOS, 0, std::nullopt},
      {testing::MADE_ON_NTFS, 0x20, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.system) + " " + std::to_string(c.attributes));
    EXPECT_EQ(entry_unix_mode(c.system, c.attributes), c.mode);
  }
}

TEST(UnpackZip, DecodesEveryCompressionMethod) {
  // Large enough to take several rounds of the copy buffers, and compressible.
  std::string big;
  // Grows line by line until the text first reaches at least 3 MiB.
  for (int i = 0; big.size() < 3 * 1024 * 1024; ++i) big += "line " + std::to_string(i) + "\n";
  for (const Method method : {Method::stored, Method::deflate, Method::bzip2, Method::zstd}) {
    // The trace shows the method number, one of 0, 8, 12 or 93.
    SCOPED_TRACE(static_cast<int>(method));
    Sandbox sandbox;
    ASSERT_TRUE(sandbox.unpack(ZipBuilder()
                                   .file("small.txt", "hello", method)
                                   .file("empty.txt", "", method)
                                   .file("big.txt", big, method)
                                   .build()));
    EXPECT_EQ(read(sandbox.destination / "small.txt"), "hello");
    EXPECT_EQ(read(sandbox.destination / "empty.txt"), "");
    EXPECT_EQ(read(sandbox.destination / "big.txt"), big);
  }
}

TEST(UnpackZip, UnpacksManyFilesOfEveryMethod) {
  ZipBuilder builder;
  std::set<std::string> expected;
  const std::vector<Method> methods{Method::stored, Method::deflate, Method::bzip2, Method::zstd};
  for (int i = 0; i < 200; ++i) {
    const std::string name = "f" + std::to_string(i);
    // File i holds its own name followed by i*97 x bytes, and the methods cycle with i modulo 4.
    // So f199 is Zstandard and holds 4 + 19303 bytes.
    builder.file(name, name + std::string(static_cast<std::size_t>(i) * 97, 'x'),
                 methods[static_cast<std::size_t>(i) % methods.size()]);
    expected.insert(name);
  }
  Sandbox sandbox;
  ASSERT_TRUE(sandbox.unpack(builder.build()));
  // No folders are expected, because every name is at the top level.
  EXPECT_EQ(tree(sandbox.destination), expected);
  EXPECT_EQ(read(sandbox.destination / "f199"), "f199" + std::string(199 * 97, 'x'));
}

TEST(UnpackZip, ReadsArchivesMadeByRealTools) {
  corvane::testing::TempDir work;
  const fs::path source = work.path() / "source";
  fs::create_directories(source / "Tamsel.ofx.bundle/Contents/MacOS");
  work.write("source/Tamsel.ofx.bundle/Contents/Info.plist", "<plist/>");
  work.write("source/Tamsel.ofx.bundle/Contents/MacOS/Tamsel", "binary");
  fs::permissions(source / "Tamsel.ofx.bundle/Contents/MacOS/Tamsel", fs::perms(0755));
  fs::create_symlink("MacOS/Tamsel", source / "Tamsel.ofx.bundle/Contents/link");

  // Info-ZIP, keeping the symbolic link as a link entry (-y).
  const fs::path info_zip = work.path() / "info-zip.zip";
  // Needs the zip command and a shell; std::system gives 0 when the command succeeded. -q quiets
  // the output, -r recurses and -y stores the link itself.
  ASSERT_EQ(std::system(("cd '" + source.string() + "' && zip -qry '" + info_zip.string() +
                         "' Tamsel.ofx.bundle")
                            .c_str()),
            0);
  // Python's zipfile with bzip2, as another writer of the same tree.
  const fs::path python_zip = work.path() / "python.zip";
  // Python writes only the two file entries and no folder entries, so the unpacker has to create
  // Tamsel.ofx.bundle/Contents itself.
  ASSERT_EQ(
      std::system(("python3 -c 'import sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_BZIP2) as z:\n"
                   "  z.writestr(\"Tamsel.ofx.bundle/Contents/Info.plist\", \"<plist/>\")\n"
                   "  z.writestr(\"Tamsel.ofx.bundle/Contents/version.txt\", \"1.2.3\")\n' '" +
                   python_zip.string() + "'")
                      .c_str()),
      0);

  Sandbox from_info_zip;
  ASSERT_TRUE(from_info_zip.unpack(corvane::testing::read_file(info_zip)));
  const auto bundle = from_info_zip.destination / "Tamsel.ofx.bundle/Contents";
  EXPECT_EQ(read(bundle / "Info.plist"), "<plist/>");
  // The executable bits come from the Unix mode that Info-ZIP stores in the external attributes.
  EXPECT_EQ(permissions(bundle / "MacOS/Tamsel"), 0755u);
  // The link entry becomes a regular file holding the link's target.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(bundle / "link")));
  // The file holds the stored target text, not the content "binary" of MacOS/Tamsel, and
  // symlink_status above does not follow the path.
  EXPECT_EQ(read(bundle / "link"), "MacOS/Tamsel");

  Sandbox from_python;
  ASSERT_TRUE(from_python.unpack(corvane::testing::read_file(python_zip)));
  EXPECT_EQ(read(from_python.destination / "Tamsel.ofx.bundle/Contents/version.txt"), "1.2.3");
}

TEST(UnpackZip, BackslashNamesAndFilesBeforeTheirFolderLandInPlace) {
  Sandbox sandbox;
  // The file comes before the folder entries that name its parent. The backslash and slash
  // spellings of Contents meet in one folder, so the tree holds exactly four paths.
  ASSERT_TRUE(sandbox.unpack(ZipBuilder()
                                 .file("Tamsel.ofx.bundle\\Contents\\Info.plist", "plist")
                                 .folder("Tamsel.ofx.bundle\\Contents\\")
                                 .folder("Tamsel.ofx.bundle/Contents/Resources/")
                                 .build()));
  EXPECT_EQ(tree(sandbox.destination),
            (std::set<std::string>{"Tamsel.ofx.bundle/", "Tamsel.ofx.bundle/Contents/",
                                   "Tamsel.ofx.bundle/Contents/Info.plist",
                                   "Tamsel.ofx.bundle/Contents/Resources/"}));
  EXPECT_EQ(read(sandbox.destination / "Tamsel.ofx.bundle/Contents/Info.plist"), "plist");
}

TEST(UnpackZip, NoNameReachesOutsideTheDestination) {
  Sandbox sandbox;
  ASSERT_TRUE(sandbox.unpack(ZipBuilder()
                                 .file("/abs/file", "1")
                                 .file("../escape", "2")
                                 .file("a/../../escape2", "3")
                                 .file("ok/../../../escape3", "4")
                                 .file("C:\\drive\\file", "5")
                                 .file("..\\escape4", "6")
                                 .build()));
  // Lists the whole sandbox, not just the destination. Entries holding a ".." piece are dropped
  // rather than written anywhere, while absolute and drive names land below unpacked.
  EXPECT_EQ(
      tree(sandbox.dir.path()),
      (std::set<std::string>{"unpacked/", "unpacked/abs/", "unpacked/abs/file", "unpacked/C:/",
                             "unpacked/C:/drive/", "unpacked/C:/drive/file"}));
}

TEST(UnpackZip, NeverWritesThroughASymbolicLink) {
  corvane::testing::TempDir outside;
  const fs::path victim = outside.write("victim.txt", "original");
  // 0120777 carries the symbolic link file type, so an entry with these attributes is a link
  // entry.
  const std::uint32_t link_mode = testing::unix_attributes(0120777);

  // In the first case the link entry becomes a regular file holding its target, so the next
  // entry's parent is a file. The other cases plant links in the destination first. The lambdas
  // capture outside by reference, and it outlives the loop. The last text is the system message
  // for ELOOP.
  const std::vector<FailureCase> cases{
      {"link entry, then an entry below it", [](const fs::path&) {},
       ZipBuilder()
           .add({.name = "link", .data = outside.path().string(), .external_attributes = link_mode})
           .file("link/victim.txt", "pwned")
           .build(),
       "Failed to create parent directory {dest}/link: Not a directory"},
      {"stale link to a folder",
       [&](const fs::path& dest) { fs::create_directory_symlink(outside.path(), dest / "dir"); },
       ZipBuilder().file("dir/victim.txt", "pwned").build(),
       "Failed to create parent directory {dest}/dir: Not a directory"},
      {"stale link to a folder, directory entry",
       [&](const fs::path& dest) { fs::create_directory_symlink(outside.path(), dest / "dir"); },
       ZipBuilder().folder("dir/").build(),
       "Failed to create directory {dest}/dir: Not a directory"},
      {"stale link to a file",
       [&](const fs::path& dest) { fs::create_symlink(victim, dest / "file.txt"); },
       ZipBuilder().file("file.txt", "pwned").build(),
       "Failed to create file {dest}/file.txt: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    expect_failure(c);
    // After each case the file outside is unchanged and nothing new appears beside it.
    EXPECT_EQ(read(victim), "original") << c.label;
    EXPECT_EQ(tree(outside.path()), std::set<std::string>{"victim.txt"}) << c.label;
  }
}

TEST(UnpackZip, SetsPermissionsFromTheEntry) {
  // Read before the unpack, for the entries that carry no mode.
  const mode_t mask = current_umask();
  Sandbox sandbox;
  // Entries with a mode get it exactly, with no umask applied, so dos-plain is 0664 under any
  // umask. Entries without one fall back to 0666 for files and 0777 for folders with the umask
  // removed. These are the NTFS entry, zero attributes, and the folder made as parent-made/file's
  // parent. With umask 022 they become 0644 and 0755.
  ASSERT_TRUE(
      sandbox.unpack(ZipBuilder()
                         .add({.name = "unix-exec",
                               .data = "x",
                               .external_attributes = testing::unix_attributes(0100755)})
                         .add({.name = "unix-dir/",
                               .data = "",
                               .method = Method::stored,
                               .external_attributes = testing::unix_attributes(040750)})
                         .add({.name = "setuid-exec",
                               .data = "x",
                               .external_attributes = testing::unix_attributes(0106755)})
                         .add({.name = "sticky-dir/",
                               .data = "",
                               .method = Method::stored,
                               .external_attributes = testing::unix_attributes(041777)})
                         .add({.name = "dos-readonly",
                               .data = "x",
                               .made_by = testing::MADE_ON_DOS,
                               .external_attributes = 0x21})
                         .add({.name = "dos-plain",
                               .data = "x",
                               .made_by = testing::MADE_ON_DOS,
                               .external_attributes = 0x20})
                         .add({.name = "dos-dir/",
                               .data = "",
                               .method = Method::stored,
                               .made_by = testing::MADE_ON_DOS,
                               .external_attributes = 0x10})
                         .add({.name = "no-mode",
                               .data = "x",
                               .made_by = testing::MADE_ON_NTFS,
                               .external_attributes = 0x20})
                         .add({.name = "zero-attributes/", .data = "", .method = Method::stored})
                         .add({.name = "parent-made/file", .data = "x"})
                         .build()));
  const auto& dest = sandbox.destination;
  EXPECT_EQ(permissions(dest / "unix-exec"), 0755u);
  EXPECT_EQ(permissions(dest / "unix-dir"), 0750u);
  // The bundle is copied into a system folder as root: no set-ID or sticky bits from a download.
  EXPECT_EQ(permissions(dest / "setuid-exec"), 0755u);
  // 041777 loses only its sticky bit, just as 0106755 above loses only its set-ID bits.
  EXPECT_EQ(permissions(dest / "sticky-dir"), 0777u);
  EXPECT_EQ(permissions(dest / "dos-readonly"), 0444u);
  EXPECT_EQ(permissions(dest / "dos-plain"), 0664u);
  EXPECT_EQ(permissions(dest / "dos-dir"), 0775u);
  EXPECT_EQ(permissions(dest / "no-mode"), 0666u & ~mask);
  EXPECT_EQ(permissions(dest / "zero-attributes"), 0777u & ~mask);
  EXPECT_EQ(permissions(dest / "parent-made"), 0777u & ~mask);
}

TEST(UnpackZip, DecodesNamesByTheirFlag) {
  Sandbox sandbox;
  // Without the UTF-8 flag, the name bytes are read as code page 437 and written as UTF-8, so 0x82
  // becomes C3 A9. With the flag set, the bytes stay as they are.
  ASSERT_TRUE(
      sandbox.unpack(ZipBuilder()
                         .file("caf\x82-437.txt", "cp437")  // 0x82 is é in code page 437
                         .add({.name = "caf\xc3\xa9-utf8.txt", .data = "utf8", .utf8_flag = true})
                         .build()));
  EXPECT_EQ(read(sandbox.destination / "caf\xc3\xa9-437.txt"), "cp437");
  EXPECT_EQ(read(sandbox.destination / "caf\xc3\xa9-utf8.txt"), "utf8");
}

TEST(UnpackZip, FollowsTheCentralDirectoryOrder) {
  // Two entries of the same name: the one the central directory lists last is written last.
  Sandbox sandbox;
  // central_order {1, 0} lists the second local header first, so the first local header is written
  // last and its content remains. Walking the local headers in file order would instead leave the
  // second.
  ASSERT_TRUE(sandbox.unpack(ZipBuilder()
                                 .file("same.txt", "first local header")
                                 .file("same.txt", "second local header")
                                 .central_order({1, 0})
                                 .build()));
  EXPECT_EQ(read(sandbox.destination / "same.txt"), "first local header");
}

TEST(UnpackZip, ALaterEntryForTheSameFileUnderAnotherSpellingWins) {
  // "B/./v.txt" names the file "B/v.txt" names; the large first entry's writes may still be
  // queued when the second one truncates the file.
  for (int round = 0; round < 5; ++round) {
    Sandbox sandbox;
    ASSERT_TRUE(sandbox.unpack(
        ZipBuilder().file("B/v.txt", std::string(3'000'000, 'A')).file("B/./v.txt", "B").build()));
    EXPECT_EQ(read(sandbox.destination / "B/v.txt"), "B") << "round " << round;
  }
}

TEST(UnpackZip, ReportsEachFailureWithItsText) {
  const auto nothing = [](const fs::path&) {};
  // The 40-byte cut drops at least the end record, like the empty and HTML bodies. lzma data
  // passes the builder unencoded, and only its method number is rejected. crc_override stores 1 in
  // place of the real CRC, which surfaces as a write failure. The cut-off Zstandard stream keeps
  // only the first 12 bytes of a real one. An empty name targets the destination itself, so {dest}
  // has nothing after it.
  const std::vector<FailureCase> cases{
      {"empty body", nothing, "", "Failed to read zip file: Not a zip archive"},
      {"HTML body", nothing, "<!doctype html><html><body>Not here</body></html>",
       "Failed to read zip file: Not a zip archive"},
      {"cut-off archive", nothing, ZipBuilder().file("a", "aaaa").build().substr(0, 40),
       "Failed to read zip file: Not a zip archive"},
      {"encrypted entry", nothing,
       ZipBuilder()
           .add({.name = "secret",
                 .data = "xxxxxxxxxxxxxxxx",
                 .method = Method::stored,
                 .encrypted_flag = true})
           .build(),
       "Failed to read zip entry: No password provided"},
      {"unsupported method", nothing, ZipBuilder().file("a", "data", Method::lzma).build(),
       "Failed to read zip entry: Compression method not supported"},
      {"bad CRC, deflate", nothing,
       ZipBuilder().add({.name = "a", .data = "data", .crc_override = 1}).build(),
       "Failed to write file: CRC error"},
      {"bad CRC, Zstandard", nothing,
       ZipBuilder()
           .add({.name = "a", .data = "data", .method = Method::zstd, .crc_override = 1})
           .build(),
       "Failed to write file: CRC error"},
      {"corrupt Zstandard data", nothing,
       ZipBuilder()
           .add({.name = "a",
                 .data = "data",
                 .method = Method::zstd,
                 .stored_bytes = std::string("\x28\xb5\x2f\xfd garbage garbage")})
           .build(),
       "Failed to write file: Zstandard data error: Data corruption detected"},
      {"cut-off Zstandard data", nothing,
       ZipBuilder()
           .add({.name = "a",
                 .data = std::string(100000, 'z'),
                 .method = Method::zstd,
                 .stored_bytes =
                     ZipBuilder::compressed(std::string(100000, 'z'), Method::zstd).substr(0, 12)})
           .build(),
       "Failed to write file: Zstandard data error: Data is truncated"},
      {"folder where a file is",
       [](const fs::path& d) { corvane::testing::write_file(d / "x", ""); },
       ZipBuilder().folder("x/").build(), "Failed to create directory {dest}/x: Not a directory"},
      {"file below a file", [](const fs::path& d) { corvane::testing::write_file(d / "x", ""); },
       ZipBuilder().file("x/y/z", "").build(),
       "Failed to create parent directory {dest}/x/y: Not a directory"},
      {"file where a folder is", [](const fs::path& d) { fs::create_directory(d / "x"); },
       ZipBuilder().file("x", "data").build(), "Failed to create file {dest}/x: Is a directory"},
      {"file with an empty name", nothing, ZipBuilder().file("", "data").build(),
       "Failed to create file {dest}: Is a directory"},
  };
  // Each case gets a fresh Sandbox inside expect_failure.
  for (const auto& c : cases) expect_failure(c);
}

TEST(UnpackZip, ReportsTheFirstFailureInEntryOrder) {
  // A failed write of an earlier entry wins over a CRC error of a later one, although the
  // bytes reach the disk on another thread.
  Sandbox sandbox;
  // The order matters: small succeeds, big crosses the file size limit set below, and bad-crc
  // would fail after it.
  const auto archive = ZipBuilder()
                           .file("small", "x")
                           .file("big", std::string(4 * 1024 * 1024, 'b'))
                           .add({.name = "bad-crc", .data = "data", .crc_override = 1})
                           .build();
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG, reported as "File too large",
  // instead of ending the test process.
  const auto previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // 1 MiB sits above small and below the 4 MiB of big.
  small.rlim_cur = 1024 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit and the signal handling are put back right after the unpack, before any ASSERT can
  // return early and leave them in force.
  const auto result = sandbox.unpack(archive);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to write file: File too large");
  // The entry before the failing one is still written in full.
  EXPECT_EQ(read(sandbox.destination / "small"), "x");
}

TEST(UnpackZip, ShowsPathsThatAreNotUtf8WithReplacementCharacters) {
  corvane::testing::TempDir dir;
  // 0xff never occurs in UTF-8. x is made a file below, so creating the parent of x/y fails and
  // the message has to show this path.
  const fs::path destination = dir.path() / "bad\xff";
  fs::create_directory(destination);
  corvane::testing::write_file(destination / "x", "");
  const auto result = unpack_zip(ZipBuilder().file("x/y", "").build(), destination);
  // The message shows the bad byte as U+FFFD, encoded as EF BF BD, and leaves the rest of the path
  // unchanged.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to create parent directory " + dir.path().string() +
                                "/bad\xef\xbf\xbd/x: Not a directory");
}

}  // namespace
}  // namespace corvane::install
