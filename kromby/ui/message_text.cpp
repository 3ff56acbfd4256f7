/*
 * Turns messages and exceptions into the error box's text. MessageText translates the table's
 * source text before filling in the arguments, and ErrorText sends a viewer error through
 * MessageText while any other exception shows its own what().
 */
#include "kromby/ui/message_text.h"

#include <QCoreApplication>

#include "kromby/messages/kromby_error.h"

namespace kui {

QString MessageText(const kmsg::Message& message) {
    const QString translated =
        QCoreApplication::translate(kmsg::kContext, kmsg::SourceText(message.Code));
    std::vector<std::string> args;
    // The arguments become text and are filled in only after translation, so only the template
    // goes through the table.
    for (const kmsg::Arg& a : message.Args) args.push_back(a.Text());
    return QString::fromStdString(kmsg::Fill(translated.toStdString(), args));
}

QString ErrorText(const std::exception& e) {
    if (const auto* viewer = dynamic_cast<const KrombyError*>(&e))
        return MessageText(viewer->Message());
    return QString::fromUtf8(e.what());
}

}  // namespace kui
