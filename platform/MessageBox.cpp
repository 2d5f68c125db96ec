#include "platform/MessageBox.h"

#include "platform/StandardStreams.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace platform {
namespace {

ScopedMessageBoxOverride::Show& BoxOverride()
{
    static ScopedMessageBoxOverride::Show show;
    return show;
}

QuestionShow& QuestionOverride()
{
    static QuestionShow show;
    return show;
}

bool g_headless = false;

QString CaptionFor(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Error:
        return QStringLiteral("エラー");
    case BoxKind::Warning:
        return QStringLiteral("警告");
    case BoxKind::Plain:
    case BoxKind::Failure:
        break;
    }
    return ApplicationTitle();
}

QMessageBox::Icon IconFor(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Error:
    case BoxKind::Failure:
        return QMessageBox::Critical;
    case BoxKind::Warning:
        return QMessageBox::Warning;
    case BoxKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void ShowMessageBox(BoxKind kind, const QString& text)
{
    const QString caption = CaptionFor(kind);
    if (auto& show = BoxOverride()) {
        show(kind, caption, text);
        return;
    }
    // QMessageBox is a widget and needs a QApplication, so text shown before that exists goes to
    // standard error as well.
    if (g_headless || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        WriteToStandardStream(StandardStream::Error, caption.toUtf8() + ": " + text.toUtf8() + '\n');
        return;
    }
    QMessageBox box(IconFor(kind), caption, text, QMessageBox::Ok);
    box.exec();
}

bool AskYesNo(const QString& text)
{
    if (auto& show = QuestionOverride())
        return show(text);
    if (g_headless || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        WriteToStandardStream(StandardStream::Error,
                              ApplicationTitle().toUtf8() + ": " + text.toUtf8() + '\n');
        return false;
    }
    QMessageBox box(QMessageBox::Question, ApplicationTitle(), text, QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

ScopedQuestionOverride::ScopedQuestionOverride(QuestionShow show)
    : ScopedOverride(QuestionOverride(), std::move(show))
{
}

QString ApplicationTitle()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Without an application object Qt gives an empty path, hence the fixed name.
    if (name.isEmpty())
        name = QStringLiteral("Morvik");
    // The first dot counts, not the last: "MORVIK.bin.old" becomes "MORVIK", then "Morvik", while
    // ".tool" leaves an empty title.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

bool IsHeadless() { return g_headless; }
void SetHeadless(bool headless) { g_headless = headless; }

ScopedMessageBoxOverride::ScopedMessageBoxOverride(Show show) : ScopedOverride(BoxOverride(), std::move(show))
{
}

}  // namespace platform
