/*
 * Drives the command line extractor. DravikCli parses the arguments into Options and refuses bad
 * combinations with status 1 and the usage text. It reads the package configuration before any log
 * is opened, then chooses the log's destination. It then runs either RunListing, writing one JSON
 * line per image on `out` with its log held in a temporary file and copied to `err` afterwards, or
 * RunExtraction. During extraction a throttled progress line is drawn when `err` is a terminal.
 * The exit status comes from the summary's errors, a failed log or output write, and cancellation,
 * in that order of precedence.
 */
#include "dravik/cli/cli.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "dravik/core/config.h"
#include "dravik/core/run.h"
#include "dravik/core/workspace.h"
#include "dravik/version.h"
#include "kd/file_io.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "Usage: dravik-cli [--config FILE] [--log FILE] [--jobs N] [--format tga|png]\n"
    "                  [--skip-existing] [--quiet] GAME_DIR EXPORT_DIR\n"
    "       dravik-cli --list [--config FILE] [--log FILE] GAME_DIR\n"
    "Exports every image of GAME_DIR/v3d_cache (v3d.hdr, v3d.dat) as a TGA file into\n"
    "EXPORT_DIR, colouring images without a palette of their own from the palette packages\n"
    "that config.ini names (default: config.ini beside this program, else\n"
    "~/.config/dravik/config.ini; mypal.wdf when it names none). Log lines go to standard\n"
    "output unless --log names a file.\n"
    "  --jobs N         decode, encode and write on N threads (default: every core); files\n"
    "                   and log are the same for every N\n"
    "  --format png     write 8-bit RGBA PNG files (.png) instead of TGA files\n"
    "  --skip-existing  leave a file that already holds an image of the right size (a TGA of\n"
    "                   its exact byte count, a PNG of its width and height) and count it as\n"
    "                   skipped\n"
    "  --quiet          no progress line and no log on standard output; the summary stays\n"
    "  --list           write no file: one JSON object a line on standard output for every\n"
    "                   image, in walk order; log lines go to standard error unless --log\n"
    "The last line on standard error is the summary:\n"
    "  Exported N images (S skipped, E errors) in T s, R images/s\n"
    "SIGINT or SIGTERM cancel a run: the files written are complete, the log ends with\n"
    "\"[LOG] Cancelled.\".\n"
    "Exit status: 0 done, 2 done with error lines in the log or with a log (or standard\n"
    "output) that could not be written, 1 not started, 130 cancelled.\n";

// A relative directory is taken from the current one, as a command line user expects.
std::string Absolute(const std::string& dir) {
    // On any error the text is kept exactly as given rather than failing the run.
    std::error_code ec;
    const fs::path abs = fs::absolute(kd::PathFromUtf8(dir), ec);
    return ec ? dir : kd::PathToUtf8(abs);
}

// 0 when everything written to `out` reached it; 2, with the reason on `err`, otherwise.
int OutputWritten(std::FILE* out, std::ostream& err) {
    // Clearing errno keeps a stale value from being reported. When fflush fails without setting
    // errno, EIO is named instead.
    errno = 0;
    if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
    err << "dravik-cli: standard output could not be written: "
        << std::strerror(errno ? errno : EIO) << "\n";
    return 2;
}

struct Options {
    std::string configFile, logFile;
    std::vector<std::string> dirs;
    // Only --jobs sets this to a nonzero value. That is how --list detects that --jobs was given.
    int jobs = 0;  // 0: every core
    dravik::ImageFormat format = dravik::ImageFormat::Tga;
    bool skipExisting = false, quiet = false, list = false;
};

// A count of threads: 1 to 256.
bool ParseJobs(const std::string& text, int& jobs) {
    // At most three digits, so stoi cannot overflow. For example, "007" yields 7, "0" and "999"
    // fail the range check, and "-1" and "1e2" fail the digit check.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != text.npos)
        return false;
    jobs = std::stoi(text);
    return jobs >= 1 && jobs <= 256;
}

const char* PaletteName(dravik::ListedImage::Palette p) {
    switch (p) {
        case dravik::ListedImage::Palette::Own:
            return "own";
        case dravik::ListedImage::Palette::Package:
            return "package";
        // Any value other than Own or Package is listed as "none".
        default:
            return "none";
    }
}

