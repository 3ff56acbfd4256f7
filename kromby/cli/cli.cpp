/*
 * Runs the command-line tool. KrombyCli answers --help and --version itself, otherwise Parse turns
 * the arguments into a checked Command, which goes to Export, ExportBatch, Info or SaveToFile.
 * Anything thrown on the way is caught in KrombyCli, printed after the tool's name, and gives exit
 * status 1; usage errors print the usage too. Say picks the English or the table's own text from
 * the environment.
 */
#include "kromby/cli/cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <sstream>
#include <thread>

#include "kd/english.h"
#include "kd/file_io.h"
#include "kromby/cli/batch.h"
#include "kromby/messages/kromby_error.h"
#include "kromby/scheme/scheme_file.h"
#include "kromby/version.h"

namespace {

// Printed alone for --help and after every usage error's message.
const char kUsage[] =
    "Usage:\n"
    "  kromby-cli export FILE... [--format tga|png|apng|gif|sheet] [--out DIR] [--scale K]\n"
    "                    [--delay MS] [--scheme S.wsln]\n"
    "                                              write the frames as image files (below)\n"
    "  kromby-cli save FILE OUT [--scheme S.wsln]  write the sprite, recoloured, to OUT\n"
    "  kromby-cli info FILE                        show the header, counts and frame sizes\n"
    "  kromby-cli --help | --version\n"
    "A scheme's segments are applied in order to the sprite's palette before writing.\n"
    "export: BASE is the sprite's path without its extension, or with --out DIR that folder\n"
    "(made with its parents) and the sprite's name; D is the direction in hexadecimal, FFF the\n"
    "frame.\n"
    "  --format tga    BASE + DFFF.tga, a 32-bit TGA per frame (the default)\n"
    "  --format png    BASE + DFFF.png, an 8-bit RGBA PNG per frame\n"
    "  --format apng   BASE-D.png, an animated PNG per direction, looping forever\n"
    "  --format gif    BASE-D.gif, an animated GIF per direction, looping forever; alpha 128\n"
    "                  and above is opaque, the rest transparent; beyond 255 colours each\n"
    "                  takes the nearest of 255 chosen ones (no dithering)\n"
    "  --format sheet  BASE-sheet.png (a row per direction, a column per frame) and\n"
    "                  BASE-sheet.json in the JSON array layout engines import\n"
    "  --delay MS      how long each frame shows in animations and sheets (default 100)\n"
    "  --scale K       enlarges every pixel to K x K (1 to 8, default 1)\n"
    "Several files are exported on every core with the result of one after the other; one\n"
    "that fails is reported as FILE: message and the others go on; the exit status is then 1.\n";

// A command line the tool cannot run: the message, then the usage.
struct UsageError : KrombyError {
    using KrombyError::KrombyError;
};

// The option strings are kept as typed, so Parse can reject them on verbs other than export and
// check them only afterwards; kind, scaleFactor and delayMs hold the checked values.
struct Command {
    std::string verb;
    std::vector<std::string> files;
    std::optional<std::string> scheme;
    // export only
    std::optional<std::string> format, outDir, scale, delay;
    // These defaults apply when the option is absent.
    ExportKind kind = ExportKind::Tga;
    int32_t scaleFactor = 1;
    int32_t delayMs = 100;
};

// A whole number from `low` to `high`, or nothing.
std::optional<int32_t> WholeNumber(const std::string& text, int32_t low, int32_t high) {
    // Digits only, so a sign such as "-1" is refused; at most nine keeps stoi below the int32
    // range. Leading zeros pass: "007" is 7.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int32_t v = std::stoi(text);
    if (v < low || v > high) return std::nullopt;
    return v;
}

// An option takes the following argument wherever it stands, and a repeated one keeps its last
// value. Every other word is the verb if none is set yet, otherwise a file.
Command Parse(const std::vector<std::string>& args) {
    Command cmd;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--scheme") {
            if (i + 1 == args.size()) throw UsageError(kmsg::Msg::CliSchemeNeedsFile);
            cmd.scheme = args[++i];
        } else if (a == "--format" || a == "--out" || a == "--scale" || a == "--delay") {
            if (i + 1 == args.size()) throw UsageError(kmsg::Msg::CliNeedsValue, a);
            (a == "--format"  ? cmd.format
             : a == "--out"   ? cmd.outDir
             : a == "--scale" ? cmd.scale
                              : cmd.delay) = args[++i];
        } else if (cmd.verb.empty()) {
            cmd.verb = a;
        } else {
            cmd.files.push_back(a);
        }
    }
    if (cmd.verb != "export" && cmd.verb != "save" && cmd.verb != "info")
        throw cmd.verb.empty() ? UsageError(kmsg::Msg::CliNoCommand)
                               : UsageError(kmsg::Msg::CliUnknownCommand, cmd.verb);
    // export needs at least one file, save exactly two (sprite and output), info exactly one.
    if (cmd.verb == "export" ? cmd.files.empty()
                             : cmd.files.size() != (cmd.verb == "save" ? 2u : 1u))
        throw UsageError(
            cmd.verb == "save" ? kmsg::Msg::CliTakesFileAndOut : kmsg::Msg::CliTakesOneFile,
            cmd.verb);
    if (cmd.verb == "info" && cmd.scheme) throw UsageError(kmsg::Msg::CliInfoTakesNoScheme);
    // Checked in the order listed, so only the first export option found is named.
    if (cmd.verb != "export") {
        for (const auto& [option, value] : {std::pair{"--format", &cmd.format},
                                            {"--out", &cmd.outDir},
                                            {"--scale", &cmd.scale},
                                            {"--delay", &cmd.delay}})
            if (*value) throw UsageError(kmsg::Msg::CliOnlyForExport, cmd.verb, option);
        return cmd;
    }
    // Format, scale and delay are checked only for export and only after the verb and file counts,
    // so those errors come first.
    if (cmd.format) {
        const auto kind = ExportKindNamed(*cmd.format);
        if (!kind) throw UsageError(kmsg::Msg::CliUnknownFormat, *cmd.format);
        cmd.kind = *kind;
    }
    if (cmd.scale) {
        const auto k = WholeNumber(*cmd.scale, 1, ExportPlan::kMaxScale);
        if (!k) throw UsageError(kmsg::Msg::CliBadScale, *cmd.scale);
        cmd.scaleFactor = *k;
    }
    if (cmd.delay) {
        const auto ms = WholeNumber(*cmd.delay, 1, ExportPlan::kMaxDelayMs);
        if (!ms) throw UsageError(kmsg::Msg::CliBadDelay, *cmd.delay);
        cmd.delayMs = *ms;
    }
    return cmd;
}

