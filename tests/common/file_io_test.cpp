/*
 * Tests the file layer's reading, folder creation and writing on real files in temporary folders.
 * After each call it checks content, permission bits, inode and mtime, and every entry left in the
 * folder. Failures are caught as IoError, and their what() is searched for the path they name. Two
 * cases run in a forked child: one whose file size limit makes writes fail, and one killed at
 * varying moments while rewriting files, after which every file left must be complete. Bounded
 * reads must refuse fifos, devices and oversized files within a second.
 */
#include "kd/file_io.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using kd::IoError;

namespace {

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

void Put(const fs::path& p, std::string_view s) {
    kd::WriteWholeFile(p, Bytes(s));
}

// Only the permission bits are kept, so 0640 compares equal whatever the file type. The result of
// stat is not checked.
int Mode(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

// Counts every entry, hidden temporaries included, which is how these tests detect leftovers.
size_t EntriesIn(const fs::path& dir) {
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Returns the IoError's text, or an empty string when f returns normally. Any other exception
// passes through and fails the test.
template <typename F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const IoError& e) {
        return e.what();
    }
    return "";
}

TEST(ReadWholeFile, ReadsEveryByteAndNamesThePathOnFailure) {
    fixture::TempDir dir;
    // The zero byte in the middle shows that reading does not stop at a NUL.
    Put(dir.Path() / "a.bin", std::string("x\0y", 3));
    EXPECT_EQ(kd::ReadWholeFile(dir.Path() / "a.bin"), (std::vector<uint8_t>{'x', 0, 'y'}));

    EXPECT_NE(ErrorOf([&] { kd::ReadWholeFile(dir.Path() / "missing.was"); }).find("missing.was"),
              std::string::npos);
    // Reading a folder must fail with some message.
    EXPECT_NE(ErrorOf([&] { kd::ReadWholeFile(dir.Path()); }), "");
}

TEST(CreateFolders, MakesMissingParentsAndNamesWhatIsInTheWay) {
    fixture::TempDir dir;
    kd::CreateFolders(dir.Path() / "a/b/c");
    // A second call on folders that already exist must not throw.
    kd::CreateFolders(dir.Path() / "a/b/c");  // already there
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a/b/c"));

    Put(dir.Path() / "file", "x");
    // A file in place of the folder and a file in the middle of the path must both fail at the
    // Create step, naming the path, and the file must remain.
    for (const char* blocked : {"file", "file/sub"}) {
        SCOPED_TRACE(blocked);
        try {
            kd::CreateFolders(dir.Path() / blocked);
            ADD_FAILURE() << "no error";
        } catch (const IoError& e) {
            EXPECT_EQ(e.Step(), kd::IoStep::Create);
            EXPECT_NE(std::string(e.what()).find(dir / blocked), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_regular_file(dir.Path() / "file"));
}

TEST(CheckedFile, AFailedWriteIsAnErrorNotSilence) {
    // /dev/full accepts the open and fails every write that reaches it.
    const std::string error = ErrorOf([] { kd::WriteWholeFile("/dev/full", Bytes("data")); });
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
}

TEST(ReplaceFile, WritesNewContentKeepingPermissions) {
    fixture::TempDir dir;
    const fs::path target = dir.Path() / "s.was";
    Put(target, "old content");
    // Setting 0640, which is not a new file's usual mode, lets the test see that the replacement
    // took over the old permissions.
    chmod(target.c_str(), 0640);
    kd::ReplaceFile(target, [](kd::CheckedFile& f) { f.Write(Bytes("new")); });
    EXPECT_EQ(kd::ReadWholeFile(target), Bytes("new"));
    EXPECT_EQ(Mode(target), 0640);
    // Only the target remains, with no temporary beside it.
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(ReplaceFile, CreatesAMissingTargetWithUsualPermissions) {
    fixture::TempDir dir;
    const fs::path target = dir.Path() / "new.wsln";
    // A fixed umask of 022 makes the expected 0644 independent of the user's own mask. The old
    // mask is restored right after the call.
    const mode_t mask = umask(022);
    kd::ReplaceFile(target, [](kd::CheckedFile& f) { f.Write(Bytes("abc")); });
    umask(mask);
    EXPECT_EQ(kd::ReadWholeFile(target), Bytes("abc"));
    EXPECT_EQ(Mode(target), 0644);
}

TEST(ReplaceFile, FailureLeavesTheOldFileByteForByteAndNoLitter) {
    fixture::TempDir dir;
    const fs::path target = dir.Path() / "keep.was";
    Put(target, "precious");

    // The writer fails half way.
    EXPECT_THROW(kd::ReplaceFile(target,
                                 [](kd::CheckedFile& f) {
                                     f.Write(Bytes("half"));
                                     throw IoError("disk full");
                                 }),
                 IoError);
    EXPECT_EQ(kd::ReadWholeFile(target), Bytes("precious"));
    // The half-written temporary is gone, and only the target remains.
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);

    // The rename cannot happen: the target is a folder.
    fs::create_directory(dir.Path() / "folder");
    const std::string error = ErrorOf([&] {
        kd::ReplaceFile(dir.Path() / "folder", [](kd::CheckedFile& f) { f.Write(Bytes("x")); });
    });
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir.Path() / "folder"));
    // The two entries are keep.was and the folder, so the failed rename left no temporary.
    EXPECT_EQ(EntriesIn(dir.Path()), 2u);

    // The folder does not exist.
    EXPECT_NE(ErrorOf([&] {
                  // A missing parent folder must fail with an error that names it.
                  kd::ReplaceFile(dir.Path() / "no" / "x.was", [](kd::CheckedFile&) {});
              }).find("no"),
              std::string::npos);
}

TEST(ReplaceFile, ThroughALinkUpdatesTheLinkedFile) {
    fixture::TempDir dir;
    Put(dir.Path() / "real.was", "old");
    // The link's target is relative, so it is resolved in the link's own folder.
    fs::create_symlink("real.was", dir.Path() / "link.was");
    kd::ReplaceFile(dir.Path() / "link.was", [](kd::CheckedFile& f) { f.Write(Bytes("new")); });
    // The link itself survives while its target gets the new content, so the replacement did not
    // rename over the link.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.was"));
    EXPECT_EQ(kd::ReadWholeFile(dir.Path() / "real.was"), Bytes("new"));
}

// The inode number together with the modification time tells a replaced file and one rewritten in
// place apart from an untouched one.
struct Inode {
    ino_t ino;
    int64_t mtimeNs;
    bool operator==(const Inode&) const = default;
};

Inode InodeOf(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return {st.st_ino, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

TEST(WriteFileComplete, WritesChangedBytesAndLeavesEqualFilesAlone) {
    fixture::TempDir dir;
    const fs::path f = dir.Path() / "a.tga";
    const std::span<const uint8_t> header(reinterpret_cast<const uint8_t*>("head"), 4);
    const std::span<const uint8_t> body(reinterpret_cast<const uint8_t*>("body"), 4);
    // The parts are written one after another, so the expected content is "headbody".
    const std::span<const uint8_t> parts[] = {header, body};

    struct Case {
        const char* before;  // nullptr: no file
        bool written;
    } cases[] = {{nullptr, true},
                 {"headbody", false},
                 {"headbodx", true},
                 {"head", true},
                 {"headbody and more", true}};
    // Equal content is left alone and the call returns false. A differing byte, a shorter file, a
    // longer file or no file at all is written and returns true.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(none)");
        fs::remove(f);
        if (c.before) Put(f, c.before);
        const Inode old = InodeOf(f);
        EXPECT_EQ(kd::WriteFileComplete(f, parts), c.written);
        EXPECT_EQ(kd::ReadWholeFile(f), Bytes("headbody"));
        if (!c.written) {
            EXPECT_EQ(InodeOf(f), old);  // not even rewritten in place
        }
        // Whatever happened, no temporary is left beside the file.
        EXPECT_EQ(EntriesIn(dir.Path()), 1u);
    }
}

TEST(StagedFile, ShowsUnderItsNameOnlyOncePublished) {
    fixture::TempDir dir;
    const fs::path f = dir.Path() / "a.tga";
    struct Case {
        const char* before;  // nullptr: no file
        bool publish;
        bool written;
    } cases[] = {{nullptr, true, true}, {nullptr, false, false}, {"old", true, true},
                 {"old", false, false}, {"new", true, false},    {"new", false, false}};
    // Before Publish, the name keeps its old content or stays absent. Publish returns false when
    // the content already equals "new".
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.before ? c.before : "(none)") << c.publish);
        fs::remove(f);
        if (c.before) Put(f, c.before);
        {
            kd::StagedFile staged(f, Bytes("new"));
            EXPECT_EQ(fs::exists(f), c.before != nullptr);
            if (c.before) {
                EXPECT_EQ(kd::ReadWholeFile(f), Bytes(c.before));
            }
            if (c.publish) {
                EXPECT_EQ(staged.Publish(), c.written);
            }
        }
        // Once the staged file is out of scope, a published one reads "new". An unpublished one
        // leaves the old content, or no file at all.
        if (c.publish || c.before)
            EXPECT_EQ(kd::ReadWholeFile(f), Bytes(c.publish ? "new" : c.before));
        else
            EXPECT_FALSE(fs::exists(f));
        // An unpublished staged file leaves nothing of its own behind.
        EXPECT_EQ(EntriesIn(dir.Path()), c.publish || c.before ? 1u : 0u);
    }
}

