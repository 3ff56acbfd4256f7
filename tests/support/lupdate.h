// What Qt's lupdate extracts from a source folder: the (context, source text) pairs a
// translation file made from it would hold.
#pragma once

#include <QFile>
#include <QXmlStreamReader>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fixture {

using TextKey = std::pair<std::string, std::string>;  // context, source text

// What a translation file says of one text.
struct TsEntry {
    std::string Translation;
    bool Finished = false;  // neither unfinished nor vanished nor obsolete
};

// Every (context, source text) of a .ts file with its translation; nullopt when it cannot be read.
inline std::optional<std::map<TextKey, TsEntry>> ReadTs(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    std::map<TextKey, TsEntry> found;
    std::string context, source;
    TsEntry entry;
    std::string* text = nullptr;  // where the characters go
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"byte") {  // a character XML cannot hold, such as a lone CR
                if (text) *text += char(xml.attributes().value("value").mid(1).toInt(nullptr, 16));
                continue;
            }
            text = nullptr;
            if (xml.name() == u"name") {
                context.clear();
                text = &context;
            } else if (xml.name() == u"source") {
                source.clear();
                text = &source;
            } else if (xml.name() == u"translation") {
                entry = {};
                entry.Finished = xml.attributes().value("type").isEmpty();
                text = &entry.Translation;
            }
        } else if (xml.isCharacters() && text) {
            *text += xml.text().toString().toStdString();
        } else if (xml.isEndElement()) {
            if (xml.name() == u"message") found[{context, source}] = entry;
            if (xml.name() != u"byte") text = nullptr;
        }
    }
    if (xml.hasError()) return std::nullopt;
    return found;
}

// nullopt where lupdate is not installed (an empty `lupdate`) or fails.
inline std::optional<std::set<TextKey>> LupdateTexts(const std::string& lupdate,
                                                     const std::string& includeDir,
                                                     const std::vector<std::string>& sourceDirs) {
    if (lupdate.empty()) return std::nullopt;
    const TempDir out;
    const std::string ts = out / "texts.ts";
    std::string command = "'" + lupdate + "' -silent -I '" + includeDir + "'";
    for (const std::string& dir : sourceDirs) command += " '" + dir + "'";
    command += " -ts '" + ts + "'";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    QFile file(QString::fromStdString(ts));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    std::set<TextKey> found;
    std::string context, source;
    QXmlStreamReader xml(&file);
    bool inSource = false, inName = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            inName = xml.name() == u"name";
            if (xml.name() == u"source") inSource = true, source.clear();
            // characters XML cannot hold, such as a lone carriage return
            if (xml.name() == u"byte" && inSource)
                source += char(xml.attributes().value("value").mid(1).toInt(nullptr, 16));
        } else if (xml.isCharacters()) {
            if (inName) context = xml.text().toString().toStdString();
            if (inSource) source += xml.text().toString().toStdString();
        } else if (xml.isEndElement()) {
            if (xml.name() == u"source") found.insert({context, source}), inSource = false;
            inName = false;
        }
    }
    return found;
}

inline std::optional<std::set<TextKey>> LupdateTexts(const std::string& lupdate,
                                                     const std::string& includeDir,
                                                     const std::string& sourceDir) {
    return LupdateTexts(lupdate, includeDir, std::vector<std::string>{sourceDir});
}

}  // namespace fixture