// Loads one sprite, applies the scheme and exports its frames as the command says.
void Export(const Command& cmd, const std::string& file, std::ostream& out) {
    // Load and scheme come before the folder is made, so a sprite that fails here creates no
    // output folder.
    TWasFile was;
    was.LoadFromFile(file);
    if (cmd.scheme) ApplyScheme(was, ReadSchemeFile(*cmd.scheme));
    const ExportPlan plan{ExportBase(was.FileName(), cmd.outDir.value_or("")), cmd.scaleFactor,
                          cmd.delayMs};
    if (cmd.outDir) kd::CreateFolders(kd::PathFromUtf8(*cmd.outDir));
    was.Export(cmd.kind, plan);
    const std::vector<std::string> names = was.ExportFileNames(cmd.kind, plan);
    out << "Exported " << was.Frames().size() << " frames as ";
    // A sheet names both of its files, other kinds the first name only; with no names, the first
    // TGA frame's name is built from the base with a frame count of at least 1.
    if (cmd.kind == ExportKind::Sheet)
        out << names[0] << " and " << names[1] << "\n";
    else if (!names.empty())
        out << names[0] << " ...\n";
    else
        out << FrameFileName(plan.Base, std::max<int32_t>(was.FrameCount(), 1), 0, "tga")
            << " ...\n";
}

// A message in the user's language: English under an English locale, otherwise as the table
// spells it.
std::string Say(const kmsg::Message& message) {
    return kmsg::Text(message, kd::EnglishEnvironment());
}
// The same for a text without arguments; allocates nothing.
const char* Say(kmsg::Msg code) {
    // Returns the tables' text without building a string, which lets the out-of-memory handler use
    // it.
    return kd::EnglishEnvironment() ? kmsg::EnglishText(code) : kmsg::SourceText(code);
}

// The text of an error, as kromby-cli prints it after its name.
std::string ErrorText(const std::exception& e) {
    // Kromby errors carry a message code, shown in the user's language; any other exception's text
    // is used as it stands.
    if (const auto* k = dynamic_cast<const KrombyError*>(&e)) return Say(k->Message());
    return e.what();  // file errors name their path and the system's reason themselves
}

