#pragma once
// Every message box of the program goes through ShowMessageBox(): modal, one OK button; every
// question through AskYesNo().
// Tests install a recorder (ScopedMessageBoxOverride) so that no test ever blocks on a
// dialog. When the program runs with nobody to see it (IsHeadless()), the text goes to
// standard error instead of waiting for a click that cannot come.
#include "platform/ScopedOverride.h"

#include <QString>
#include <functional>

namespace platform {

enum class BoxKind {
    Plain,    // no icon, the application's title as caption
    Error,    // caption "エラー", error icon
    Warning,  // caption "警告", warning icon
    Failure,  // the default error handling: app title, critical icon (text already has its full stop)
};

void ShowMessageBox(BoxKind kind, const QString& text);

// A question with the buttons "はい" and "いいえ", the application's title as caption and the
// question icon; true for "はい". With nobody to see it, the text goes to standard error and
// the answer is "いいえ", so that nothing is done unasked.
bool AskYesNo(const QString& text);

using QuestionShow = std::function<bool(const QString& text)>;

class ScopedQuestionOverride : public ScopedOverride<QuestionShow> {
public:
    explicit ScopedQuestionOverride(QuestionShow show);
};

// The application's title: the executable's file name without folder, cut at the first '.',
// every character after the first in lower case ("Morvik").
QString ApplicationTitle();

// True when the program runs on the offscreen platform because there is no display.
bool IsHeadless();
void SetHeadless(bool headless);

using MessageBoxShow = std::function<void(BoxKind, const QString& caption, const QString& text)>;

class ScopedMessageBoxOverride : public ScopedOverride<MessageBoxShow> {
public:
    using Show = MessageBoxShow;
    explicit ScopedMessageBoxOverride(Show show);
};

}  // namespace platform