TEST(WriteFileComplete, FailuresNameThePathAndLeaveNothingBehind) {
    fixture::TempDir dir;
    // A folder stands at the target's name, so the write must fail, keep the folder and leave no
    // temporary.
    fs::create_directory(dir.Path() / "taken.tga");
    const std::string error =
        ErrorOf([&] { kd::WriteFileComplete(dir.Path() / "taken.tga", Bytes("x")); });
    EXPECT_NE(error.find("taken.tga"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir.Path() / "taken.tga"));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);

    EXPECT_NE(ErrorOf([&] {
                  kd::WriteFileComplete(dir.Path() / "no" / "x.tga", Bytes("x"));
              }).find("x.tga"),
              std::string::npos);
}

// The exit code of `body` run in a child process whose files may not grow past `limit` bytes.
template <typename F>
int WithFileSizeLimit(rlim_t limit, F&& body) {
    // The body runs in a child under the given file size limit. The callable given the child's pid
    // does nothing here.
    const int status = fixture::ForkAndWait(
        body, [](pid_t) {}, limit);
    // A normal exit gives body's return value. A death by signal becomes 128 plus the signal
    // number, so it never equals a small failure count.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(WriteFileComplete, AFullDiskKeepsTheOldFileAndLeavesNoPartialOne) {
    fixture::TempDir dir;
    Put(dir.Path() / "old.tga", "old");
    // The 1 MiB content is far over the 64 KiB limit, so every write of it must fail.
    const std::vector<uint8_t> big(1 << 20, 7);
    const int status = WithFileSizeLimit(64 << 10, [&] {
        int failures = 0;
        for (const char* name : {"old.tga", "new.tga"}) {
            try {
                kd::WriteFileComplete(dir.Path() / name, big);
            } catch (const IoError&) {
                ++failures;
            }
        }
        return failures;
    });
    // The return value of 2 means both writes threw: the one over the existing file and the one to
    // a new name.
    EXPECT_EQ(status, 2);
    EXPECT_EQ(kd::ReadWholeFile(dir.Path() / "old.tga"), Bytes("old"));
    EXPECT_FALSE(fs::exists(dir.Path() / "new.tga"));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);

    // ReplaceFile (saving a sprite) on the same terms.
    EXPECT_EQ(WithFileSizeLimit(64 << 10,
                                [&] {
                                    try {
                                        kd::ReplaceFile(dir.Path() / "old.tga",
                                                        [&](kd::CheckedFile& f) { f.Write(big); });
                                    } catch (const IoError&) {
                                        return 1;
                                    }
                                    return 0;
                                }),
              1);
    EXPECT_EQ(kd::ReadWholeFile(dir.Path() / "old.tga"), Bytes("old"));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(WriteFileComplete, AKillAtAnyMomentLeavesOnlyCompleteFilesAndNoLitter) {
    fixture::TempDir dir;
    // The content is filled with i*7+1 so that a truncated or mixed file does not match it.
    std::vector<uint8_t> big(4 << 20);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7 + 1);
    // Each delay kills the child at a different moment of its write loop, including at once.
    for (int delayMs : {0, 3, 11, 29}) {
        SCOPED_TRACE(delayMs);
        fixture::ForkAndWait(
            [&] {
                for (int round = 0;; ++round) {
                    // Only byte 0 changes between rounds, and the check below skips it, so a
                    // complete file from any round passes.
                    big[0] = uint8_t(round);  // every round rewrites every file
                    for (int i = 0; i < 4; ++i) {
                        kd::WriteFileComplete(dir.Path() / ("f" + std::to_string(i)), big);
                        kd::ReplaceFile(dir.Path() / ("s" + std::to_string(i)),
                                        [&](kd::CheckedFile& f) { f.Write(big); });
                    }
                }
                // The loop has no exit of its own. The child ends by the kill or by an exception.
                return 0;
            },
            [&](pid_t pid) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                kill(pid, SIGKILL);
            });
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            // Replacing an existing file links the finished temporary under a hidden name and
            // renames it over; a kill between the two leaves it, complete, and nothing else.
            const bool hidden = name.starts_with(".") && name.find(".tmp-") != std::string::npos;
            // Besides the hidden temporary, only two-character names starting with f or s are
            // allowed.
            EXPECT_TRUE(hidden || (name.size() == 2 && (name[0] == 'f' || name[0] == 's'))) << name;
            const auto bytes = kd::ReadWholeFile(entry.path());
            // Full size and equal contents from byte 1 on mean the file is complete, whatever
            // round wrote it.
            ASSERT_EQ(bytes.size(), big.size()) << name;
            EXPECT_TRUE(std::equal(bytes.begin() + 1, bytes.end(), big.begin() + 1)) << name;
        }
    }
}

