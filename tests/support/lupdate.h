// What Qt's lupdate extracts from a source folder: the (context, source text) pairs a
// translation file made from it would hold.
#pragma once

#include <QFile>
#include <QXmlStreamReader>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tests/support/temp_dir.h"

namespace fixture {

using TextKey = std::pair<std::string, std::string>;  // context, source text

// nullopt where lupdate is not installed (an empty `lupdate`) or fails.
inline std::optional<std::set<TextKey>> LupdateTexts(const std::string& lupdate,
                                                     const std::string& includeDir,
                                                     const std::string& sourceDir) {
    if (lupdate.empty()) return std::nullopt;
    const TempDir out;
    const std::string ts = out / "texts.ts";
    const std::string command =
        "'" + lupdate + "' -silent -I '" + includeDir + "' '" + sourceDir + "' -ts '" + ts + "'";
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

}  // namespace fixture
