#include "answers/Answers.h"

#include <utility>

namespace answers {

namespace {

Answerer &current()
{
    static Answerer answerer;
    return answerer;
}

} // namespace

void setAnswerer(Answerer answerer)
{
    current() = std::move(answerer);
}

std::optional<bool> answer(const Question &question)
{
    // A copy: the answerer may set another while it answers.
    if (const Answerer answerer = current())
        return answerer(question);
    return std::nullopt;
}

} // namespace answers