// A batch: each sprite on its own, on every core, reported in the order given; a failure is
// reported with its file name. True when any failed.
bool ExportBatch(const Command& cmd, std::ostream& out, std::ostream& err) {
    // Bases are built exactly as Export builds them, so CollisionGroups sees the names that will
    // be written, and sprites that could write the same file run one after another in the order
    // given.
    std::vector<std::string> bases;
    for (const std::string& file : cmd.files)
        bases.push_back(ExportBase(file, cmd.outDir.value_or("")));
    struct Result {
        std::string out, err;
    };
    std::vector<Result> results(cmd.files.size());
    bool failed = false;
    // hardware_concurrency may return 0; at least one thread is always asked for.
    RunGroups(
        CollisionGroups(bases), std::max(1u, std::thread::hardware_concurrency()),
        [&](size_t i) {
            std::ostringstream said;
            try {
                Export(cmd, cmd.files[i], said);
            } catch (const std::exception& e) {
                results[i].err = "kromby-cli: " + cmd.files[i] + ": " + ErrorText(e) + "\n";
            } catch (...) {
                results[i].err = "kromby-cli: " + cmd.files[i] + ": " +
                                 Say(kmsg::Msg::CliUnexpectedFailure) + "\n";
            }
            // Whatever Export wrote before failing is kept and printed ahead of the error.
            results[i].out = std::move(said).str();
        },
        [&](size_t i) {
            // report runs on one thread at a time, so failed and the streams need no lock here.
            out << results[i].out;
            err << results[i].err;
            failed |= !results[i].err.empty();
            // Frees the captured text once printed, so finished results do not pile up in a long
            // batch.
            results[i] = {};
        });
    return failed;
}

void Info(const TWasFile& was, std::ostream& out) {
    const WasHeader& h = was.Header();
    char line[200];
    out << "File:        " << was.FileName() << "\n";
    std::snprintf(
        line, sizeof line,
        "Header size: %u (%zu extra bytes)\nDirections:  %u\nFrames:      %u per direction\n"
        "Canvas:      %u x %u, hot spot (%d, %d)\nBody:        %zu bytes\n",
        h.HeaderSize, was.ExtraHeader().size(), h.Directions, h.FramesPerDirection, h.Width,
        h.Height, h.KeyX, h.KeyY, was.Body().size());
    out << line << "frame  dir   no   width  height    keyX    keyY\n";
    const auto& frames = was.Frames();
    for (size_t i = 0; i < frames.size(); ++i) {
        const TWasImage& f = frames[i];
        // With 8 frames per direction, i = 19 prints direction 2 (in hexadecimal) and number 3.
        std::snprintf(line, sizeof line, "%5zu  %3zX  %3zu  %6d  %6d  %6d  %6d\n", i,
                      i / h.FramesPerDirection, i % h.FramesPerDirection, f.Width, f.Height, f.KeyX,
                      f.KeyY);
        out << line;
    }
}

}  // namespace

// The help check comes before parsing, so even a broken command line asking for help gets the
// usage and status 0. -h and --version count only as the first argument.
int KrombyCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // "--help" anywhere ("kromby-cli export --help" too) shows the usage.
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        (!args.empty() && args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (!args.empty() && args[0] == "--version") {
        out << "kromby-cli " << kKrombyVersion << "\n";
        return 0;
    }
    try {
        const Command cmd = Parse(args);
        bool failed = false;
        // A single file goes straight to out, and its errors reach the handlers below without the
        // file name in front.
        if (cmd.verb == "export" && cmd.files.size() > 1) {
            failed = ExportBatch(cmd, out, err);
        } else if (cmd.verb == "export") {
            Export(cmd, cmd.files[0], out);
        } else {
            // Parse refuses a scheme for info, so only save applies one here.
            TWasFile was;
            was.LoadFromFile(cmd.files[0]);
            if (cmd.scheme) ApplyScheme(was, ReadSchemeFile(*cmd.scheme));
            if (cmd.verb == "info")
                Info(was, out);
            else
                was.SaveToFile(cmd.files[1]);
        }
        // Output that never arrived is a failure, not a success.
        if (!out.flush()) {
            err << "kromby-cli: " << Say({kmsg::Msg::CliCannotWriteOutput, {std::strerror(errno)}})
                << "\n";
            return 1;
        }
        return failed ? 1 : 0;
    } catch (const UsageError& e) {
        err << "kromby-cli: " << Say(e.Message()) << "\n" << kUsage;
    } catch (const KrombyError& e) {
        err << "kromby-cli: " << Say(e.Message()) << "\n";
    } catch (const std::bad_alloc&) {
        // the table's text as it stands: nothing needs allocating to print it
        err << "kromby-cli: " << Say(kmsg::Msg::CliOutOfMemory) << "\n";
    } catch (const std::exception& e) {
        // file errors name their path and the system's reason themselves
        err << "kromby-cli: " << e.what() << "\n";
    } catch (...) {
        err << "kromby-cli: " << Say(kmsg::Msg::CliUnexpectedFailure) << "\n";
    }
    // Every handler falls through to here, so any caught failure ends with status 1.
    return 1;
}