TEST(ReadWholeFileBounded, RefusesWhatIsNotARegularFileOfSensibleSizeWithoutBlocking) {
    fixture::TempDir dir;
    Put(dir.Path() / "small", "SPdata");
    // Reading a fifo with no writer could block, which the one-second check below would catch.
    ASSERT_EQ(mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    // A sparse file far beyond the limit whose head is wrong must cost only its head.
    {
        std::FILE* f = std::fopen((dir.Path() / "sparse").c_str(), "wb");
        ASSERT_TRUE(f);
        // The 4 GiB sparse file is far over the 1 GiB limit, and its head is zero bytes, which
        // fail the check.
        ASSERT_EQ(ftruncate(fileno(f), off_t(4) << 30), 0);
        std::fclose(f);
    }
    // The check sees exactly the first two bytes: "SPdata" passes and the sparse file's head does
    // not.
    auto headIsSP = [](std::span<const uint8_t> head) {
        return head.size() == 2 && head[0] == 'S' && head[1] == 'P';
    };
    struct Case {
        fs::path path;
        uint64_t max;
        const char* error;  // nullptr: read
        size_t size;
    } cases[] = {
        {dir.Path() / "small", 6, nullptr, 6},
        {dir.Path() / "small", 5, "more than the 5", 0},
        {dir.Path() / "sparse", 1 << 30, nullptr, 2},  // only the head: wrong kind of file
        {"/dev/zero", 1 << 30, "not a regular file", 0},
        {dir.Path() / "fifo", 1 << 30, "not a regular file", 0},
        {dir.Path(), 1 << 30, "kd-test", 0},
        {dir.Path() / "missing", 1 << 30, "missing", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const auto start = std::chrono::steady_clock::now();
        std::vector<uint8_t> out;
        const std::string error = ErrorOf([&] {
            // The options are the size limit, the head length and the head check. A head that
            // fails the check ends the read with just those two bytes and no error, as the sparse
            // case expects. A passing head leads to the full read, and size over the limit gives
            // an error.
            kd::ReadWholeFile(c.path, out, {c.max, 2, headIsSP});
        });
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(out.size(), c.size);
        }
        // Every case, /dev/zero and the fifo included, must finish within a second, so nothing
        // blocks or reads without end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

}  // namespace
