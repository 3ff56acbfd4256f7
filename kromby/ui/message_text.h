// The windows' side of the message table: a message's text through Qt's translation.
#pragma once

#include <QString>
#include <exception>

#include "kromby/messages/messages.h"

namespace kui {

// The table's text, translated in its context, with the arguments filled in afterwards.
QString MessageText(const kmsg::Message& message);

// What the error box says for `e`: a viewer error through the table; any other error (a file
// error naming its path and the system's reason) as its own what().
QString ErrorText(const std::exception& e);

}  // namespace kui
