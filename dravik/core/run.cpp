#include "dravik/core/run.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <new>
#include <thread>

#include "dravik/core/config.h"
#include "dravik/core/index.h"
#include "dravik/core/log.h"
#include "dravik/core/workspace.h"
#include "kd/file_io.h"
#include "kd/imagewrite/png.h"
#include "kd/imagewrite/tga.h"
#include "kd/le.h"

namespace fs = std::filesystem;

namespace dravik {
namespace {

// Writes one image file. The file layer never shows a part of it under its name, whatever
// fails and whenever the run is killed, and leaves a file that already holds exactly these
// bytes alone. A target that cannot be created, even after making its missing directories, is
// a CreateFails; one whose bytes could not all be written a WriteFails.
std::optional<Failure> WriteImageFile(const std::string& path, kd::ByteParts parts) {
    const fs::path target = kd::PathFromUtf8(path);
    for (int attempt = 0;; ++attempt) {
        try {
            kd::WriteFileComplete(target, parts);
            return std::nullopt;
        } catch (const kd::IoError& e) {
            // Most likely the export directory does not exist yet: make it with every missing
            // level above it and try once more. (A full disk in a folder that exists is not
            // worth a second attempt.) Another thread may have made it since this one failed,
            // so the folder's existence now says nothing: a failure to create is retried once.
            std::error_code ec;
            if (attempt == 0 && e.Step() != kd::IoStep::Write) {
                fs::create_directories(target.parent_path(), ec);
                if (fs::is_directory(target.parent_path(), ec)) continue;
            }
            if (e.Step() == kd::IoStep::Write) return Failure(Msg::WriteFails, path);
            return Failure(Msg::CreateFails, path);
        }
    }
}

// Whether `path` already holds an image of this size: a TGA of exactly its byte count, or a
// PNG whose header gives its width and height.
bool AlreadyWritten(const std::string& path, const ImageHeader& header, ImageFormat format) {
    const fs::path target = kd::PathFromUtf8(path);
    std::error_code ec;
    if (!fs::is_regular_file(target, ec)) return false;
    if (format == ImageFormat::Tga)
        return fs::file_size(target, ec) ==
               18 + uint64_t(header.Width) * uint64_t(header.Height) * 4;
    std::ifstream in(target, std::ios::binary);
    uint8_t head[24];
    const bool read = bool(in.read(reinterpret_cast<char*>(head), sizeof head));
    static const uint8_t kSignature[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    auto be32 = [](const uint8_t* p) {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    return read && std::memcmp(head, kSignature, sizeof kSignature) == 0 &&
           be32(head + 16) == uint32_t(header.Width) && be32(head + 20) == uint32_t(header.Height);
}

enum class Outcome : uint8_t { Failed, Written, Skipped };

// Reads the record of `position` into `buffer`; the failure when it is not all in v3d.dat.
template <typename Buffer>
std::optional<Failure> ReadRecord(CacheFile& dat, uint32_t position, Buffer& buffer,
                                  std::span<const uint8_t>& body) {
    if (position >= dat.Size()) return Failure(Msg::RecordBeyondDat, position);
    const auto length = dat.View(position, 2);
    if (length.size() != 2) return Failure(Msg::RecordPastDat, position);
    const uint16_t L = kd::LoadU16(length.data());
    uint8_t* data;
    if constexpr (std::is_same_v<Buffer, GrowBuffer>) {
        // It starts at 65,536 bytes: this only fails if that failed.
        if (!buffer.Grow(L)) return Failure(Msg::RecordNoMemory, position, L);
        data = buffer.Data();
    } else {
        buffer.resize(L);
        data = buffer.data();
    }
    const auto bytes = dat.View(uint64_t(position) + 2, L);
    if (bytes.size() != L) return Failure(Msg::RecordPastDat, position);
    if (L > 0) std::memcpy(data, bytes.data(), L);
    body = {data, L};
    return std::nullopt;
}

// The rest of one image after its record was read: the size line, decoding, encoding and the
// file. Lines go to `say` in log order. Touches nothing shared, so any thread can run it.
template <typename Say>
Outcome FinishImage(Say&& say, std::span<const uint8_t> rec, const WalkItem& item,
                    const RunState& run, Scratch& scratch, std::string& path) {
    const uint32_t position = item.position;
    if (rec.size() >= 16)
        say(Message(Msg::Dimensions, kd::LoadS32(rec.data()), kd::LoadS32(rec.data() + 4),
                    kd::LoadS32(rec.data() + 8), kd::LoadS32(rec.data() + 12)));
    ImageHeader header;
    if (auto failure = DecodeRecord(rec, *item.palette, scratch, run.maxPixels, header)) {
        say(failure->Prepend(int64_t(position)));
        return Outcome::Failed;
    }
    const bool png = run.format == ImageFormat::Png;
    if (png && (header.Width == 0 || header.Height == 0)) {
        say(Message(Msg::PngNoPixels, position));
        return Outcome::Failed;
    }
    path.assign(run.exportDir);
    path += ImageFileName(item.sequence, item.row, item.column, run.format);
    if (run.skipExisting && AlreadyWritten(path, header, run.format)) return Outcome::Skipped;

    const uint8_t* pixels = scratch.PixelBuffer.Data();
    const size_t pixelBytes = size_t(header.Width) * size_t(header.Height) * 4;
    std::optional<Failure> failure;
    if (png) {
        try {
            kd::img::EncodePng({header.Width, header.Height, ptrdiff_t(header.Width) * 4, pixels},
                               scratch.Encoded);
        } catch (const std::runtime_error&) {
            say(Message(Msg::WriteFails, path));
            return Outcome::Failed;
        }
        const std::span<const uint8_t> parts[1] = {scratch.Encoded};
        failure = WriteImageFile(path, parts);
    } else {
        const auto tga = kd::img::TgaHeader(header.Width, header.Height, kd::img::TgaRows::TopDown);
        const std::span<const uint8_t> parts[2] = {tga, {pixels, pixelBytes}};
        failure = WriteImageFile(path, parts);
    }
    if (failure) {
        say(*failure);
        return Outcome::Failed;
    }
    return Outcome::Written;
}

// One image between the walk and the log when several threads write: its walk item, its
// record, and the lines that its thread found.
struct Task {
    WalkItem item;
    std::vector<uint8_t> record;
    std::span<const uint8_t> body;
    std::vector<Message> lines;  // after its File line
    Outcome outcome = Outcome::Failed;
    bool ready = false;        // guarded by the pool's mutex
    bool cancelled = false;    // never started: the run was cancelled first
    bool outOfMemory = false;  // the thread ran out of memory: the run stops at this image
};

// Threads that finish tasks in any order; the run logs them in walk order.
class Pool {
  public:
    Pool(int threads, const RunState& run) : run_(run) {
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
    }
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        threads_.clear();  // joins
    }
    void Submit(Task& task) {
        bool wake;
        {
            std::lock_guard lock(mutex_);
            task.ready = false;
            queue_.push_back(&task);
            wake = idle_ > 0;
        }
        // A wake-up costs a system call: only a thread that sleeps needs one.
        if (wake) work_.notify_one();
    }
    void MarkReady(Task& task) {
        std::lock_guard lock(mutex_);
        task.ready = true;
    }
    void Wait(Task& task) {
        std::unique_lock lock(mutex_);
        waitingFor_ = &task;
        done_.wait(lock, [&] { return task.ready; });
        waitingFor_ = nullptr;
    }
    bool Ready(Task& task) {
        std::lock_guard lock(mutex_);
        return task.ready;
    }

  private:
    void Work() {
        if (run_.imageThreadStarted) run_.imageThreadStarted();
        Scratch scratch;
        std::string path;
        for (;;) {
            Task* task;
            {
                std::unique_lock lock(mutex_);
                ++idle_;
                work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                --idle_;
                if (queue_.empty()) return;
                task = queue_.front();
                queue_.pop_front();
            }
            task->lines.clear();
            task->cancelled = run_.cancel && run_.cancel->load();
            task->outOfMemory = false;
            if (!task->cancelled) {
                try {
                    task->outcome =
                        FinishImage([&](Message m) { task->lines.push_back(std::move(m)); },
                                    task->body, task->item, run_, scratch, path);
                } catch (const std::bad_alloc&) {
                    task->outOfMemory = true;  // rethrown where the log reaches it
                }
            }
            bool wake;
            {
                std::lock_guard lock(mutex_);
                task->ready = true;
                wake = task == waitingFor_;
            }
            if (wake) done_.notify_one();
        }
    }

    const RunState& run_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<Task*> queue_;
    int idle_ = 0;                      // threads asleep on work_
    const Task* waitingFor_ = nullptr;  // what the log sleeps on
    bool stop_ = false;
    std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

Msg FileMessage(ImageFormat format) {
    return format == ImageFormat::Png ? Msg::FilePng : Msg::File;
}

bool OpenCache(Log& log, IndexWalk& walk, CacheFile& dat, const fs::path& hdrPath,
               const fs::path& datPath);

}  // namespace

std::string ImageFileName(int32_t sequence, int32_t row, int32_t column, ImageFormat format) {
    char name[48];
    const int n = std::snprintf(name, sizeof name, "%.8d_%.4d_%.4d.%s", sequence, row, column,
                                format == ImageFormat::Png ? "png" : "tga");
    return std::string(name, size_t(n));
}

CacheOutcome ExtractCache(Log& log, const WPackages& packages, RunState& run, Scratch& scratch,
                          const fs::path& hdrPath, const fs::path& datPath,
                          const Progress& progress) {
    CacheOutcome outcome;
    auto cancelled = [&] { return run.cancel && run.cancel->load(); };
    try {
        IndexWalk walk(packages);
        CacheFile dat;
        if (!OpenCache(log, walk, dat, hdrPath, datPath)) return outcome;
        outcome.indexRead = true;

        RunStatus status;
        const int errorsBefore = log.ErrorCount();
        if (run.status) status.total = IndexWalk::CountImages(hdrPath);
        const Msg fileMessage = FileMessage(run.format);
        // What precedes an item and its File line: the same for every number of threads.
        auto open = [&](const WalkItem& item) {
            if (progress)
                for (const int p : item.progress) progress(p);
            for (const Message& m : item.before) log.Write(m);
            outcome.entries = walk.EntriesReached();
        };
        auto count = [&](const WalkItem& item, Outcome result) {
            if (result == Outcome::Written) ++run.imagesWritten, ++status.written;
            if (result == Outcome::Skipped) ++run.imagesSkipped, ++status.skipped;
            if (!run.status) return;
            ++status.done;
            status.errors = log.ErrorCount() - errorsBefore;
            status.sequence = item.sequence;
            status.row = item.row;
            status.column = item.column;
            run.status(status);
        };
        auto say = [&](const Message& m) { log.Write(m); };

        if (run.jobs <= 1) {
            WalkItem item;
            std::string path;
            path.reserve(run.exportDir.size() + 32);
            for (;;) {
                if (cancelled()) {
                    outcome.cancelled = true;
                    break;
                }
                const bool more = walk.Next(item);
                open(item);
                if (!more) break;
                log.Write(Message(fileMessage, item.sequence, item.row, item.column));
                std::span<const uint8_t> body;
                Outcome result = Outcome::Failed;
                if (auto failure = ReadRecord(dat, item.position, scratch.RecordBuffer, body))
                    log.Write(*failure);
                else
                    result = FinishImage(say, body, item, run, scratch, path);
                count(item, result);
            }
        } else {
            // The walk and the reading of v3d.dat stay on this thread; a window of tasks
            // ahead of the log keeps every thread busy and bounds the memory held.
            const size_t window = size_t(run.jobs) * 8;
            std::vector<Task> ring(window);
            uint64_t issued = 0, logged = 0;
            bool stopped = false;  // a task was found cancelled: log nothing after it
            Pool pool(run.jobs, run);
            auto logNext = [&](bool wait) {
                Task& t = ring[logged % window];
                if (wait)
                    pool.Wait(t);
                else if (!pool.Ready(t))
                    return false;
                ++logged;
                if (stopped || t.cancelled) {
                    stopped = true;
                    return true;
                }
                open(t.item);
                log.Write(Message(fileMessage, t.item.sequence, t.item.row, t.item.column));
                for (const Message& m : t.lines) log.Write(m);
                // As on one thread: the lines so far, then the run stops with its own line.
                if (t.outOfMemory) throw std::bad_alloc();
                count(t.item, t.outcome);
                return true;
            };
            for (;;) {
                if (cancelled()) {
                    outcome.cancelled = true;
                    break;
                }
                if (issued - logged == window) {
                    // Sleep until half the window is done and log all that is: one wake-up
                    // for many images instead of one for each.
                    pool.Wait(ring[(logged + window / 2) % window]);
                    logNext(true);
                    while (logged < issued && logNext(false)) {
                    }
                    continue;
                }
                Task& t = ring[issued % window];
                const bool more = walk.Next(t.item);
                if (!more) {
                    while (logged < issued) logNext(true);
                    if (!stopped) open(t.item);
                    break;
                }
                ++issued;
                t.lines.clear();
                t.cancelled = false;
                if (auto failure = ReadRecord(dat, t.item.position, t.record, t.body)) {
                    t.lines.push_back(std::move(*failure));
                    t.outcome = Outcome::Failed;
                    t.outOfMemory = false;
                    pool.MarkReady(t);
                } else {
                    pool.Submit(t);
                }
                while (logged < issued && logNext(false)) {
                }
            }
            while (logged < issued) logNext(true);
            if (stopped) outcome.cancelled = true;
        }
        if (outcome.cancelled) log.Write(Message(Msg::Cancelled));
    } catch (const std::bad_alloc&) {
        log.Write(Message(Msg::OutOfMemory));
    }
    return outcome;
}

std::string WithTrailingSeparator(std::string dir) {
#ifndef _WIN32
    // "\" separates nothing here, yet a directory typed with a closing one must be found.
    if (!dir.empty() && dir.back() == '\\') dir.back() = '/';
#endif
    if (dir.empty() || (dir.back() != '\\' && dir.back() != '/'))
        dir += char(fs::path::preferred_separator);
    return dir;
}

namespace {

// Opens the cache's two files and checks them; on failure the line is logged and false
// returned.
bool OpenCache(Log& log, IndexWalk& walk, CacheFile& dat, const fs::path& hdrPath,
               const fs::path& datPath) {
    if (auto failure = walk.Open(hdrPath)) {
        log.Write(*failure);
        return false;
    }
    if (!dat.Open(datPath)) {
        log.Write(Message(Msg::OpenFails, kd::PathToUtf8(datPath)));
        return false;
    }
    // The index file is checked first, and only one of the two magics is ever reported.
    std::optional<Failure> failure = walk.CheckMagic();
    if (!failure) failure = CheckDatMagic(dat);
    if (!failure) failure = walk.ReadIndex();
    if (failure) {
        log.Write(*failure);
        return false;
    }
    return true;
}

// The steps every run shares: the configuration, the packages, then `cache` with the two
// cache paths.
RunSummary RunSteps(
    Workspace& ws, const RunRequest& request,
    const std::function<CacheOutcome(const fs::path& hdr, const fs::path& dat)>& cache) {
    const int errorsBefore = ws.log.ErrorCount();
    const int imagesBefore = ws.imagesWritten;
    const int skippedBefore = ws.imagesSkipped;
    RunSummary summary;
    auto finish = [&] {
        ws.log.Flush();
        summary.imagesWritten = ws.imagesWritten - imagesBefore;
        summary.imagesSkipped = ws.imagesSkipped - skippedBefore;
        summary.errors = ws.log.ErrorCount() - errorsBefore;
        return summary;
    };

    std::vector<std::string> names;
    if (request.packageNames) {
        names = *request.packageNames;
    } else if (auto failure = ReadPackageConfig(request.configPath, names)) {
        ws.log.Write(*failure);  // and nothing else: the run does not start
        return finish();
    }
    summary.started = true;
    try {
        // The original made the game directory the current one for the rest of the run;
        // taking relative names from it explicitly gives the same result without touching
        // the process.
        const fs::path gameDir = kd::PathFromUtf8(request.gameDir);
        OpenPalettePackages(ws.log, ws.packages, names, gameDir, request.gameDirChanged);

        ws.exportDir = kd::PathFromUtf8(request.exportDir).is_relative()
                           ? request.gameDir + request.exportDir
                           : request.exportDir;
        const std::string sep(1, char(fs::path::preferred_separator));
        const std::string dir = request.gameDir + "v3d_cache" + sep;
        const CacheOutcome outcome =
            cache(kd::PathFromUtf8(dir + "v3d.hdr"), kd::PathFromUtf8(dir + "v3d.dat"));
        summary.cancelled = outcome.cancelled;
        if (outcome.indexRead && outcome.entries == 0 && !outcome.cancelled)
            ws.log.Write(Message(Msg::IndexHoldsNoImage));
    } catch (const std::bad_alloc&) {
        ws.log.Write(Message(Msg::OutOfMemory));
    }
    return finish();
}

}  // namespace

RunSummary RunExtraction(Workspace& ws, const RunRequest& request, const Progress& progress) {
    return RunSteps(ws, request, [&](const fs::path& hdr, const fs::path& dat) {
        return ExtractCache(ws.log, ws.packages, ws, ws, hdr, dat, progress);
    });
}

CacheOutcome ListCache(Log& log, const WPackages& packages, const fs::path& hdrPath,
                       const fs::path& datPath, const ListReport& report) {
    CacheOutcome outcome;
    try {
        IndexWalk walk(packages);
        CacheFile dat;
        if (!OpenCache(log, walk, dat, hdrPath, datPath)) return outcome;
        outcome.indexRead = true;
        WalkItem item;
        GrowBuffer record(65536);
        for (;;) {
            const bool more = walk.Next(item);
            for (const Message& m : item.before) log.Write(m);
            outcome.entries = walk.EntriesReached();
            if (!more) break;
            std::span<const uint8_t> body;
            if (auto failure = ReadRecord(dat, item.position, record, body)) {
                log.Write(*failure);
                continue;
            }
            if (body.size() < 16) {
                log.Write(Message(Msg::RecordShort, item.position, int64_t(body.size())));
                continue;
            }
            ListedImage image;
            image.sequence = item.sequence;
            image.row = item.row;
            image.column = item.column;
            image.position = item.position;
            const uint8_t* rec = body.data();
            image.header = {kd::LoadS32(rec), kd::LoadS32(rec + 4), kd::LoadS32(rec + 8),
                            kd::LoadS32(rec + 12)};
            image.palette = RecordHasOwnPalette(body) ? ListedImage::Palette::Own
                            : item.paletteFound       ? ListedImage::Palette::Package
                                                      : ListedImage::Palette::None;
            report(image);
        }
    } catch (const std::bad_alloc&) {
        log.Write(Message(Msg::OutOfMemory));
    }
    return outcome;
}

RunSummary RunListing(Workspace& ws, const RunRequest& request, const ListReport& report) {
    return RunSteps(ws, request, [&](const fs::path& hdr, const fs::path& dat) {
        return ListCache(ws.log, ws.packages, hdr, dat, report);
    });
}

}  // namespace dravik