std::string Duration(double seconds) {
    char text[32];
    // Fractions of a second are dropped. For example, 3725.9 s gives "1:02:05" and 125 s gives
    // "2:05".
    const long s = long(seconds);
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

int DravikCli(const std::vector<std::string>& args, const fs::path& programDir, std::FILE* out,
              std::ostream& err, const CliEnvironment& env) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options are taken in order, so an earlier bad option is reported before a later --help.
        // For example, "--jobs x --help" fails with status 1.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, out);
            return OutputWritten(out, err);
        }
        if (a == "--version") {
            std::fprintf(out, "dravik-cli %s\n", kDravikVersion);
            return OutputWritten(out, err);
        }
        if (a == "--config" || a == "--log") {
            // The option is the last argument, so no file name follows it.
            if (i + 1 == args.size()) {
                err << "dravik-cli: " << a << " needs a file\n" << kUsage;
                return 1;
            }
            (a == "--config" ? o.configFile : o.logFile) = args[++i];
        } else if (a == "--jobs") {
            // The value is consumed (++i) only after it has parsed successfully.
            if (i + 1 == args.size() || !ParseJobs(args[i + 1], o.jobs)) {
                err << "dravik-cli: --jobs needs a number of threads from 1 to 256\n" << kUsage;
                return 1;
            }
            ++i;
        } else if (a == "--format") {
            // A missing value becomes an empty string, which the check below then refuses.
            const std::string f = i + 1 < args.size() ? args[++i] : std::string();
            if (f != "tga" && f != "png") {
                err << "dravik-cli: --format is tga or png\n" << kUsage;
                return 1;
            }
            o.format = f == "png" ? dravik::ImageFormat::Png : dravik::ImageFormat::Tga;
        } else if (a == "--skip-existing") {
            o.skipExisting = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--list") {
            o.list = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "--") {
            err << "dravik-cli: unknown option '" << a << "'\n" << kUsage;
            return 1;
        } else {
            o.dirs.push_back(a);
        }
    }
    // A listing takes GAME_DIR alone, while an export needs both directories. Any extra or missing
    // one is refused.
    const size_t wanted = o.list ? 1 : 2;
    if (o.dirs.size() != wanted) {
        err << "dravik-cli: expected " << (o.list ? "GAME_DIR" : "GAME_DIR and EXPORT_DIR") << "\n"
            << kUsage;
        return 1;
    }
    // An explicitly empty argument ("") would otherwise become a path relative to the current
    // directory.
    for (size_t k = 0; k < wanted; ++k)
        if (o.dirs[k].empty()) {
            err << "dravik-cli: " << (k == 0 ? "GAME_DIR" : "EXPORT_DIR") << " is empty\n";
            return 1;
        }
    // The format is compared with its default, so "--list --format tga" is accepted while "--list
    // --format png" is refused.
    if (o.list && (o.jobs || o.skipExisting || o.quiet || o.format != dravik::ImageFormat::Tga)) {
        err << "dravik-cli: --list takes only --config and --log\n" << kUsage;
        return 1;
    }

    // The configuration is read before anything else: a refused one starts nothing, not even
    // the log.
    const fs::path configPath =
        o.configFile.empty() ? dravik::FindConfig(programDir) : kd::PathFromUtf8(o.configFile);
    std::vector<std::string> packageNames;
    // A configuration that is refused ends the run here, before any log file is created or
    // truncated.
    if (auto failure = dravik::ReadPackageConfig(configPath, packageNames)) {
        err << "dravik-cli: " << dravik::MessageText(*failure) << "\n";
        return 1;
    }

    dravik::Workspace ws;
    // A listing's standard output is its JSON lines: its log goes to standard error, through
    // a file the log can write to.
    std::FILE* listLog = nullptr;
    // Destination order: a --log file; else, for a listing, a temporary file copied to `err`
    // later; else `out`, unless --quiet leaves the run without a log.
    if (!o.logFile.empty()) {
        if (!ws.log.Open(kd::PathFromUtf8(o.logFile))) {
            err << "dravik-cli: cannot create the log \"" << o.logFile << "\"\n";
            return 1;
        }
    } else if (o.list) {
        // If tmpfile fails, the listing still runs, only without a log.
        listLog = std::tmpfile();
        if (listLog) ws.log.Attach(listLog);
    } else if (!o.quiet) {
        ws.log.Attach(out);
    }
    dravik::RunRequest request;
    // The directory is made absolute against the current one, then given a trailing separator
    // before the core sees it.
    request.gameDir = dravik::WithTrailingSeparator(Absolute(o.dirs[0]));
    request.configPath = configPath;
    request.packageNames = std::move(packageNames);

    if (o.list) {
        std::string line;
        const dravik::RunSummary summary =
            dravik::RunListing(ws, request, [&](const dravik::ListedImage& image) {
                const nlohmann::ordered_json j = {
                    {"seq", image.sequence},
                    {"row", image.row},
                    {"col", image.column},
                    {"file", dravik::ImageFileName(image.sequence, image.row, image.column,
                                                   dravik::ImageFormat::Tga)},
                    {"width", image.header.Width},
                    {"height", image.header.Height},
                    {"keyX", image.header.KeyX},
                    {"keyY", image.header.KeyY},
                    {"palette", PaletteName(image.palette)},
                    {"offset", image.position}};
                line = j.dump();
                line += '\n';
                // The write's result is not checked per line. The stream's error flag is read once
                // at the end by OutputWritten.
                std::fwrite(line.data(), 1, line.size(), out);
            });
        ws.log.Close();
        if (listLog) {
            // The temporary log is read back from its start and passed to `err` in blocks of 4096
            // bytes, then the file is closed.
            std::rewind(listLog);
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, listLog)) > 0;) err.write(buf, n);
            std::fclose(listLog);
        }
        // Status 2 covers error lines in the log and an output stream that could not be fully
        // written.
        int status = summary.errors > 0 ? 2 : 0;
        if (OutputWritten(out, err) != 0) status = 2;
        return status;
    }

    request.exportDir = dravik::WithTrailingSeparator(Absolute(o.dirs[1]));
    // hardware_concurrency may report 0, hence the floor of one thread.
    ws.jobs = o.jobs ? o.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    ws.format = o.format;
    ws.skipExisting = o.skipExisting;
    // The caller's cancel flag, which is how a signal stops the run.
    ws.cancel = env.cancel;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The progress line is drawn only when `err` is a terminal and --quiet was not given, so
    // redirected output never receives carriage returns or escape codes.
    const bool live = env.errIsTerminal && !o.quiet;
    bool lineShown = false;
    if (live) {
        auto next = start;
        // The lambda captures `next`, `lineShown` and `elapsed` by reference. They stay alive
        // because RunExtraction returns before this function does. Updates come at most every 100
        // ms, except the final one (done == total).
        ws.status = [&](const dravik::RunStatus& s) {
            const auto now = std::chrono::steady_clock::now();
            if (now < next && s.done != s.total) return;
            next = now + std::chrono::milliseconds(100);
            // For example, 500 of 2000 images after 10 s gives 50 images/s, and the 1500 left take
            // 30 s, shown as "0:30".
            const double t = elapsed(), rate = t > 0 ? double(s.done) / t : 0;
            const std::string left =
                rate > 0 ? Duration(double(s.total - s.done) / rate) : std::string("?");
            char text[160];
            std::snprintf(text, sizeof text,
                          "\r%lld of %lld images, %.0f images/s, %s left, %d errors\x1b[K",
                          static_cast<long long>(s.done), static_cast<long long>(s.total), rate,
                          left.c_str(), s.errors);
            // "\r" returns to the start of the line and "\x1b[K" erases what an older, longer line
            // left behind.
            err << text << std::flush;
            lineShown = true;
        };
    }
    // No progress callback is passed: the status callback alone draws the line.
    const dravik::RunSummary summary = dravik::RunExtraction(ws, request, nullptr);
    const double seconds = elapsed();
    ws.log.Close();
    // The progress line is erased so that the messages and the summary start on a clean line.
    if (lineShown) err << "\r\x1b[K";
    // Later checks overwrite earlier ones, so a cancelled run exits with 130 even when it also had
    // errors.
    int status = 0;
    if (summary.errors > 0) {
        err << "dravik-cli: " << summary.imagesWritten << " images written, " << summary.errors
            << " error lines logged" << (o.logFile.empty() ? "" : " in " + o.logFile) << "\n";
        status = 2;
    }
    // A log that lost lines must not pass for a complete one.
    if (ws.log.WriteFailed()) {
        err << "dravik-cli: the log "
            << (o.logFile.empty() ? "(standard output)" : "\"" + o.logFile + "\"")
            << " could not be written: " << std::strerror(ws.log.WriteErrno())
            << "; the run went on without it\n";
        status = 2;
    }
    if (summary.cancelled) {
        err << "dravik-cli: cancelled\n";
        status = 130;
    }
    char line[160];
    // The summary is always the last line on `err`. For example, 1200 images written in 8 s give
    // "150 images/s", and a zero duration gives 0.
    std::snprintf(line, sizeof line,
                  "Exported %d images (%d skipped, %d errors) in %.2f s, %.0f images/s\n",
                  summary.imagesWritten, summary.imagesSkipped, summary.errors, seconds,
                  seconds > 0 ? summary.imagesWritten / seconds : 0.0);
    err << line << std::flush;
    return status;
}
