#include "dravik/cli/cli.h"

#include <cerrno>
#include <cstring>

#include "dravik/core/config.h"
#include "dravik/core/run.h"
#include "dravik/core/workspace.h"
#include "dravik/version.h"
#include "kd/file_io.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "Usage: dravik-cli [--config FILE] [--log FILE] GAME_DIR EXPORT_DIR\n"
    "Exports every image of GAME_DIR/v3d_cache (v3d.hdr, v3d.dat) as a TGA file into\n"
    "EXPORT_DIR, colouring images without a palette of their own from the palette packages\n"
    "that config.ini names (default: config.ini beside this program, else\n"
    "~/.config/dravik/config.ini; mypal.wdf when it names none). Log lines go to standard\n"
    "output unless --log names a file.\n"
    "Exit status: 0 done, 2 done with error lines in the log or with a log (or standard\n"
    "output) that could not be written, 1 not started.\n";

// A relative directory is taken from the current one, as a command line user expects.
std::string Absolute(const std::string& dir) {
    std::error_code ec;
    const fs::path abs = fs::absolute(kd::PathFromUtf8(dir), ec);
    return ec ? dir : kd::PathToUtf8(abs);
}

// 0 when everything written to `out` reached it; 2, with the reason on `err`, otherwise.
int OutputWritten(std::FILE* out, std::ostream& err) {
    errno = 0;
    if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
    err << "dravik-cli: standard output could not be written: "
        << std::strerror(errno ? errno : EIO) << "\n";
    return 2;
}

}  // namespace

int DravikCli(const std::vector<std::string>& args, const fs::path& programDir, std::FILE* out,
              std::ostream& err) {
    std::string configFile, logFile;
    std::vector<std::string> dirs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, out);
            return OutputWritten(out, err);
        }
        if (a == "--version") {
            std::fprintf(out, "dravik-cli %s\n", kDravikVersion);
            return OutputWritten(out, err);
        }
        if (a == "--config" || a == "--log") {
            if (i + 1 == args.size()) {
                err << "dravik-cli: " << a << " needs a file\n" << kUsage;
                return 1;
            }
            (a == "--config" ? configFile : logFile) = args[++i];
        } else if (a.size() > 1 && a[0] == '-' && a != "--") {
            err << "dravik-cli: unknown option '" << a << "'\n" << kUsage;
            return 1;
        } else {
            dirs.push_back(a);
        }
    }
    if (dirs.size() != 2) {
        err << "dravik-cli: expected GAME_DIR and EXPORT_DIR\n" << kUsage;
        return 1;
    }
    if (dirs[0].empty() || dirs[1].empty()) {
        err << "dravik-cli: " << (dirs[0].empty() ? "GAME_DIR" : "EXPORT_DIR") << " is empty\n";
        return 1;
    }

    // The configuration is read before anything else: a refused one starts nothing, not even
    // the log.
    const fs::path configPath =
        configFile.empty() ? dravik::FindConfig(programDir) : kd::PathFromUtf8(configFile);
    std::vector<std::string> packageNames;
    if (auto failure = dravik::ReadPackageConfig(configPath, packageNames)) {
        err << "dravik-cli: " << dravik::MessageText(*failure) << "\n";
        return 1;
    }

    dravik::Workspace ws;
    if (logFile.empty()) {
        ws.log.Attach(out);
    } else if (!ws.log.Open(kd::PathFromUtf8(logFile))) {
        err << "dravik-cli: cannot create the log \"" << logFile << "\"\n";
        return 1;
    }
    dravik::RunRequest request;
    request.gameDir = dravik::WithTrailingSeparator(Absolute(dirs[0]));
    request.exportDir = dravik::WithTrailingSeparator(Absolute(dirs[1]));
    request.configPath = configPath;
    request.packageNames = std::move(packageNames);
    const dravik::RunSummary summary = dravik::RunExtraction(ws, request, nullptr);
    ws.log.Close();
    int status = 0;
    if (summary.errors > 0) {
        err << "dravik-cli: " << summary.imagesWritten << " images written, " << summary.errors
            << " error lines logged" << (logFile.empty() ? "" : " in " + logFile) << "\n";
        status = 2;
    }
    // A log that lost lines must not pass for a complete one.
    if (ws.log.WriteFailed()) {
        err << "dravik-cli: the log "
            << (logFile.empty() ? "(standard output)" : "\"" + logFile + "\"")
            << " could not be written: " << std::strerror(ws.log.WriteErrno())
            << "; the run went on without it\n";
        status = 2;
    }
    return status;
}
