// The one error type of the viewer's core: a message code with its arguments, never a sentence.
#pragma once

#include <stdexcept>
#include <utility>

#include "kromby/messages/messages.h"

class KrombyError : public std::runtime_error {
  public:
    explicit KrombyError(kmsg::Message message)
        : std::runtime_error(kmsg::Text(message)), message_(std::move(message)) {}
    template <class... Args>
    explicit KrombyError(kmsg::Msg code, Args&&... args)
        : KrombyError(kmsg::Message{code, {kmsg::Arg(std::forward<Args>(args))...}}) {}
    // A message without arguments named by its text, as in KrombyError("错误的文件标识！").
    KrombyError(kmsg::Named named) : KrombyError(named.Code) {}

    // what() is the same message as the user reads it, in UTF-8.
    const kmsg::Message& Message() const { return message_; }

  private:
    kmsg::Message message_;
};
